#include "vesk/picture/exr_io.h"

#include "vesk/core/log_stream.h"
#include "vesk/picture/picture_limits.h"

#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfRgbaFile.h>

#include <cstdint>
#include <exception>
#include <mutex>
#include <string>

namespace vesk::picture {

namespace exr_io_detail {

static_assert(sizeof(Imf::Rgba) == 4 * sizeof(Imath::half), "an Rgba is four packed halves");

// OpenEXR reads the line-offset table while it opens a file, sized by the header's data window: its own
// limit refuses absurd windows before that allocation. Process-wide, set once.
void limit_exr_sizes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Imf::Header::setMaxImageSize(static_cast<int>(max_picture_side), static_cast<int>(max_picture_side));
        Imf::Header::setMaxTileSize(static_cast<int>(max_picture_side), static_cast<int>(max_picture_side));
    });
}

void log_exr_error(const std::string& file_name, std::string what)
{
    while (!what.empty() && (what.back() == '.' || what.back() == ' ' || what.back() == '\n'))
        what.pop_back();
    log_error << log_module("picture") << "EXR error in file : " << file_name << " - " << what
              << ". The file is damaged, incomplete or not an OpenEXR image; export it again." << log_end();
}

} // namespace exr_io_detail

bool load_exr(const std::string& file_name, picture_rgba_half& picture, Imf::Header* header)
{
    exr_io_detail::limit_exr_sizes();
    try {
        Imf::RgbaInputFile file(file_name.c_str());
        const Imath::Box2i window = file.dataWindow();
        const int64_t width = static_cast<int64_t>(window.max.x) - window.min.x + 1;
        const int64_t height = static_cast<int64_t>(window.max.y) - window.min.y + 1;
        if (!picture_size_allowed("EXR", file_name, width, height))
            return false;
        picture_rgba_half result;
        if (!result.resize(static_cast<int32_t>(width), static_cast<int32_t>(height))) {
            log_error << log_module("picture") << "EXR ERROR - " << file_name << " - not enough memory to allocate : "
                      << static_cast<unsigned long long>((static_cast<uint64_t>(width) * height * 8) >> 20) << "MB"
                      << log_end();
            return false;
        }
        // OpenEXR addresses pixels by their data-window coordinates: hand it the address that pixel
        // (0, 0) would have. Computed on integers, since that address may lie far outside the buffer.
        const uintptr_t origin =
            reinterpret_cast<uintptr_t>(result.data()) -
            (static_cast<uintptr_t>(static_cast<intptr_t>(window.min.y) * width + window.min.x)) * sizeof(Imf::Rgba);
        file.setFrameBuffer(reinterpret_cast<Imf::Rgba*>(origin), 1, static_cast<size_t>(width));
        file.readPixels(window.min.y, window.max.y);
        result.flip_vertical();
        if (header != nullptr)
            *header = file.header();
        picture = std::move(result);
        return true;
    } catch (const std::exception& error) {
        exr_io_detail::log_exr_error(file_name, error.what());
    } catch (...) {
        exr_io_detail::log_exr_error(file_name, "unknown error");
    }
    return false;
}

} // namespace vesk::picture
