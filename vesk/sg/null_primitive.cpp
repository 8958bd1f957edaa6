#include "vesk/sg/null_primitive.h"

#include "vesk/sg/primitive_xml_support.h"

#include <ostream>

namespace vesk::sg {

using namespace xml_support;

null_primitive::null_primitive(const std::string& name) : primitive(name) {}

null_primitive::~null_primitive() = default;

std::istream& null_primitive::load(std::istream& in)
{
    if (open_element(in, "<null_primitive>").empty())
        return in;
    const std::string last = read_children(in, "</null_primitive>", [&](const std::string& t) {
        if (t == "<base>") {
            primitive::load(in);
            SG_EXPECT_CLOSE(in, "</base>");
        } else if (t == "<lt_id>") {
            SG_READ_VALUE(in, t, lt_id_);
        } else {
            return false;
        }
        return true;
    });
    SG_CHECK_CLOSE(last, "</null_primitive>");
    return in;
}

std::ostream& null_primitive::save(std::ostream& out, bool with_children) const
{
    out << "<null_primitive>\n<base>\n";
    primitive::save(out, with_children);
    out << "</base>\n";
    write_line(out, "lt_id", lt_id_);
    out << "\n</null_primitive>\n";
    return out;
}

} // namespace vesk::sg
