#include "vesk/media/media_xml.h"

#include "vesk/core/log_stream.h"
#include "vesk/core/string_utils.h"

#include <cmath>

namespace vesk::media::media_xml {

std::string element(std::string_view tag, std::string_view value)
{
    std::string text;
    text.reserve(tag.size() * 2 + value.size() + 8);
    text += '<';
    text += tag;
    text += ">\n";
    text += value;
    text += "\n</";
    text += tag;
    text += ">\n";
    return text;
}

std::string text_element(std::string_view tag, std::string_view text)
{
    return element(tag, string_utils::xml_escape(text));
}

std::string to_xml(std::string_view tag, const math::quad& value)
{
    // Coordinates in the shortest text that reads back exactly (a non-finite one as 0), so a save and
    // reload keeps the splitting region to the last bit.
    std::string text = "<";
    text += tag;
    text += ">\n";
    text += std::to_string(value.vertices().size());
    text += ' ';
    for (const auto& corner : value.vertices())
        for (int i = 0; i < 2; ++i) {
            string_utils::append_double(text, corner[i]);
            text += ' ';
        }
    text += "\n\n</";
    text += tag;
    text += ">\n";
    return text;
}

bool read_token(std::istream& in, std::string& token)
{
    token.clear();
    return static_cast<bool>(in >> token);
}

bool probe_open_tag(std::istream& in, std::initializer_list<std::string_view> tags, std::string& token)
{
    if (!in)
        return false;
    const std::istream::pos_type start = in.tellg();
    if (read_token(in, token))
        for (std::string_view tag : tags)
            if (token == tag)
                return true;
    in.clear();
    if (start == std::istream::pos_type(-1) || !in.seekg(start))
        in.setstate(std::ios_base::failbit);
    return false;
}

bool read_flag(std::istream& in, bool& out)
{
    int value = 0;
    if (!read_number(in, value))
        return false;
    out = value > 0;
    return true;
}

bool read_close_tag(std::istream& in, std::string_view tag, std::string& token)
{
    if (!read_token(in, token))
        return false;
    return token.size() == tag.size() + 3 && token.compare(0, 2, "</") == 0 && token.compare(2, tag.size(), tag) == 0 &&
           token.back() == '>';
}

bool read_text_block(std::istream& in, std::string_view close_tag, std::string& out)
{
    if (!in)
        return false;
    std::string text;
    if (!string_utils::read_text_block(in, close_tag, text))
        return false;
    out = std::move(text);
    return true;
}

std::string excerpt(std::string_view token)
{
    constexpr size_t limit = 60;
    if (token.size() <= limit)
        return std::string(token);
    return std::string(token.substr(0, limit)) + "...";
}

bool refuse(std::istream& in, std::string_view what, std::string_view problem)
{
    log_error << log_module("media") << "Cannot read " << what << ": " << problem
              << ". The previous values are kept; the text is damaged: restore the project file from a backup "
                 "or set the values again."
              << log_end();
    fail(in);
    return false;
}

void fail(std::istream& in)
{
    in.setstate(std::ios_base::failbit);
}

} // namespace vesk::media::media_xml
