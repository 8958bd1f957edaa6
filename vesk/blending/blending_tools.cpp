#include "vesk/blending/blending_tools.h"

#include "vesk/core/assert.h"
#include "vesk/core/string_utils.h"

#include <istream>
#include <ostream>

namespace vesk::blending {

std::string get_blending_type_name(int number)
{
    static const char* const names[] = {"original",          "orvane",
                                        "orvane v3",         "orvane v3.1",
                                        "orvane v3.2",       "orvane v3.3 (GPU)",
                                        "orvane v3.4 (GPU)", "Real-Time Blending",
                                        "Static Blending"};
    if (number < 0 || number >= static_cast<int>(std::size(names)))
        return {};
    return names[number];
}

std::ostream& blending_options::write_xml(std::ostream& out) const
{
    out << "<blending_options>\n";
    out << "<preset_mix_time> ";
    string_utils::write_double(out, preset_mix_time);
    out << " </preset_mix_time>\n";
    out << "<mask_width> " << mask_width << " </mask_width>\n";
    out << "<mask_height> " << mask_height << " </mask_height>\n";
    out << " <blending_blur> ";
    string_utils::write_double(out, blending_blur);
    out << " </blending_blur>\n";
    out << " <blending_zone_size> ";
    string_utils::write_double(out, blending_zone_size);
    out << " </blending_zone_size>\n";
    out << " <enable_blending> " << (enable_blending ? 1 : 0) << " </enable_blending>\n";
    out << "<blending_type> " << blending_type << " </blending_type>\n";
    out << "<show_blending_debug> " << (show_blending_debug ? 1 : 0) << " </show_blending_debug>\n";
    out << "</blending_options>\n";
    return out;
}

// clang-format off
#define OPTIONS_CHECK_CLOSE(tag) \
    in >> token;                 \
    VESK_ASSERT(token == ::std::string( tag ))
// clang-format on

std::istream& blending_options::read_xml(std::istream& in)
{
    const std::streampos start = in.tellg();
    std::string token;
    if (!(in >> token) || token != "<blending_options>") {
        in.clear();
        in.seekg(start);
        return in;
    }
    const auto read_bool = [&](bool& field) {
        long long number = 0;
        if (in >> number)
            field = number != 0;
    };
    while (in >> token && token != "</blending_options>") {
        if (token == "<preset_mix_time>") {
            in >> preset_mix_time;
            OPTIONS_CHECK_CLOSE("</preset_mix_time>");
        } else if (token == "<blending_blur>") {
            in >> blending_blur;
            OPTIONS_CHECK_CLOSE("</blending_blur>");
        } else if (token == "<blending_zone_size>") {
            in >> blending_zone_size;
            OPTIONS_CHECK_CLOSE("</blending_zone_size>");
        } else if (token == "<mask_width>") {
            in >> mask_width;
            OPTIONS_CHECK_CLOSE("</mask_width>");
        } else if (token == "<mask_height>") {
            in >> mask_height;
            OPTIONS_CHECK_CLOSE("</mask_height>");
        } else if (token == "<blending_type>") {
            in >> blending_type;
            OPTIONS_CHECK_CLOSE("</blending_type>");
        } else if (token == "<enable_blending>") {
            read_bool(enable_blending);
            OPTIONS_CHECK_CLOSE("</enable_blending>");
        } else if (token == "<show_blending_debug>") {
            read_bool(show_blending_debug);
            OPTIONS_CHECK_CLOSE("</show_blending_debug>");
        }
    }
    // clang-format off
    VESK_ASSERT(token == ::std::string( "</blending_options>" ));
    // clang-format on
    return in;
}

#undef OPTIONS_CHECK_CLOSE

} // namespace vesk::blending
