#include "vesk/video/tga_file.h"

#include "vesk/core/log_stream.h"
#include "vesk/picture/picture_file.h"
#include "vesk/picture/picture_limits.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iostream>
#include <memory>

namespace vesk::video {
namespace {

constexpr size_t header_size = 18;
constexpr uint8_t type_uncompressed = 2;
constexpr uint8_t type_run_length = 10;
// Image descriptor bit 5: the first stored row is the top one.
constexpr uint8_t descriptor_top_down = 0x20;

struct file_closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using file_handle = std::unique_ptr<std::FILE, file_closer>;

struct tga_header {
    uint8_t id_length = 0;
    uint8_t colour_map_type = 0;
    uint8_t image_type = 0;
    uint16_t colour_map_length = 0;
    uint8_t colour_map_entry_bits = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t bits_per_pixel = 0;
    uint8_t descriptor = 0;
};

uint16_t little_16(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

bool read_header(std::FILE* file, tga_header& header)
{
    std::array<uint8_t, header_size> bytes{};
    if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
        return false;
    header.id_length = bytes[0];
    header.colour_map_type = bytes[1];
    header.image_type = bytes[2];
    header.colour_map_length = little_16(&bytes[5]);
    header.colour_map_entry_bits = bytes[7];
    header.width = little_16(&bytes[12]);
    header.height = little_16(&bytes[14]);
    header.bits_per_pixel = bytes[16];
    header.descriptor = bytes[17];
    return true;
}

// One stored pixel to RGBA.
void convert_pixel(const uint8_t* in, int32_t bytes_per_pixel, uint8_t* out)
{
    if (bytes_per_pixel == 2) {
        const uint16_t value = little_16(in); // ARRRRRGG GGGBBBBB
        out[0] = static_cast<uint8_t>(((value >> 10) & 0x1F) * 8);
        out[1] = static_cast<uint8_t>(((value >> 5) & 0x1F) * 8);
        out[2] = static_cast<uint8_t>((value & 0x1F) * 8);
        out[3] = (value & 0x8000) != 0 ? 0x80 : 0;
        return;
    }
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
    out[3] = bytes_per_pixel == 4 ? in[3] : 255;
}

void flip_rows(picture::picture_rgba& picture)
{
    const size_t row = picture.row_size();
    uint8_t* data = picture.data();
    for (int32_t top = 0, bottom = picture.height() - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(data + top * row, data + (top + 1) * row, data + bottom * row);
}

// Reads the pixels in file order; the index of the first pixel that was not there, or -1 when all came.
int64_t read_pixels(std::FILE* file, const tga_header& header, int32_t bytes_per_pixel, picture::picture_rgba& picture)
{
    const int64_t count = int64_t{header.width} * header.height;
    uint8_t* out = picture.data();
    std::array<uint8_t, 4> value{};
    if (header.image_type == type_uncompressed) {
        for (int64_t i = 0; i < count; ++i) {
            if (std::fread(value.data(), 1, bytes_per_pixel, file) != static_cast<size_t>(bytes_per_pixel))
                return i;
            convert_pixel(value.data(), bytes_per_pixel, out + i * 4);
        }
        return -1;
    }
    int64_t i = 0;
    while (i < count) {
        const int packet = std::fgetc(file);
        if (packet == EOF || std::fread(value.data(), 1, bytes_per_pixel, file) != static_cast<size_t>(bytes_per_pixel))
            return i;
        convert_pixel(value.data(), bytes_per_pixel, out + i * 4);
        ++i;
        const int64_t more = std::min<int64_t>(packet & 0x7F, count - i);
        if ((packet & 0x80) != 0) {
            for (int64_t k = 0; k < more; ++k, ++i)
                std::copy(out + (i - 1) * 4, out + i * 4, out + i * 4);
            continue;
        }
        for (int64_t k = 0; k < more; ++k, ++i) {
            if (std::fread(value.data(), 1, bytes_per_pixel, file) != static_cast<size_t>(bytes_per_pixel))
                return i;
            convert_pixel(value.data(), bytes_per_pixel, out + i * 4);
        }
    }
    return -1;
}

} // namespace

bool read_tga_header(const std::string& path, tga_header_info& info)
{
    const file_handle file(std::fopen(path.c_str(), "rb"));
    tga_header header;
    if (!file || !read_header(file.get(), header))
        return false;
    info.width = header.width;
    info.height = header.height;
    info.bytes_per_pixel = header.bits_per_pixel / 8;
    return true;
}

bool load_tga(const std::string& path, picture::picture_rgba& picture)
{
    const file_handle file(std::fopen(path.c_str(), "rb"));
    tga_header header;
    if (!file)
        return false;
    if (!read_header(file.get(), header)) {
        log_error << log_module("picture") << "TGA Error : the file is shorter than its 18-byte header : " << path
                  << ". Export the image again." << log_end();
        return false;
    }
    std::cout << "Opening TGA file : " << path << " - " << header.width << "x" << header.height << " x "
              << static_cast<int>(header.bits_per_pixel) << "bits" << std::endl;

    if (header.image_type != type_uncompressed && header.image_type != type_run_length) {
        log_error << log_module("picture") << "TGA Error : supports only uncompressed and RLE (type 2 and 10) : "
                  << static_cast<int>(header.image_type) << " (" << path << ")" << log_end();
        return false;
    }
    if (header.bits_per_pixel != 16 && header.bits_per_pixel != 24 && header.bits_per_pixel != 32) {
        log_error << log_module("picture")
                  << "TGA Error : supports only 16, 24 and 32 bit : " << static_cast<int>(header.bits_per_pixel) << " ("
                  << path << ")" << log_end();
        return false;
    }
    if (header.colour_map_type > 1) {
        log_error << log_module("picture")
                  << "TGA Error : supports only colormaps 0 and 1 : " << static_cast<int>(header.colour_map_type)
                  << " (" << path << ")" << log_end();
        return false;
    }
    const int32_t bytes_per_pixel = header.bits_per_pixel / 8;
    long skip = header.id_length;
    if (header.colour_map_type == 1)
        skip += (static_cast<long>(header.colour_map_length) * header.colour_map_entry_bits + 7) / 8;
    if (std::fseek(file.get(), skip, SEEK_CUR) != 0)
        return false;

    // The size comes from the file: refuse what the limits refuse, and what the remaining bytes could
    // not hold even packed at best (one run-length packet of 1 + pixel bytes per 128 pixels), before
    // allocating for it.
    const int64_t pixels = int64_t{header.width} * header.height;
    if (!picture::picture_size_allowed("TGA", path, header.width, header.height))
        return false;
    const int64_t remaining = std::max<int64_t>(0, picture::picture_file_size(file.get()) - std::ftell(file.get()));
    if (pixels > remaining / (1 + bytes_per_pixel) * 128 + 128) {
        log_error << log_module("picture") << "TGA Error : " << path << " - " << header.width << "x" << header.height
                  << " pixels cannot fit in the " << remaining
                  << " bytes the file holds. The file is damaged; export it again." << log_end();
        return false;
    }
    if ((picture.width() != header.width || picture.height() != header.height) &&
        !picture.resize(header.width, header.height)) {
        log_error << log_module("picture") << "TGA Error : not enough memory for " << header.width << "x"
                  << header.height << " pixels of " << path << log_end();
        return false;
    }
    std::fill(picture.data(), picture.data() + picture.size(), uint8_t{0});

    const int64_t missing = read_pixels(file.get(), header, bytes_per_pixel, picture);
    if ((header.descriptor & descriptor_top_down) != 0)
        flip_rows(picture);
    if (missing >= 0) {
        log_error << log_module("picture")
                  << (header.image_type == type_uncompressed
                          ? "TGA Error (uncompressed) : Unexpected end of file at pixel : "
                          : "TGA Error (compressed) : Unexpected end of file at pixel : ")
                  << missing << " (" << path << ")" << log_end();
        return false;
    }
    return true;
}

} // namespace vesk::video
