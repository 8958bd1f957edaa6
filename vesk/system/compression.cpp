#include "vesk/system/compression.h"

#include "vesk/core/log_stream.h"
#include "vesk/core/string_utils.h"

#include <istream>
#include <memory>

#include <zlib.h>

namespace vesk::system::zlib_utils {

namespace compression_detail {

constexpr size_t unpack_chunk = 262144;

void rewind(std::istream& input)
{
    input.clear();
    input.seekg(0, std::ios::beg);
    input.clear();
}

// Reads up to count bytes; false on a read error (not at the end of the input).
bool read_chunk(std::istream& input, unsigned char* bytes, size_t count, size_t& got)
{
    got = 0;
    if (!input.good())
        return !input.bad();
    input.read(reinterpret_cast<char*>(bytes), static_cast<std::streamsize>(count));
    got = static_cast<size_t>(input.gcount());
    return !input.bad();
}

int8_t base64_value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return static_cast<int8_t>(c - 'A');
    if (c >= 'a' && c <= 'z')
        return static_cast<int8_t>(c - 'a' + 26);
    if (c >= '0' && c <= '9')
        return static_cast<int8_t>(c - '0' + 52);
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

void report_unpack(const std::string& what, size_t piece)
{
    log_error << log_module("system.compression") << "Cannot unpack packed text (piece " << piece + 1 << "): " << what
              << ". The packed text is damaged; pack it again with the packing tool." << log_end();
}

} // namespace compression_detail

namespace cd = compression_detail;

int detail::deflate_stream(std::istream& input, const byte_sink& sink, int level, bool raw, size_t chunk,
                           unsigned char* buffer, stream_summary* summary)
{
    if (chunk == 0 || chunk > (1u << 30)) {
        log_error << log_module("system.compression") << "Compression chunk of " << chunk
                  << " bytes is refused; use 1 byte to 1 GiB." << log_end();
        return Z_STREAM_ERROR;
    }
    std::unique_ptr<unsigned char[]> in(new (std::nothrow) unsigned char[chunk]);
    std::unique_ptr<unsigned char[]> own_out;
    unsigned char* out = buffer;
    if (out == nullptr) {
        own_out.reset(new (std::nothrow) unsigned char[chunk]);
        out = own_out.get();
    }
    if (!in || out == nullptr)
        return Z_MEM_ERROR;

    z_stream stream{};
    const int init =
        raw ? deflateInit2(&stream, level, Z_DEFLATED, -15, 1, Z_DEFAULT_STRATEGY) : deflateInit(&stream, level);
    if (init != Z_OK)
        return init;

    uLong crc = crc32(0L, Z_NULL, 0);
    uint64_t total = 0;
    int failure = Z_OK;
    bool finished = false;
    while (!finished && failure == Z_OK) {
        size_t got = 0;
        if (!cd::read_chunk(input, in.get(), chunk, got)) {
            log_error << log_module("system.compression") << "Reading the data to compress failed after " << total
                      << " bytes." << log_end();
            failure = Z_ERRNO;
            break;
        }
        crc = crc32(crc, in.get(), static_cast<uInt>(got));
        total += got;
        finished = got < chunk;
        stream.next_in = in.get();
        stream.avail_in = static_cast<uInt>(got);
        do {
            stream.next_out = out;
            stream.avail_out = static_cast<uInt>(chunk);
            const int result = deflate(&stream, finished ? Z_FINISH : Z_NO_FLUSH);
            if (result == Z_STREAM_ERROR) {
                failure = result;
                break;
            }
            const size_t produced = chunk - stream.avail_out;
            if (produced != 0 && !sink(out, produced)) {
                failure = Z_BUF_ERROR;
                break;
            }
        } while (stream.avail_out == 0);
    }
    const int end = deflateEnd(&stream);
    if (summary != nullptr) {
        summary->input_bytes = total;
        summary->crc = static_cast<uint32_t>(crc);
    }
    return failure != Z_OK ? failure : end;
}

int compress(std::istream& input, std::string& output, int level, unsigned char* buffer, size_t chunk, bool raw)
{
    cd::rewind(input);
    return detail::deflate_stream(
        input,
        [&output](const unsigned char* bytes, size_t count) {
            output.append(reinterpret_cast<const char*>(bytes), count);
            return true;
        },
        level, raw, chunk, buffer, nullptr);
}

uint32_t crc32_stream(std::istream& input)
{
    cd::rewind(input);
    uLong crc = crc32(0L, Z_NULL, 0);
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[16384]);
    while (!input.fail() && !input.eof()) {
        size_t got = 0;
        if (!cd::read_chunk(input, bytes.get(), 16384, got))
            break;
        crc = crc32(crc, bytes.get(), static_cast<uInt>(got));
    }
    return static_cast<uint32_t>(crc);
}

std::vector<unsigned char> base64_decode(const std::string& text)
{
    std::vector<unsigned char> bytes;
    bytes.reserve(text.size() / 4 * 3 + 3);
    uint32_t bits = 0;
    int bit_count = 0;
    size_t padding = 0;
    for (char c : text) {
        if (c == '=') {
            ++padding;
            continue;
        }
        if (padding != 0)
            return {}; // data after padding
        if (c == packed_text_replacement)
            c = packed_text_replaced;
        const int8_t value = cd::base64_value(c);
        if (value < 0)
            return {};
        bits = (bits << 6) | static_cast<uint32_t>(value);
        bit_count += 6;
        if (bit_count >= 8) {
            bit_count -= 8;
            bytes.push_back(static_cast<unsigned char>((bits >> bit_count) & 0xFF));
        }
    }
    if (padding > 2)
        return {};
    return bytes;
}

std::string unpack_text(const std::string& packed, size_t max_output)
{
    std::string output;
    const std::vector<std::string> pieces = string_utils::split(packed, '*');
    std::unique_ptr<unsigned char[]> out(new unsigned char[cd::unpack_chunk]);
    for (size_t index = 0; index < pieces.size(); ++index) {
        std::vector<unsigned char> data = base64_decode(pieces[index]);
        if (data.empty()) {
            cd::report_unpack("not base64", index);
            return {};
        }
        for (auto& byte : data)
            byte ^= packed_text_key;

        z_stream stream{};
        if (inflateInit(&stream) != Z_OK) {
            cd::report_unpack("zlib could not start", index);
            return {};
        }
        stream.next_in = data.data();
        stream.avail_in = static_cast<uInt>(data.size());
        int result = Z_OK;
        std::string error;
        while (result != Z_STREAM_END) {
            stream.next_out = out.get();
            stream.avail_out = static_cast<uInt>(cd::unpack_chunk);
            result = inflate(&stream, Z_NO_FLUSH);
            const size_t produced = cd::unpack_chunk - stream.avail_out;
            if (output.size() + produced > max_output) {
                error = "it unpacks to more than " + std::to_string(max_output) + " bytes";
                break;
            }
            output.append(reinterpret_cast<const char*>(out.get()), produced);
            if (result == Z_STREAM_END)
                break;
            if (result != Z_OK) {
                // Z_BUF_ERROR here means the input ended before the stream did.
                error = result == Z_BUF_ERROR ? std::string("the zlib stream is cut short")
                                              : std::string("zlib error ") + std::to_string(result);
                break;
            }
            if (produced == 0 && stream.avail_in == 0) {
                error = "the zlib stream is cut short";
                break;
            }
        }
        inflateEnd(&stream);
        if (!error.empty()) {
            cd::report_unpack(error, index);
            return {};
        }
    }
    for (auto& c : output) {
        if (c == '\r')
            c = '\n';
    }
    return output;
}

} // namespace vesk::system::zlib_utils
