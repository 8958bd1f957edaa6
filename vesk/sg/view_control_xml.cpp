#include "vesk/sg/view_control_xml.h"

#include "vesk/core/string_utils.h"

#include <istream>

namespace vesk::sg::view_xml {

bool next_token(std::istream& in, std::string& token)
{
    token.clear();
    return static_cast<bool>(in >> token);
}

bool open_element(std::istream& in, const std::string& open)
{
    return !xml_support::open_element(in, open.c_str()).empty();
}

void write_line_double(std::ostream& out, const char* name, double value)
{
    out << '<' << name << ">\n";
    string_utils::write_double(out, value);
    out << "\n</" << name << ">\n";
}

std::string read_name(std::istream& in, const char* file, int line)
{
    std::string text;
    while (std::getline(in, text)) {
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        if (!text.empty())
            break;
    }
    if (text == "</name>")
        return "no name";
    expect_close(in, "</name>", file, line);
    return string_utils::xml_unescape_line(text);
}

} // namespace vesk::sg::view_xml
