#include "vesk/sg/primitive_xml_support.h"

#include "vesk/core/log_stream.h"
#include "vesk/core/string_utils.h"
#include "vesk/core/xml_utils.h"

#include <ostream>

namespace vesk::sg::xml_support {

std::string open_element(std::istream& in, const char* tag, const char* alternative)
{
    const std::istream::pos_type start = in.tellg();
    std::string token;
    if (in >> token && (token == tag || (alternative != nullptr && token == alternative)))
        return token;
    in.clear();
    in.seekg(start);
    return std::string();
}

bool check_close(const std::string& token, const std::string& close, const char* file, int line)
{
    if (token == close)
        return true;
    const std::string expression = "token == ::std::string( \"" + close + "\" )";
    return assert_check(false, expression.c_str(), file, line, nullptr);
}

bool expect_close(std::istream& in, const std::string& close, const char* file, int line)
{
    std::string token;
    in >> token;
    return check_close(token, close, file, line);
}

std::string read_children(std::istream& in, const std::string& close,
                          const std::function<bool(const std::string&)>& handle, const std::string& alternative)
{
    std::string token;
    while (in >> token) {
        if (token == close || (!alternative.empty() && token == alternative))
            break;
        handle(token);
    }
    return token;
}

void recover_value(std::istream& in, const std::string& tag)
{
    const std::string close = "</" + tag.substr(1);
    log_warning << log_module("scene_graph") << "A damaged value of " << tag
                << " in the scene's primitives was skipped; the field keeps its previous value. Check the project "
                   "file or save the scene again to replace it."
                << log_end();
    if (in.bad())
        return;
    in.clear();
    std::string token;
    while (in >> token && token != close) {
    }
}

void read_vector(std::istream& in, const std::string& tag, vector3& value, const char* file, int line)
{
    vector3 read{};
    if (read_vector3(in, read)) {
        value = read;
        expect_close(in, "</" + tag.substr(1), file, line);
    } else {
        recover_value(in, tag);
    }
}

void read_vector(std::istream& in, const std::string& tag, vector2& value, const char* file, int line)
{
    vector2 read{};
    if (read_vector2d(in, read)) {
        value = read;
        expect_close(in, "</" + tag.substr(1), file, line);
    } else {
        recover_value(in, tag);
    }
}

void read_matrix(std::istream& in, const std::string& tag, matrix3x4& value, const char* file, int line)
{
    double values[16];
    for (double& v : values)
        in >> v;
    if (!in) {
        recover_value(in, tag);
        return;
    }
    for (int i = 0; i < 12; ++i)
        value[i] = values[i];
    expect_close(in, "</" + tag.substr(1), file, line);
}

void read_text(std::istream& in, const std::string& tag, std::string& value, const char* file, int line)
{
    const std::string close = "</" + tag.substr(1);
    std::string text;
    while (std::getline(in, text)) {
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        if (!text.empty())
            break;
    }
    if (!in) {
        recover_value(in, tag);
        return;
    }
    if (string_utils::trim(text) == close) {
        value.clear();
        return;
    }
    // A hand-written value on the tag's own line ("<label> name </label>") ends with its closing tag.
    if (text.size() > close.size() && text.compare(text.size() - close.size(), close.size(), close) == 0) {
        value = string_utils::xml_unescape_line(string_utils::trim(text.substr(0, text.size() - close.size())));
        return;
    }
    value = string_utils::xml_unescape_line(text);
    expect_close(in, close, file, line);
}

namespace {
void open_line(std::ostream& out, const char* tag)
{
    out << '<' << tag << ">\n";
}
void close_line(std::ostream& out, const char* tag)
{
    out << "\n</" << tag << ">\n";
}
} // namespace

void write_line(std::ostream& out, const char* tag, double value)
{
    open_line(out, tag);
    string_utils::write_double(out, value);
    close_line(out, tag);
}

void write_line(std::ostream& out, const char* tag, int32_t value)
{
    open_line(out, tag);
    out << value;
    close_line(out, tag);
}

void write_line(std::ostream& out, const char* tag, uint32_t value)
{
    open_line(out, tag);
    out << value;
    close_line(out, tag);
}

void write_line(std::ostream& out, const char* tag, bool value)
{
    open_line(out, tag);
    out << (value ? 1 : 0);
    close_line(out, tag);
}

void write_line(std::ostream& out, const char* tag, const vector2& value)
{
    open_line(out, tag);
    write_vector2d(out, value);
    close_line(out, tag);
}

void write_line(std::ostream& out, const char* tag, const vector3& value)
{
    open_line(out, tag);
    out << value;
    close_line(out, tag);
}

void write_line(std::ostream& out, const char* tag, const matrix3x4& value)
{
    open_line(out, tag);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (c > 0)
                out << ' ';
            if (r < 3)
                string_utils::write_double(out, value(r, c));
            else
                out << (c == 3 ? 1 : 0);
        }
        if (r < 3)
            out << '\n';
    }
    close_line(out, tag);
}

void write_text(std::ostream& out, const char* tag, const std::string& value)
{
    open_line(out, tag);
    out << string_utils::xml_escape_line(value);
    close_line(out, tag);
}

void write_blank(std::ostream& out, const char* tag, double value)
{
    out << '<' << tag << "> ";
    string_utils::write_double(out, value);
    out << " </" << tag << ">\n";
}

void write_blank(std::ostream& out, const char* tag, int32_t value)
{
    out << '<' << tag << "> " << value << " </" << tag << ">\n";
}

} // namespace vesk::sg::xml_support
