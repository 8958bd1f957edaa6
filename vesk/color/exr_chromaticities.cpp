#include "vesk/color/exr_chromaticities.h"

#include "vesk/core/log_stream.h"

#include <OpenEXR/ImfChromaticities.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfRgbaFile.h>
#include <OpenEXR/ImfStandardAttributes.h>

#include <exception>
#include <system_error>

namespace vesk::color {

bool load_exr(const std::filesystem::path& path, picture::picture_rgba_half& picture, chromaticities& chromaticities)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return false;

    // The pixels: the picture library's reader bounds the data window, catches what OpenEXR throws on
    // a damaged file and logs it with the file's name, and puts the last row first.
    picture::picture_rgba_half pixels;
    if (!picture::load_exr(path.string(), pixels))
        return false;

    color::chromaticities read = chromaticities::from_primaries(primaries::rec_709);
    try {
        const Imf::RgbaInputFile file(path.string().c_str());
        if (Imf::hasChromaticities(file.header())) {
            const Imf::Chromaticities& c = Imf::chromaticities(file.header());
            read = color::chromaticities({{c.red.x, c.red.y}}, {{c.green.x, c.green.y}}, {{c.blue.x, c.blue.y}},
                                         {{c.white.x, c.white.y}});
        }
    } catch (const std::exception& failure) {
        log_error << log_module("color") << "Cannot read the chromaticities of the EXR file " << path.string() << ": "
                  << failure.what() << ". Export the file again." << log_end();
        return false;
    }
    picture = std::move(pixels);
    chromaticities = std::move(read);
    return true;
}

} // namespace vesk::color
