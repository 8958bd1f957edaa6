#include "vesk/sg/volumetric_model.h"

#include "vesk/sg/primitive_xml_support.h"

#include <ostream>

namespace vesk::sg {

using namespace xml_support;

volumetric_model::volumetric_model(const std::string& name) : primitive(name)
{
    reset_transformation();
}

volumetric_model::~volumetric_model() = default;

// The volume is drawn by the scene renderer's volume pass, which owns the GL side of the work texture.
void volumetric_model::render(const render_parameters&) {}

std::istream& volumetric_model::load(std::istream& in)
{
    if (open_element(in, "<volumetric_model>").empty())
        return in;
    const std::string last = read_children(in, "</volumetric_model>", [&](const std::string& t) {
        if (t != "<vol_object>")
            return false;
        primitive::load(in);
        SG_EXPECT_CLOSE(in, "</vol_object>");
        return true;
    });
    SG_CHECK_CLOSE(last, "</volumetric_model>");
    return in;
}

std::ostream& volumetric_model::save(std::ostream& out, bool with_children) const
{
    out << "<volumetric_model>\n<vol_object>\n";
    primitive::save(out, with_children);
    out << "</vol_object>\n\n</volumetric_model>\n";
    return out;
}

} // namespace vesk::sg
