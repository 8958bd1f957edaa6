#include "vesk/show/state_xml.h"

#include "vesk/core/assert.h"

#include <cmath>
#include <istream>
#include <ostream>

namespace vesk::show::state_xml {

bool peek_open(std::istream& in, const std::string& open)
{
    if (!in)
        return false;
    const std::istream::pos_type position = in.tellg();
    const std::ios_base::iostate state = in.rdstate();
    std::string token;
    in >> token;
    if (token == open)
        return true;
    in.clear();
    if (position != std::istream::pos_type(-1))
        in.seekg(position);
    in.clear(state);
    return false;
}

bool check_close(const std::string& token, const std::string& close, const char* source, bool short_form)
{
    if (token == close)
        return true;
    const std::string expression =
        short_form ? "token == \"" + close + "\"" : "token == ::std::string( \"" + close + "\" )";
    assert_check(false, expression.c_str(), source, __LINE__, nullptr);
    return false;
}

bool expect_close(std::istream& in, std::string& token, const std::string& close, const char* source, bool short_form)
{
    token.clear();
    in >> token;
    return check_close(token, close, source, short_form);
}

int32_t read_int(std::istream& in, int32_t fallback)
{
    int32_t value = 0;
    if (!(in >> value))
        return fallback;
    return value;
}

double read_double(std::istream& in, double fallback)
{
    double value = 0.0;
    if (!(in >> value))
        return fallback;
    return value;
}

bool read_bool(std::istream& in, bool fallback)
{
    int32_t value = 0;
    if (!(in >> value))
        return fallback;
    return value != 0;
}

void write_double(std::ostream& out, double value)
{
    out << (std::isfinite(value) ? value : 0.0);
}

bool read_line_text(std::istream& in, const std::string& close, std::string& value)
{
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        if (line == close) {
            value.clear();
            return true;
        }
        value = line;
        return false;
    }
    return false;
}

void write_line_text(std::ostream& out, const std::string& tag, const std::string& value)
{
    out << "\n<" << tag << ">\n" << value << "\n</" << tag << ">\n";
}

void read_member(std::istream& in, std::string& token, int32_t& member, const std::string& close, const char* source,
                 bool short_form)
{
    member = read_int(in, member);
    expect_close(in, token, close, source, short_form);
}

void read_member(std::istream& in, std::string& token, double& member, const std::string& close, const char* source,
                 bool short_form)
{
    member = read_double(in, member);
    expect_close(in, token, close, source, short_form);
}

void read_member(std::istream& in, std::string& token, bool& member, const std::string& close, const char* source,
                 bool short_form)
{
    member = read_bool(in, member);
    expect_close(in, token, close, source, short_form);
}

} // namespace vesk::show::state_xml
