#include "vesk/media/media_version.h"

#include <climits>

namespace vesk::media {

namespace media_version_detail {

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Position just after the marker, npos when there is none or when it is not a version marker.
size_t digits_start(const std::string& name)
{
    const size_t marker = name.rfind("_v");
    if (marker == std::string::npos)
        return std::string::npos;
    const size_t after = marker + 2;
    if (after == name.size() || is_digit(name[after]))
        return after;
    return std::string::npos;
}

} // namespace media_version_detail

int get_version_number(const std::string& name)
{
    const size_t start = media_version_detail::digits_start(name);
    if (start == std::string::npos)
        return -1;
    long long value = 0;
    for (size_t i = start; i < name.size() && media_version_detail::is_digit(name[i]); ++i) {
        value = value * 10 + (name[i] - '0');
        if (value > INT_MAX)
            return -1;
    }
    return static_cast<int>(value);
}

std::string strip_version_suffix(const std::string& name)
{
    const size_t start = media_version_detail::digits_start(name);
    if (start == std::string::npos)
        return name;
    return name.substr(0, start - 2);
}

std::string replace_version_number(const std::string& name, int number)
{
    const size_t start = media_version_detail::digits_start(name);
    if (start == std::string::npos)
        return name;
    size_t end = start;
    while (end < name.size() && media_version_detail::is_digit(name[end]))
        ++end;
    return name.substr(0, start) + std::to_string(number) + name.substr(end);
}

} // namespace vesk::media
