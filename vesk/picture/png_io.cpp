#include "vesk/picture/png_io.h"

#include "vesk/core/log_stream.h"
#include "vesk/picture/picture_file.h"
#include "vesk/picture/picture_limits.h"
#include "vesk/system/atomic_file_writer.h"
#include "vesk/system/file_stream.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace vesk::picture {

namespace png_io_detail {

// libpng reports through these instead of printing and aborting: the error text is kept for the log
// line and control jumps back to the recovery point of the call in progress.
struct png_errors {
    char message[512] = {};
    char warning[256] = {};      // libpng explains some errors only in the warning before them
    bool already_logged = false; // the failure was reported by the reader itself
};

void on_png_error(png_structp png, png_const_charp text)
{
    auto* errors = static_cast<png_errors*>(png_get_error_ptr(png));
    if (errors != nullptr)
        std::snprintf(errors->message, sizeof errors->message, "%s", text != nullptr ? text : "unknown error");
    png_longjmp(png, 1);
}

void on_png_warning(png_structp png, png_const_charp text)
{
    // Warnings (an ancillary chunk with a bad CRC, a known-incorrect sRGB profile...) do not change the
    // pixels and files in the wild carry many of them, so they are not logged on their own; the latest
    // one is added to an error that follows it ("Invalid IHDR data" says why only in a warning).
    auto* errors = static_cast<png_errors*>(png_get_error_ptr(png));
    if (errors != nullptr && text != nullptr)
        std::snprintf(errors->warning, sizeof errors->warning, "%s", text);
}

// Everything a read holds, released on every path out, also after a libpng error.
struct png_read_session {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_errors errors;
    std::vector<png_bytep> rows;
    bool alpha_added = false; // the file had no alpha: the reader made it opaque

