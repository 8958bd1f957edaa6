#include "vesk/picture/ppm/ppm.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/picture/picture_limits.h"
#include "vesk/system/atomic_file_writer.h"
#include "vesk/system/file_stream.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

namespace vesk::picture::ppm {

namespace ppm_detail {

// Longer headers are comments run wild; no writer makes them.
constexpr size_t max_header_bytes = 64 * 1024;

struct header {
    std::string magic;
    int64_t width = 0;
    int64_t height = 0;
    int64_t max_value = 0;
    size_t data_offset = 0; // first byte of the pixels
};

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Reads the header from its first bytes. Whitespace and comments ('#' to the end of the line) may stand
// between any two fields; exactly one whitespace character follows the maximum value. An empty text
// means the header is complete and good; otherwise it says what is wrong.
std::string parse_header(const std::string& bytes, header& found)
{
    size_t at = 0;
    while (at < bytes.size() && is_blank(bytes[at]))
        ++at;
    while (at < bytes.size() && !is_blank(bytes[at]) && found.magic.size() < 16)
        found.magic += bytes[at++];
    if (found.magic != "P6" && found.magic != "P5")
        return "magic";

    int64_t* fields[] = {&found.width, &found.height, &found.max_value};
    for (int64_t* field : fields) {
        for (;;) {
            while (at < bytes.size() && is_blank(bytes[at]))
                ++at;
            if (at < bytes.size() && bytes[at] == '#') {
                while (at < bytes.size() && bytes[at] != '\n' && bytes[at] != '\r')
                    ++at;
                continue;
            }
            break;
        }
        if (at >= bytes.size())
            return "the header ends early";
        if (bytes[at] < '0' || bytes[at] > '9')
            return "the header holds something other than a number where the size should be";
        int64_t value = 0;
        while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9') {
            // Anything this long is refused by the size checks; stop before it overflows.
            value = std::min<int64_t>(value * 10 + (bytes[at] - '0'), int64_t{1} << 40);
            ++at;
        }
        *field = value;
    }
    if (at >= bytes.size() || !is_blank(bytes[at]))
        return "the header ends early";
    found.data_offset = at + 1;
    return {};
}

void log_load_error(const std::string& file_name, const std::string& what)
{
    log_error << log_module("picture") << "PPM error in file : " << file_name << " - " << what
              << ". The file is damaged or incomplete; export it again." << log_end();
}

uint8_t scale_sample(uint32_t value, uint32_t max_value)
{
    if (value >= max_value)
        return 255;
    return static_cast<uint8_t>((value * 255 + max_value / 2) / max_value);
}

} // namespace ppm_detail

