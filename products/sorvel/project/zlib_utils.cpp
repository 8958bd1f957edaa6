#include "products/sorvel/project/zlib_utils.h"

#include "vesk/core/assert.h"
#include "vesk/system/compression.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <new>
#include <sstream>

#include <zlib.h>

namespace sorvel::zlib_utils {

int decompress(const std::string& input, std::string& output, unsigned char* buffer, size_t chunk, bool raw,
               size_t max_output)
{
    if (chunk == 0 || chunk > UINT_MAX)
        return Z_STREAM_ERROR;
    z_stream stream{};
    const int init = raw ? inflateInit2(&stream, -15) : inflateInit(&stream);
    if (init != Z_OK)
        return init;

    std::unique_ptr<unsigned char[]> own_buffer;
    unsigned char* out = buffer;
    if (out == nullptr) {
        own_buffer.reset(new (std::nothrow) unsigned char[chunk]);
        out = own_buffer.get();
        if (out == nullptr) {
            inflateEnd(&stream);
            return Z_MEM_ERROR;
        }
    }

    const size_t start_size = output.size();
    size_t offset = 0;
    int result = Z_OK;
    // A slice at a time; each slice is inflated until zlib leaves output space free (it wants more input).
    while (result != Z_STREAM_END) {
        if (offset >= input.size()) {
            // The input ended before the stream did: a cut file.
            result = Z_BUF_ERROR;
            break;
        }
        const size_t slice = std::min(chunk, input.size() - offset);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data() + offset));
        stream.avail_in = static_cast<uInt>(slice);
        offset += slice;
        do {
            stream.next_out = out;
            stream.avail_out = static_cast<uInt>(chunk);
            result = inflate(&stream, Z_NO_FLUSH);
            // clang-format off
            VESK_ASSERT(result != Z_STREAM_ERROR);
            // clang-format on
            if (result == Z_NEED_DICT)
                result = Z_DATA_ERROR;
            if (result == Z_DATA_ERROR || result == Z_MEM_ERROR || result == Z_STREAM_ERROR) {
                inflateEnd(&stream);
                return result;
            }
            const size_t produced = chunk - stream.avail_out;
            if (output.size() - start_size + produced > max_output) {
                inflateEnd(&stream);
                return Z_BUF_ERROR;
            }
            output.append(reinterpret_cast<const char*>(out), produced);
        } while (stream.avail_out == 0 && result != Z_STREAM_END);
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END ? Z_OK : result;
}

int compress_string(const std::string& input, std::string& output, int level, unsigned char* buffer, size_t chunk,
                    bool raw)
{
    std::istringstream in(input);
    return vesk::system::zlib_utils::compress(in, output, level, buffer, chunk, raw);
}

} // namespace sorvel::zlib_utils
