#include "vesk/core/auto_parameter/auto_parameter_io.h"

#include "vesk/core/assert.h"
#include "vesk/core/string_utils.h"

#include <charconv>
#include <istream>
#include <ostream>

namespace vesk::parameter_io {

std::string escape(const std::string& text)
{
    return string_utils::xml_escape(text);
}

std::string unescape(const std::string& text)
{
    return string_utils::xml_unescape(text);
}

std::string number(float value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

namespace {

bool expect_close(std::istream& in, const char* name)
{
    std::string token;
    in >> token;
    const std::string closing_tag = std::string("</") + name + ">";
    return VESK_ASSERT(token == closing_tag);
}

} // namespace

std::istream& read_block(std::istream& in, const std::string& name, const item_reader& read_item)
{
    const std::string open = "<" + name + ">";
    const std::string close = "</" + name + ">";
    const auto start = in.tellg();
    std::string token;
    if (!(in >> token) || token != open) {
        in.clear();
        in.seekg(start);
        return in;
    }
    while (in.good() && token != close) {
        if (!(in >> token))
            break;
        if (token != close)
            read_item(token, in);
    }
    VESK_ASSERT(token == close);
    return in;
}

bool read_item(std::istream& in, const char* name, int32_t& value)
{
    in >> value;
    return expect_close(in, name);
}

bool read_item(std::istream& in, const char* name, float& value)
{
    in >> value;
    return expect_close(in, name);
}

bool read_item(std::istream& in, const char* name, bool& value)
{
    in >> value;
    return expect_close(in, name);
}

bool read_items(std::istream& in, const char* name, float* values, int count)
{
    for (int i = 0; i < count; ++i)
        in >> values[i];
    return expect_close(in, name);
}

bool read_line_item(std::istream& in, const char* name, std::string& text)
{
    const std::string close = std::string("</") + name + ">";
    std::string line;
    while (std::getline(in, line) && line.empty()) {
    }
    if (line == close || (!in && line.empty())) {
        text.clear();
        return VESK_ASSERT(line == close);
    }
    text = unescape(line);
    return expect_close(in, name);
}

bool read_text_item(std::istream& in, const char* name, std::string& text)
{
    text = string_utils::read_text_until_tag(in, std::string("</") + name + ">");
    return static_cast<bool>(in);
}

} // namespace vesk::parameter_io
