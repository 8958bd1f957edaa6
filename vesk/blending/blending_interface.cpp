#include "vesk/blending/blending_interface.h"

#include "vesk/core/assert.h"

#include <istream>
#include <ostream>
#include <string>

namespace vesk::blending {

mask_blending::mask_blending() = default;

mask_blending::~mask_blending()
{
    reset_masks();
}

void mask_blending::reset_masks()
{
    first_mask_value = 0;
    display_masks.clear();
}

blending_interface::~blending_interface()
{
    options.blending_types.clear();
}

std::ostream& blending_interface::write_xml(std::ostream& out) const
{
    out << "<bi>\n";
    out << "<bo>\n";
    options.write_xml(out);
    out << "</bo>\n";
    out << "\n</bi>\n";
    return out;
}

std::istream& blending_interface::read_xml(std::istream& in)
{
    const std::streampos start = in.tellg();
    std::string token;
    if (!(in >> token) || token != "<bi>") {
        in.clear();
        in.seekg(start);
        return in;
    }
    // The cache is rebuilt by the next mask-blending preparation.
    gpu_cache.clear();
    while (in >> token && token != "</bi>") {
        if (token == "<bo>") {
            // The options reader looks for its own opening tag.
            options.read_xml(in);
            in >> token;
            // clang-format off
            VESK_ASSERT(token == ::std::string( "</bo>" ));
            // clang-format on
        }
    }
    // clang-format off
    VESK_ASSERT(token == ::std::string( "</bi>" ));
    // clang-format on
    return in;
}

} // namespace vesk::blending
