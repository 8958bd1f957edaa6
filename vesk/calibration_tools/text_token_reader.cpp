#include "vesk/calibration_tools/text_token_reader.h"

#include <cctype>
#include <charconv>
#include <istream>
#include <limits>

namespace vesk::calibration_tools {

text_token_reader::text_token_reader(std::istream& in) : in_(in) {}

bool text_token_reader::next(std::string& token)
{
    token.clear();
    too_long_ = false;
    std::streambuf* buffer = in_.rdbuf();
    if (buffer == nullptr || in_.fail()) {
        in_.setstate(std::ios::failbit);
        return false;
    }
    using traits = std::char_traits<char>;
    int c = buffer->sgetc();
    while (c != traits::eof() && std::isspace(static_cast<unsigned char>(c)) != 0)
        c = buffer->snextc();
    if (c == traits::eof()) {
        in_.setstate(std::ios::eofbit | std::ios::failbit);
        return false;
    }
    const bool is_tag = c == '<';
    while (c != traits::eof()) {
        if (std::isspace(static_cast<unsigned char>(c)) != 0)
            break;
        if (!is_tag && c == '<')
            break;
        if (token.size() < max_token_length)
            token.push_back(static_cast<char>(c));
        else
            too_long_ = true;
        c = buffer->snextc();
        if (is_tag && static_cast<char>(c) == '>' && c != traits::eof()) {
            if (token.size() < max_token_length)
                token.push_back('>');
            else
                too_long_ = true;
            c = buffer->snextc();
            break;
        }
    }
    if (c == traits::eof())
        in_.setstate(std::ios::eofbit);
    return true;
}

int64_t text_token_reader::remaining_bytes() const
{
    std::streambuf* buffer = in_.rdbuf();
    if (buffer == nullptr)
        return -1;
    const std::streampos here = buffer->pubseekoff(0, std::ios::cur, std::ios::in);
    if (here == std::streampos(-1))
        return -1;
    const std::streampos end = buffer->pubseekoff(0, std::ios::end, std::ios::in);
    buffer->pubseekpos(here, std::ios::in);
    if (end == std::streampos(-1))
        return -1;
    return static_cast<int64_t>(end - here);
}

namespace text_token_reader_detail {

template <class T>
bool parse_integer(const std::string& token, T& value)
{
    const char* first = token.data();
    const char* last = first + token.size();
    if (first != last && *first == '+')
        ++first;
    T parsed{};
    const auto result = std::from_chars(first, last, parsed);
    if (first == last || result.ec != std::errc() || result.ptr != last)
        return false;
    value = parsed;
    return true;
}

} // namespace text_token_reader_detail

bool parse_double(const std::string& token, double& value)
{
    const char* first = token.data();
    const char* last = first + token.size();
    if (first != last && *first == '+')
        ++first;
    double parsed = 0.0;
    const auto result = std::from_chars(first, last, parsed);
    // Like stream extraction, a number beyond the range of a double is refused.
    if (first == last || result.ec != std::errc() || result.ptr != last)
        return false;
    value = parsed;
    return true;
}

bool parse_int32(const std::string& token, int32_t& value)
{
    return text_token_reader_detail::parse_integer(token, value);
}

bool parse_uint32(const std::string& token, uint32_t& value)
{
    return !token.empty() && token[0] != '-' && text_token_reader_detail::parse_integer(token, value);
}

bool parse_uint64(const std::string& token, uint64_t& value)
{
    return !token.empty() && token[0] != '-' && text_token_reader_detail::parse_integer(token, value);
}

bool parse_bool(const std::string& token, bool& value)
{
    if (token == "0" || token == "1") {
        value = token == "1";
        return true;
    }
    return false;
}

} // namespace vesk::calibration_tools
