#include "vesk/picture/jpeg_io.h"

#include "vesk/core/log_stream.h"
#include "vesk/picture/picture_file.h"
#include "vesk/picture/picture_limits.h"
#include "vesk/system/file_stream.h"

#include <csetjmp>
#include <cstdio>
#include <iostream>
#include <new>
#include <vector>

// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

namespace vesk::picture {

namespace jpeg_io_detail {

// More scans than any encoder writes; hostile progressive files use thousands to stall the decoder.
constexpr int max_progressive_scans = 500;

// libjpeg's standard error manager, with exits turned into a jump back to the loader.
struct jpeg_error_state {
    jpeg_error_mgr manager; // first, so libjpeg's pointer to it is also a pointer to this
    std::jmp_buf recovery;
    char message[JMSG_LENGTH_MAX] = {};
    char warning[JMSG_LENGTH_MAX] = {};
    bool corrupt_data = false; // a warning that means the decoded pixels are not the file's
};

void jpeg_error_exit(j_common_ptr cinfo)
{
    auto* state = reinterpret_cast<jpeg_error_state*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, state->message);
    std::longjmp(state->recovery, 1);
}

// libjpeg reports damaged data as warnings and goes on with grey or repeated blocks; those files are
// refused rather than shown wrong. Other warnings (extra bytes before a marker, an odd JFIF version)
// leave the pixels intact.
void jpeg_emit_message(j_common_ptr cinfo, int msg_level)
{
    if (msg_level >= 0)
        return; // trace messages
    auto* state = reinterpret_cast<jpeg_error_state*>(cinfo->err);
    cinfo->err->num_warnings++;
    switch (cinfo->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
        if (!state->corrupt_data)
            (*cinfo->err->format_message)(cinfo, state->warning);
        state->corrupt_data = true;
        break;
    default: break;
    }
}

void jpeg_progress(j_common_ptr cinfo)
{
    if (!cinfo->is_decompressor)
        return;
    auto* decompressor = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (decompressor->input_scan_number > max_progressive_scans) {
        auto* state = reinterpret_cast<jpeg_error_state*>(cinfo->err);
        std::snprintf(state->message, sizeof state->message, "more than %d progressive scans", max_progressive_scans);
        std::longjmp(state->recovery, 1);
    }
}

struct jpeg_session {
    std::FILE* file = nullptr;
    jpeg_decompress_struct cinfo{};
    jpeg_error_state errors{};
    jpeg_progress_mgr progress{};
    bool created = false;
    bool already_logged = false;
    int components = 0;
    bool inverted_cmyk = false;
    picture_rgb direct;        // 3 components decode straight into it, bottom row first
    std::vector<uint8_t> rows; // 1 or 4 components decode here first, top row first

