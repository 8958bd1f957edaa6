#include "vesk/sg/view_control_xml.h"

#include "vesk/core/assert.h"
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
    const std::streampos start = in.tellg();
    std::string token;
    if (next_token(in, token) && token == open)
        return true;
    in.clear();
    in.seekg(start);
    return false;
}

bool check_close(const std::string& token, const std::string& close, const char* file, int line)
{
    const std::string expression = "token == ::std::string( \"" + close + "\" )";
    return assert_check(token == close, expression.c_str(), file, line, nullptr);
}

bool expect_close(std::istream& in, const std::string& close, const char* file, int line)
{
    std::string token;
    next_token(in, token);
    return check_close(token, close, file, line);
}

std::string escape_line(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string unescape_line(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            const std::string_view rest(text.data() + i, text.size() - i);
            if (rest.starts_with("&#10;")) {
                out += '\n';
                i += 4;
                continue;
            }
            if (rest.starts_with("&#13;")) {
                out += '\r';
                i += 4;
                continue;
            }
        }
        out += text[i];
    }
    return string_utils::xml_unescape(out);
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
    return unescape_line(text);
}

} // namespace vesk::sg::view_xml
