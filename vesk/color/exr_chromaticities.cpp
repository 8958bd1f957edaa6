#include "vesk/color/exr_chromaticities.h"

#include <OpenEXR/ImfChromaticities.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfStandardAttributes.h>

#include <system_error>

namespace vesk::color {

bool load_exr(const std::filesystem::path& path, picture::picture_rgba_half& picture, chromaticities& chromaticities)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return false;

    // Pixels and header from one open: the picture library's reader bounds the data window, catches what OpenEXR
    // throws on a damaged file and logs it with the file's name, and puts the last row first.
    picture::picture_rgba_half pixels;
    Imf::Header header;
    if (!picture::load_exr(path.string(), pixels, &header))
        return false;

    color::chromaticities read = chromaticities::from_primaries(primaries::rec_709);
    if (Imf::hasChromaticities(header)) {
        const Imf::Chromaticities& c = Imf::chromaticities(header);
        read = color::chromaticities({{c.red.x, c.red.y}}, {{c.green.x, c.green.y}}, {{c.blue.x, c.blue.y}},
                                     {{c.white.x, c.white.y}});
    }
    picture = std::move(pixels);
    chromaticities = std::move(read);
    return true;
}

} // namespace vesk::color
