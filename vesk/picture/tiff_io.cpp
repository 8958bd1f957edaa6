#include "vesk/picture/tiff_io.h"

#include "vesk/core/log_stream.h"
#include "vesk/picture/picture_limits.h"

#include <tiffio.h>

#include <bit>
#include <cstdarg>
#include <cstdio>
#include <filesystem>

namespace vesk::picture {

namespace tiff_io_detail {

// libtiff's RGBA raster holds each pixel as one 32-bit word with red in the low byte; on this
// little-endian machine its bytes in memory are red, green, blue, alpha, the picture's own order.
static_assert(std::endian::native == std::endian::little, "TIFF rasters are read in place as RGBA bytes");

// libtiff's largest single allocation for strips, tiles and tag arrays; the raster is ours.
constexpr tmsize_t max_tiff_allocation = tmsize_t{1} << 30;

// libtiff's messages for this one file, instead of its process-wide handler that prints them.
struct tiff_messages {
    char error[512] = {};
};

int on_tiff_error(TIFF*, void* user_data, const char* module, const char* format, va_list arguments)
{
    auto* messages = static_cast<tiff_messages*>(user_data);
    if (messages != nullptr && messages->error[0] == 0) {
        char text[400] = {};
        std::vsnprintf(text, sizeof text, format, arguments);
        std::snprintf(messages->error, sizeof messages->error, "%s%s%s", module != nullptr ? module : "",
                      module != nullptr ? ": " : "", text);
    }
    return 1;
}

int on_tiff_warning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1; // unknown tags and similar: the pixels are not affected
}

struct tiff_file {
    TIFF* tiff = nullptr;
    ~tiff_file()
    {
        if (tiff != nullptr)
            TIFFClose(tiff);
    }
};

void log_tiff_error(const std::string& file_name, const char* what, const tiff_messages& messages)
{
    log_error << log_module("picture") << "TIFF error in file : " << file_name << " - " << what;
    if (messages.error[0] != 0)
        log_error << " (" << messages.error << ")";
    log_error << ". The file is damaged, incomplete or of a kind that cannot be read; export it again." << log_end();
}

// Uncompressed pixels are stored as they are, so the file must hold at least that many bytes.
bool uncompressed_size_fits(TIFF* tiff, const std::string& file_name, uint32_t width, uint32_t height)
{
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    if (compression != COMPRESSION_NONE)
        return true;
    uint16_t samples = 1;
    uint16_t bits = 1;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    const uint64_t row_bytes = (static_cast<uint64_t>(width) * samples * bits + 7) / 8;
    const uint64_t needed = row_bytes * height;
    std::error_code error;
    const uintmax_t file_size = std::filesystem::file_size(file_name, error);
    if (error || needed <= file_size)
        return true;
    log_error << log_module("picture") << "TIFF error in file : " << file_name << " - its header claims "
              << static_cast<unsigned long long>(needed) << " bytes of uncompressed pixels but the file has only "
              << static_cast<unsigned long long>(file_size) << ". The file is incomplete; export it again."
              << log_end();
    return false;
}

} // namespace tiff_io_detail

bool load_tiff(const std::string& file_name, picture_rgba& picture)
{
    tiff_io_detail::tiff_messages messages;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr)
        return false;
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tiff_io_detail::max_tiff_allocation);
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiff_io_detail::on_tiff_error, &messages);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiff_io_detail::on_tiff_warning, nullptr);
    tiff_io_detail::tiff_file file;
    file.tiff = TIFFOpenExt(file_name.c_str(), "r", options);
    TIFFOpenOptionsFree(options);
    if (file.tiff == nullptr) {
        tiff_io_detail::log_tiff_error(file_name, "cannot open it as a TIFF image", messages);
        return false;
    }

    uint32_t width = 0;
    uint32_t height = 0;
    if (TIFFGetField(file.tiff, TIFFTAG_IMAGEWIDTH, &width) != 1 ||
        TIFFGetField(file.tiff, TIFFTAG_IMAGELENGTH, &height) != 1 || width == 0 || height == 0) {
        tiff_io_detail::log_tiff_error(file_name, "no image width or height", messages);
        return false;
    }
    if (!picture_size_allowed("TIFF", file_name, width, height) ||
        !tiff_io_detail::uncompressed_size_fits(file.tiff, file_name, width, height))
        return false;
    char why[1024] = {};
    if (TIFFRGBAImageOK(file.tiff, why) != 1) {
        log_error << log_module("picture") << "TIFF error in file : " << file_name << " - " << why
                  << ". Export it again as 8-bit RGB or RGBA." << log_end();
        return false;
    }

    picture_rgba result;
    if (!result.resize(static_cast<int32_t>(width), static_cast<int32_t>(height))) {
        log_error << log_module("picture") << "TIFF ERROR - " << file_name << " - not enough memory to allocate : "
                  << static_cast<unsigned long long>((static_cast<uint64_t>(width) * height * 4) >> 20) << "MB"
                  << log_end();
        return false;
    }
    // Stop at the first unreadable strip or tile: going on would report success for a picture whose
    // missing part is left blank.
    if (TIFFReadRGBAImage(file.tiff, width, height, reinterpret_cast<uint32_t*>(result.data()), 1) != 1) {
        tiff_io_detail::log_tiff_error(file_name, "cannot read its pixels", messages);
        return false;
    }
    picture = std::move(result);
    return true;
}

} // namespace vesk::picture