    ~png_read_session()
    {
        if (png != nullptr)
            png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
        if (file != nullptr)
            std::fclose(file);
    }
};

// Deflate cannot pack more than 1032 bytes into one, so a file can hold at most about that many times
// its own size in pixel rows; a header that claims more is damaged (or built to exhaust memory).
bool png_size_fits_file(const std::string& file_name, int64_t file_size, uint64_t raw_rowbytes, uint64_t height)
{
    if (file_size < 0)
        return true;
    const uint64_t raw_bytes = (raw_rowbytes + 1) * height;
    const uint64_t most = (static_cast<uint64_t>(file_size) + 1024) * 1040;
    if (raw_bytes <= most)
        return true;
    log_error << log_module("picture") << "PNG error in file : " << file_name << " - its header claims "
              << static_cast<unsigned long long>(raw_bytes >> 20) << "MB of pixels but the file has only "
              << static_cast<long long>(file_size) << " bytes. The file is damaged; export it again." << log_end();
    return false;
}

// Steps up to the transformed header. depth is 3 or 4 for a load, 0 for read_png_info (which keeps
// the channels that the file's own alpha or transparency give). Returns the row size of the file's
// own (untransformed) pixels.
// Nothing here may own memory: a libpng error jumps straight back to the caller's recovery point.
size_t read_header(png_read_session& s, int32_t depth)
{
    png_init_io(s.png, s.file);
    png_set_sig_bytes(s.png, 8);
    png_set_user_limits(s.png, static_cast<png_uint_32>(max_picture_side), static_cast<png_uint_32>(max_picture_side));
    png_read_info(s.png, s.info);
    const size_t raw_rowbytes = png_get_rowbytes(s.png, s.info);

    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bit_depth = 0;
    int color_type = 0;
    png_get_IHDR(s.png, s.info, &width, &height, &bit_depth, &color_type, nullptr, nullptr, nullptr);

    if (bit_depth == 16)
        png_set_strip_16(s.png);
    if (color_type == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(s.png);
    if (bit_depth < 8)
        png_set_expand(s.png);
    const bool has_trns = png_get_valid(s.png, s.info, PNG_INFO_tRNS) != 0;
    if (has_trns)
        png_set_tRNS_to_alpha(s.png);
    if (color_type == PNG_COLOR_TYPE_GRAY || color_type == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(s.png);
    double file_gamma = 0.0;
    if (png_get_gAMA(s.png, s.info, &file_gamma) != 0)
        png_set_gamma(s.png, 2.2, file_gamma);

    // RGB: every alpha goes, also the one a transparency chunk or a low bit depth's expansion makes
    // (libpng strips after it expands, whatever the order of these calls).
    if (depth == 3)
        png_set_strip_alpha(s.png);
    // RGBA from a file without any alpha: libpng adds opaque alpha while it decodes, so the rows land
    // in place with no second pass.
    const bool has_alpha = (color_type & PNG_COLOR_MASK_ALPHA) != 0 || has_trns;
    if (depth == 4 && !has_alpha) {
        png_set_add_alpha(s.png, 0xff, PNG_FILLER_AFTER);
        s.alpha_added = true;
    }

    png_read_update_info(s.png, s.info);
    return raw_rowbytes;
}

// Reads the header into header (read_png_info) or the whole image into target.
template <int32_t Depth>
bool decode_png(png_read_session& s, const std::string& file_name, picture<uint8_t, Depth>* target, bool flip,
                png_header* header)
{
    if (setjmp(png_jmpbuf(s.png)))
        return false;

    const int64_t file_size = picture_file_size(s.file);
    const size_t raw_rowbytes = read_header(s, header != nullptr ? 0 : Depth);

    const png_uint_32 width = png_get_image_width(s.png, s.info);
    const png_uint_32 height = png_get_image_height(s.png, s.info);
    const size_t rowbytes = png_get_rowbytes(s.png, s.info);
    const int channels = png_get_channels(s.png, s.info);
    if (header != nullptr) {
        header->width = width;
        header->height = height;
        header->channels = channels;
        return true;
    }

    // What the header claims is checked before anything is allocated for it.
    if (!picture_size_allowed("PNG", file_name, width, height) ||
        !png_size_fits_file(file_name, file_size, raw_rowbytes, height)) {
        s.errors.already_logged = true;
        return false;
    }
    if (channels != Depth || rowbytes != static_cast<size_t>(width) * Depth) {
        std::snprintf(s.errors.message, sizeof s.errors.message,
                      "unexpected pixel layout after conversion (%d channels)", channels);
        return false;
    }

    if (target->width() != static_cast<int32_t>(width) || target->height() != static_cast<int32_t>(height) ||
        target->empty()) {
        if (!target->resize(static_cast<int32_t>(width), static_cast<int32_t>(height))) {
            log_error << log_module("picture") << "PNG ERROR - " << file_name << " - not enough memory to allocate : "
                      << static_cast<unsigned long long>((static_cast<uint64_t>(rowbytes) * height) >> 20) << "MB"
                      << log_end();
            s.errors.already_logged = true;
            return false;
        }
    }
    try {
        s.rows.resize(height);
    } catch (const std::bad_alloc&) {
        std::snprintf(s.errors.message, sizeof s.errors.message, "not enough memory for the row table");
        return false;
    }
    uint8_t* data = target->data();
    for (png_uint_32 r = 0; r < height; ++r) {
        const png_uint_32 row = flip ? height - 1 - r : r;
        s.rows[r] = data + static_cast<size_t>(row) * rowbytes;
    }
    png_read_image(s.png, s.rows.data());
    png_read_end(s.png, nullptr);
    return true;
}

// Opens the file, checks the signature and creates the libpng state; false (logged) when any fails.
bool open_png(png_read_session& s, const std::string& file_name)
{
    s.file = system::system_tools::open_file(file_name, "rb");
    if (s.file == nullptr)
        return false;
    png_byte signature[8] = {};
    if (std::fread(signature, 1, 8, s.file) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        log_error << log_module("picture") << "PNG error: \nnot a valid PNG file : " << file_name << log_end();
        return false;
    }
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s.errors, on_png_error, on_png_warning);
    if (s.png == nullptr)
        return false;
    s.info = png_create_info_struct(s.png);
    return s.info != nullptr;
}

void log_png_read_error(const png_read_session& s, const std::string& file_name)
{
    if (s.errors.already_logged)
        return;
    log_error << log_module("picture") << "PNG error in file : " << file_name << " - "
              << (s.errors.message[0] != 0 ? s.errors.message : "libpng could not start");
    if (s.errors.warning[0] != 0)
        log_error << " (libpng warned: " << s.errors.warning << ")";
    log_error << ". The file is damaged or incomplete; export it again." << log_end();
}

template <int32_t Depth>
bool load(const std::string& file_name, picture<uint8_t, Depth>& target, bool flip)
{
    if (file_name.size() < 3)
        return false;
    png_read_session s;
    if (!open_png(s, file_name))
        return false;
    if (!decode_png<Depth>(s, file_name, &target, flip, nullptr)) {
        log_png_read_error(s, file_name);
        return false;
    }
    // RGBA files: a fully transparent pixel carries no colour.
    if constexpr (Depth == 4) {
        if (s.alpha_added)
            return true;
        uint8_t* p = target.data();
        uint8_t* const end = p + target.size();
        for (; p != end; p += 4) {
            if (p[3] == 0)
                p[0] = p[1] = p[2] = 0;
        }
    }
    return true;
}

// Everything a write holds; the file is a temporary one until the write succeeded.
struct png_write_session {
    explicit png_write_session(const std::string& file_name) : writer(file_name) {}
    ~png_write_session()
    {
        if (png != nullptr) {
            if (info != nullptr)
                png_free_data(png, info, PNG_FREE_ALL, -1);
            png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
        }
    }
    system::atomic_file_writer writer;
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_errors errors;
};

template <int32_t Depth>
bool encode_png(png_write_session& s, const picture<uint8_t, Depth>& source)
{
    if (setjmp(png_jmpbuf(s.png)))
        return false;
    png_init_io(s.png, s.writer.file());
    png_set_IHDR(s.png, s.info, static_cast<png_uint_32>(source.width()), static_cast<png_uint_32>(source.height()), 8,
                 Depth == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(s.png, s.info);
    const size_t row = source.row_size();
    for (int32_t y = source.height() - 1; y >= 0; --y)
        png_write_row(s.png, source.data() + static_cast<size_t>(y) * row);
    png_write_end(s.png, nullptr);
    return true;
}

template <int32_t Depth>
bool save(const std::string& file_name, const picture<uint8_t, Depth>& source)
{
    if (source.width() < 1 || source.height() < 1 || source.empty()) {
        log_error << log_module("picture") << "PNG error: cannot save " << file_name << " - the picture is empty ("
                  << source.width() << "x" << source.height() << ")." << log_end();
        return false;
    }
    png_write_session s(file_name);
    if (!s.writer.open()) {
        log_error << log_module("picture") << "PNG error: cannot save " << file_name << " - " << s.writer.error()
                  << ". Check that the folder exists and can be written." << log_end();
        return false;
    }
    s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &s.errors, on_png_error, on_png_warning);
    if (s.png != nullptr)
        s.info = png_create_info_struct(s.png);
    if (s.png == nullptr || s.info == nullptr) {
        log_error << log_module("picture") << "PNG error: cannot save " << file_name
                  << " - libpng could not start (out of memory?)." << log_end();
        return false;
    }
    if (!encode_png<Depth>(s, source)) {
        log_error << log_module("picture") << "PNG error while writing " << file_name << " - " << s.errors.message
                  << ". The previous file, if any, is unchanged." << log_end();
        return false;
    }
    if (!s.writer.commit()) {
        log_error << log_module("picture") << "PNG error: cannot save " << file_name << " - " << s.writer.error()
                  << ". Check the free space and the permissions of the folder; the previous file, if any, is "
                     "unchanged."
                  << log_end();
        return false;
    }
    return true;
}

} // namespace png_io_detail

bool read_png_info(const std::string& file_name, png_header& header)
{
    if (file_name.size() < 3)
        return false;
    png_io_detail::png_read_session s;
    if (!png_io_detail::open_png(s, file_name))
        return false;
    png_header found;
    if (!png_io_detail::decode_png<4>(s, file_name, nullptr, false, &found)) {
        png_io_detail::log_png_read_error(s, file_name);
        return false;
    }
    header = found;
    return true;
}

bool load_png(const std::string& file_name, picture_rgba& picture, bool flip)
{
    return png_io_detail::load<4>(file_name, picture, flip);
}

bool load_png(const std::string& file_name, picture_rgb& picture, bool flip)
{
    return png_io_detail::load<3>(file_name, picture, flip);
}

bool save_png(const std::string& file_name, const picture_rgb& picture)
{
    return png_io_detail::save<3>(file_name, picture);
}

bool save_png(const std::string& file_name, const picture_rgba& picture)
{
    return png_io_detail::save<4>(file_name, picture);
}

} // namespace vesk::picture