    ~jpeg_session()
    {
        if (created)
            jpeg_destroy_decompress(&cinfo);
        if (file != nullptr)
            std::fclose(file);
    }
};

void log_allocation_failure(const std::string& file_name, uint64_t bytes)
{
    log_error << log_module("picture") << "JPG ERROR - " << file_name
              << " - not enough memory to allocate : " << static_cast<unsigned long long>(bytes / 1048576) << "MB"
              << log_end();
}

// Nothing here owns memory: libjpeg's errors jump straight back to the recovery point.
bool decode_jpeg(jpeg_session& s, const std::string& file_name)
{
    s.cinfo.err = jpeg_std_error(&s.errors.manager);
    s.errors.manager.error_exit = jpeg_error_exit;
    s.errors.manager.emit_message = jpeg_emit_message;
    if (setjmp(s.errors.recovery))
        return false;

    jpeg_create_decompress(&s.cinfo);
    s.created = true;
    s.progress.progress_monitor = jpeg_progress;
    s.cinfo.progress = &s.progress;
    jpeg_stdio_src(&s.cinfo, s.file);
    jpeg_read_header(&s.cinfo, TRUE);
    if (!picture_size_allowed("JPG", file_name, s.cinfo.image_width, s.cinfo.image_height)) {
        s.already_logged = true;
        return false;
    }
    s.inverted_cmyk = s.cinfo.saw_Adobe_marker;
    jpeg_start_decompress(&s.cinfo);

    const JDIMENSION width = s.cinfo.output_width;
    const JDIMENSION height = s.cinfo.output_height;
    s.components = s.cinfo.output_components;
    std::cout << "loading jpeg: " << file_name << " " << width << "x" << height << "x" << s.components << std::endl;
    if (s.components != 1 && s.components != 3 && s.components != 4) {
        std::snprintf(s.errors.message, sizeof s.errors.message, "%d colour components are not supported",
                      s.components);
        return false;
    }

    const size_t stride = static_cast<size_t>(width) * static_cast<size_t>(s.components);
    uint8_t* base = nullptr;
    if (s.components == 3) {
        if (!s.direct.resize(static_cast<int32_t>(width), static_cast<int32_t>(height))) {
            log_allocation_failure(file_name, static_cast<uint64_t>(stride) * height);
            s.already_logged = true;
            return false;
        }
        base = s.direct.data();
    } else {
        try {
            s.rows.resize(stride * height);
        } catch (const std::bad_alloc&) {
            log_allocation_failure(file_name, static_cast<uint64_t>(stride) * height);
            s.already_logged = true;
            return false;
        }
        base = s.rows.data();
    }

    // Ten scanlines per call, straight into their final place.
    JSAMPROW batch[10];
    while (s.cinfo.output_scanline < height) {
        const JDIMENSION first = s.cinfo.output_scanline;
        const JDIMENSION count = height - first < 10 ? height - first : 10;
        for (JDIMENSION i = 0; i < count; ++i) {
            const JDIMENSION image_row = first + i;
            const JDIMENSION row = s.components == 3 ? height - 1 - image_row : image_row;
            batch[i] = base + static_cast<size_t>(row) * stride;
        }
        if (jpeg_read_scanlines(&s.cinfo, batch, count) == 0 || s.errors.corrupt_data)
            break;
    }
    if (s.errors.corrupt_data || s.cinfo.output_scanline < height) {
        std::snprintf(s.errors.message, sizeof s.errors.message, "%s",
                      s.errors.warning[0] != 0 ? s.errors.warning : "the image data ends early");
        return false;
    }
    jpeg_finish_decompress(&s.cinfo);
    return true;
}

uint8_t from_cmyk(uint32_t colour, uint32_t black, bool inverted)
{
    if (!inverted) {
        colour = 255 - colour;
        black = 255 - black;
    }
    return static_cast<uint8_t>((colour * black + 127) / 255);
}

// Grey and CMYK rows (top row first) into an RGB picture, bottom row first.
bool convert_rows(jpeg_session& s, const std::string& file_name, picture_rgb& result)
{
    const int32_t width = static_cast<int32_t>(s.cinfo.output_width);
    const int32_t height = static_cast<int32_t>(s.cinfo.output_height);
    if (!result.resize(width, height)) {
        log_allocation_failure(file_name, static_cast<uint64_t>(width) * height * 3);
        return false;
    }
    if (s.components == 1)
        std::cout << "GRAY JPG" << std::endl;
    const size_t in_stride = static_cast<size_t>(width) * s.components;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = s.rows.data() + static_cast<size_t>(y) * in_stride;
        uint8_t* out = result.data() + static_cast<size_t>(height - 1 - y) * result.row_size();
        if (s.components == 1) {
            for (int32_t x = 0; x < width; ++x, out += 3)
                out[0] = out[1] = out[2] = in[x];
        } else {
            for (int32_t x = 0; x < width; ++x, in += 4, out += 3) {
                out[0] = from_cmyk(in[0], in[3], s.inverted_cmyk);
                out[1] = from_cmyk(in[1], in[3], s.inverted_cmyk);
                out[2] = from_cmyk(in[2], in[3], s.inverted_cmyk);
            }
        }
    }
    return true;
}

} // namespace jpeg_io_detail

bool load_jpeg(const std::string& file_name, picture_rgb& picture)
{
    jpeg_io_detail::jpeg_session s;
    s.file = system::system_tools::open_file(file_name, "rb");
    if (s.file == nullptr)
        return false;
    if (!jpeg_io_detail::decode_jpeg(s, file_name)) {
        if (!s.already_logged)
            log_error << log_module("picture") << "JPG error in file : " << file_name << " - " << s.errors.message
                      << ". The file is damaged, incomplete or not a JPEG image; export it again." << log_end();
        return false;
    }
    if (s.components == 3) {
        picture = std::move(s.direct);
        return true;
    }
    picture_rgb converted;
    if (!jpeg_io_detail::convert_rows(s, file_name, converted))
        return false;
    picture = std::move(converted);
    return true;
}

} // namespace vesk::picture
