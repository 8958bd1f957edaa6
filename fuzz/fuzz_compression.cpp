// Feeds arbitrary bytes to the unpacking of packed texts (base64 pieces of zlib streams) and to the
// compressor. Unpacking may not crash, hang or produce more than its limit; compressing anything
// inflates back to the same bytes.
#include "fuzz/fuzz_support.h"
#include "vesk/core/log_manager.h"
#include "vesk/system/compression.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include <zlib.h>

namespace {
constexpr size_t unpack_limit = 1u << 20;

std::string inflate_all(const std::string& bytes, bool raw)
{
    z_stream stream{};
    if ((raw ? inflateInit2(&stream, -15) : inflateInit(&stream)) != Z_OK)
        std::abort();
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    std::string out;
    unsigned char chunk[16384];
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = chunk;
        stream.avail_out = sizeof chunk;
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(reinterpret_cast<char*>(chunk), sizeof chunk - stream.avail_out);
    }
    inflateEnd(&stream);
    if (result != Z_STREAM_END)
        std::abort();
    return out;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vesk::fuzz::quiet_log("fuzz_compression");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace zu = vesk::system::zlib_utils;
    const std::string text(reinterpret_cast<const char*>(data), size);

    if (zu::unpack_text(text, unpack_limit).size() > unpack_limit)
        std::abort();
    if (zu::base64_decode(text).size() > size / 4 * 3 + 3)
        std::abort();

    // The compressor, in both formats and with a small chunk so the chunk loop is walked.
    const bool raw = size > 0 && (data[0] & 1) != 0;
    std::istringstream input(text);
    std::string compressed;
    if (zu::compress(input, compressed, raw ? -1 : 1, nullptr, 512, raw) != Z_OK)
        std::abort();
    if (inflate_all(compressed, raw) != text)
        std::abort();
    return 0;
}
