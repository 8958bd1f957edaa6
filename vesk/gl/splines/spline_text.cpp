#include "vesk/gl/splines/spline_text.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <istream>
#include <limits>

namespace vesk::gl::splines::spline_text {

bool read_token(std::istream& in, std::string& token)
{
    token.clear();
    std::streambuf* buffer = in.rdbuf();
    if (!in.good() || buffer == nullptr) {
        in.setstate(std::ios_base::failbit);
        return false;
    }
    using traits = std::char_traits<char>;
    int c = buffer->sgetc();
    while (!traits::eq_int_type(c, traits::eof()) && std::isspace(static_cast<unsigned char>(c)))
        c = buffer->snextc();
    while (!traits::eq_int_type(c, traits::eof()) && !std::isspace(static_cast<unsigned char>(c))) {
        if (token.size() >= max_token_length) {
            in.setstate(std::ios_base::failbit);
            return false;
        }
        token += traits::to_char_type(c);
        c = buffer->snextc();
    }
    if (traits::eq_int_type(c, traits::eof()))
        in.setstate(std::ios_base::eofbit);
    if (token.empty()) {
        in.setstate(std::ios_base::failbit);
        return false;
    }
    return true;
}

bool to_double(const std::string& token, double& value)
{
    if (token.empty())
        return false;
    const char* begin = token.c_str();
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(begin, &end);
    if (end != begin + token.size() || errno == ERANGE || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

bool to_int(const std::string& token, int& value)
{
    if (token.empty())
        return false;
    const char* begin = token.c_str();
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(begin, &end, 10);
    if (end != begin + token.size() || errno == ERANGE || parsed < std::numeric_limits<int>::min() ||
        parsed > std::numeric_limits<int>::max())
        return false;
    value = static_cast<int>(parsed);
    return true;
}

bool read_double(std::istream& in, double& value)
{
    std::string token;
    if (!read_token(in, token))
        return false;
    if (!to_double(token, value)) {
        in.setstate(std::ios_base::failbit);
        return false;
    }
    return true;
}

bool read_int(std::istream& in, int& value)
{
    std::string token;
    if (!read_token(in, token))
        return false;
    if (!to_int(token, value)) {
        in.setstate(std::ios_base::failbit);
        return false;
    }
    return true;
}

} // namespace vesk::gl::splines::spline_text
