#include "vesk/blending/blending_parameters_data.h"

#include "vesk/core/assert.h"
#include "vesk/core/string_utils.h"

#include <istream>
#include <ostream>
#include <string>

namespace vesk::blending {

namespace {

void put(std::ostream& out, double value)
{
    string_utils::write_double(out, value);
}

} // namespace

std::ostream& blending_parameters_data::write_xml(std::ostream& out) const
{
    out << "<blending_parameters_data>\n";
    out << "<brightness> ";
    put(out, brightness);
    out << " </brightness> <contrast> ";
    put(out, contrast);
    out << " </contrast> <proj_gamma_new> ";
    put(out, proj_gamma_new);
    out << "</proj_gamma_new>\n<alpha_brightness> ";
    put(out, alpha_brightness);
    out << " </alpha_brightness> <alpha_contrast> ";
    put(out, alpha_contrast);
    out << " </alpha_contrast> <alpha_gamma_new> ";
    put(out, alpha_gamma_new);
    out << " </alpha_gamma_new> <alpha_blend_1> ";
    put(out, alpha_blend_1);
    out << " </alpha_blend_1> ";
    out << " <black_level> ";
    put(out, black_level);
    out << " </black_level> ";
    out << " <alpha_offset_x> ";
    put(out, alpha_offset_x);
    out << " </alpha_offset_x> ";
    out << " <alpha_offset_y> ";
    put(out, alpha_offset_y);
    out << " </alpha_offset_y> ";
    out << " <black_level_gamma> ";
    put(out, black_level_gamma);
    out << " </black_level_gamma> ";
    out << "</blending_parameters_data>\n";
    return out;
}

// The closing-tag checks keep the expression text their reports have always carried.
// clang-format off
#define BLENDING_CHECK_CLOSE(tag) \
    in >> token;                  \
    VESK_ASSERT(token == ::std::string( tag ))
// clang-format on

std::istream& blending_parameters_data::read_xml(std::istream& in)
{
    const std::streampos start = in.tellg();
    std::string token;
    if (!(in >> token) || token != "<blending_parameters_data>") {
        in.clear();
        in.seekg(start);
        return in;
    }
    const auto read_field = [&](double& field) { in >> field; };
    while (in >> token && token != "</blending_parameters_data>") {
        double value = 0.0;
        if (token == "<brightness>") {
            read_field(brightness);
            BLENDING_CHECK_CLOSE("</brightness>");
        } else if (token == "<contrast>") {
            read_field(contrast);
            BLENDING_CHECK_CLOSE("</contrast>");
        } else if (token == "<proj_gamma_new>") {
            read_field(proj_gamma_new);
            BLENDING_CHECK_CLOSE("</proj_gamma_new>");
        } else if (token == "<alpha_brightness>") {
            read_field(alpha_brightness);
            BLENDING_CHECK_CLOSE("</alpha_brightness>");
        } else if (token == "<alpha_contrast>") {
            read_field(alpha_contrast);
            BLENDING_CHECK_CLOSE("</alpha_contrast>");
        } else if (token == "<alpha_gamma_new>") {
            read_field(alpha_gamma_new);
            BLENDING_CHECK_CLOSE("</alpha_gamma_new>");
        } else if (token == "<alpha_blend_1>") {
            read_field(alpha_blend_1);
            BLENDING_CHECK_CLOSE("</alpha_blend_1>");
        } else if (token == "<black_level>") {
            read_field(black_level);
            BLENDING_CHECK_CLOSE("</black_level>");
        } else if (token == "<black_level_gamma>") {
            read_field(black_level_gamma);
            BLENDING_CHECK_CLOSE("</black_level_gamma>");
        } else if (token == "<alpha_offset_x>") {
            read_field(alpha_offset_x);
            BLENDING_CHECK_CLOSE("</alpha_offset_x>");
        } else if (token == "<alpha_offset_y>") {
            read_field(alpha_offset_y);
            BLENDING_CHECK_CLOSE("</alpha_offset_y>");
        } else if (token == "<proj_gamma>") {
            // Older files stored the reciprocal.
            if (in >> value && value > 0.0)
                proj_gamma_new = 1.0 / value;
            BLENDING_CHECK_CLOSE("</proj_gamma>");
        } else if (token == "<alpha_gamma>" || token == "<gamma>") {
            if (in >> value && value > 0.0)
                alpha_gamma_new = 1.0 / value;
            in >> token;
            // clang-format off
            VESK_ASSERT(token == ::std::string( "</alpha_gamma>" ) || token == ::std::string( "</gamma>" ));
            // clang-format on
        }
    }
    // clang-format off
    VESK_ASSERT(token == ::std::string( "</blending_parameters_data>" ));
    // clang-format on
    return in;
}

#undef BLENDING_CHECK_CLOSE

} // namespace vesk::blending