bool load(const std::string& file_name, picture_rgb& picture)
{
    system::ifile_stream file;
    file.open(file_name, 0, 0);
    if (!file.is_open()) {
        log_error << log_module("picture") << "error: \nunable to find file : " << file_name << log_end();
        return false;
    }
    const uint64_t file_size = file.size();

    std::string head(static_cast<size_t>(std::min<uint64_t>(file_size, ppm_detail::max_header_bytes)), '\0');
    file.read(head.data(), head.size());
    head.resize(head.empty() ? 0 : static_cast<size_t>(file.last_read_count()));

    ppm_detail::header found;
    const std::string problem = ppm_detail::parse_header(head, found);
    if (problem == "magic") {
        log_error << log_module("picture") << "Bad PPM Magic Number: " << found.magic << " in file : " << file_name
                  << log_end();
        return false;
    }
    if (!problem.empty()) {
        ppm_detail::log_load_error(file_name, problem);
        return false;
    }
    const int64_t width = found.width;
    const int64_t height = found.height;
    if (!VESK_ASSERT(width > 0 && height > 0) || !picture_size_allowed("PPM", file_name, width, height))
        return false;
    if (found.max_value < 1 || found.max_value > 65535) {
        ppm_detail::log_load_error(file_name, "maximum sample value " + std::to_string(found.max_value) +
                                                  " is outside 1 to 65535");
        return false;
    }

    const uint32_t max_value = static_cast<uint32_t>(found.max_value);
    const size_t sample_bytes = max_value < 256 ? 1 : 2;
    const size_t file_channels = found.magic == "P6" ? 3 : 1;
    const size_t row_bytes = static_cast<size_t>(width) * file_channels * sample_bytes;
    const uint64_t needed = static_cast<uint64_t>(row_bytes) * static_cast<uint64_t>(height);
    const uint64_t present = file_size - found.data_offset;
    if (needed > present) {
        ppm_detail::log_load_error(file_name, "it holds " + std::to_string(present) + " bytes of pixels where " +
                                                  std::to_string(width) + "x" + std::to_string(height) + " needs " +
                                                  std::to_string(needed));
        return false;
    }

    picture_rgb result;
    if (!result.resize(static_cast<int32_t>(width), static_cast<int32_t>(height))) {
        log_error << log_module("picture") << "PPM ERROR - " << file_name << " - not enough memory to allocate : "
                  << static_cast<unsigned long long>((static_cast<uint64_t>(width) * height * 3) >> 20) << "MB"
                  << log_end();
        return false;
    }
    file.set_position(found.data_offset);

    // 8-bit colour is stored as the picture holds it.
    if (file_channels == 3 && sample_bytes == 1 && max_value == 255) {
        file.read(result.data(), needed);
        if (file.last_read_count() != needed) {
            ppm_detail::log_load_error(file_name, "its pixels cannot be read");
            return false;
        }
        picture = std::move(result);
        return true;
    }

    // Grey, other maximum values and 16-bit samples (most significant byte first): a batch of rows at a
    // time, each sample scaled to 8 bits.
    const size_t rows_per_batch = std::max<size_t>(1, (size_t{1} << 20) / row_bytes);
    std::vector<uint8_t> batch;
    try {
        batch.resize(rows_per_batch * row_bytes);
    } catch (const std::bad_alloc&) {
        ppm_detail::log_load_error(file_name, "not enough memory to read it");
        return false;
    }
    uint8_t* out = result.data();
    for (int64_t row = 0; row < height; row += static_cast<int64_t>(rows_per_batch)) {
        const size_t rows = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(rows_per_batch), height - row));
        const size_t count = rows * row_bytes;
        file.read(batch.data(), count);
        if (file.last_read_count() != count) {
            ppm_detail::log_load_error(file_name, "its pixels cannot be read");
            return false;
        }
        const size_t samples = count / sample_bytes;
        for (size_t i = 0; i < samples; ++i) {
            const uint32_t value = sample_bytes == 1 ? batch[i] : (uint32_t{batch[2 * i]} << 8) | batch[2 * i + 1];
            const uint8_t scaled =
                max_value == 255 ? static_cast<uint8_t>(value) : ppm_detail::scale_sample(value, max_value);
            if (file_channels == 3) {
                *out++ = scaled;
            } else {
                out[0] = out[1] = out[2] = scaled;
                out += 3;
            }
        }
    }
    picture = std::move(result);
    return true;
}

bool save(const std::string& file_name, const picture_rgb& picture)
{
    if (picture.width() < 1 || picture.height() < 1 || picture.empty()) {
        log_error << log_module("picture") << "error: \nunable to open save file : " << file_name
                  << " - the picture is empty (" << picture.width() << "x" << picture.height() << ")" << log_end();
        return false;
    }
    system::atomic_file_writer writer(file_name);
    if (!writer.open()) {
        log_error << log_module("picture") << "error: \nunable to open save file : " << file_name << " - "
                  << writer.error() << ". Check that the folder exists and can be written." << log_end();
        return false;
    }
    const std::string header =
        "P6\n" + std::to_string(picture.width()) + " " + std::to_string(picture.height()) + "\n255\n";
    std::fwrite(header.data(), 1, header.size(), writer.file());
    std::fwrite(picture.data(), 1, picture.size(), writer.file());
    if (!writer.commit()) {
        log_error << log_module("picture") << "error: \nunable to save file : " << file_name << " - " << writer.error()
                  << ". Check the free space and the permissions of the folder; the previous "
                  << "file, if any, is unchanged." << log_end();
        return false;
    }
    return true;
}

} // namespace vesk::picture::ppm
