#include "vesk/media/property.h"

#include "vesk/core/string_utils.h"

#include <cmath>
#include <sstream>

namespace vesk::media {

namespace property_text {

// One formatted extraction that must take the whole text (leading and trailing white space allowed).
template <class T>
bool parse_whole(const std::string& text, T& out)
{
    std::istringstream in(text);
    T value{};
    if (!(in >> value))
        return false;
    in >> std::ws;
    if (!in.eof())
        return false;
    out = value;
    return true;
}

} // namespace property_text

// --- Text forms ------------------------------------------------------------------------------------------

namespace property_text {

std::string to_text(uint32_t value)
{
    return std::to_string(value);
}
void from_text(const std::string& text, uint32_t& value)
{
    // Through a 64-bit value so that "-1" or 2^32 is refused rather than wrapped.
    int64_t number = 0;
    value =
        parse_whole(text, number) && number >= 0 && number <= int64_t{UINT32_MAX} ? static_cast<uint32_t>(number) : 0u;
}

std::string to_text(uint64_t value)
{
    return std::to_string(value);
}
void from_text(const std::string& text, uint64_t& value)
{
    uint64_t number = 0;
    value = text.find('-') == std::string::npos && parse_whole(text, number) ? number : 0u;
}

std::string to_text(double value)
{
    return string_utils::format_double(value);
}
void from_text(const std::string& text, double& value)
{
    double number = 0.0;
    value = parse_whole(text, number) && std::isfinite(number) ? number : 0.0;
}

std::string to_text(bool value)
{
    return value ? "1" : "0";
}
void from_text(const std::string& text, bool& value)
{
    int number = 0;
    value = parse_whole(text, number) && number == 1;
}

std::string to_text(const std::string& value)
{
    return value;
}
void from_text(const std::string& text, std::string& value)
{
    value = text;
}

std::string to_text(const math::vector<2, int>& value)
{
    return std::to_string(value.x()) + " " + std::to_string(value.y());
}
void from_text(const std::string& text, math::vector<2, int>& value)
{
    std::istringstream in(text);
    math::vector<2, int> read{};
    if (in >> read.x() >> read.y()) {
        in >> std::ws;
        if (in.eof()) {
            value = read;
            return;
        }
    }
    value = {};
}

std::string to_text(const timing::date_time& value)
{
    std::ostringstream out;
    timing::write_date_time(out, value);
    return out.str();
}
void from_text(const std::string& text, timing::date_time& value)
{
    std::istringstream in(text);
    timing::date_time read;
    timing::read_date_time(in, read);
    if (in) {
        in >> std::ws;
        if (in.eof()) {
            value = read;
            return;
        }
    }
    value = timing::date_time();
}

std::string to_text(const timing::time& value)
{
    std::ostringstream out;
    timing::write_time(out, value);
    return out.str();
}
void from_text(const std::string& text, timing::time& value)
{
    std::istringstream in(text);
    timing::time read;
    // An empty text or one without a <time> element reads as zero time, like any other unparsable value.
    if (!timing::read_time(in, read))
        read = timing::time();
    value = read;
}

template <class E>
std::string to_text(E value) requires std::is_enum_v<E>
{
    return std::to_string(static_cast<int32_t>(value));
}
template <class E>
void from_text(const std::string& text, E& value) requires std::is_enum_v<E>
{
    int32_t number = 0;
    value = parse_whole(text, number) ? static_cast<E>(number) : E{};
}

} // namespace property_text

template <class T>
std::string property<T>::to_string() const
{
    return property_text::to_text(value_);
}

template <class T>
void property<T>::from_string(const std::string& text)
{
    property_text::from_text(text, value_);
}

// --- Order and equality ------------------------------------------------------------------------------------

template <class T>
bool property<T>::less(const property_base& other) const
{
    if (!VESK_ASSERT(get_type_id() == other.get_type_id(), "Media properties of different types cannot be ordered"))
        return false;
    const T& a = value_;
    const T& b = static_cast<const property<T>&>(other).value();
    if constexpr (std::is_same_v<T, math::vector<2, int>>)
        return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y());
    else if constexpr (std::is_enum_v<T>)
        return static_cast<int32_t>(a) < static_cast<int32_t>(b);
    else
        return a < b;
}

template <class T>
bool property<T>::equals(const property_base& other) const
{
    if (get_type_id() != other.get_type_id())
        return false;
    return value_ == static_cast<const property<T>&>(other).value();
}

template class property<uint32_t>;
template class property<double>;
template class property<timing::date_time>;
template class property<std::string>;
template class property<math::vector<2, int>>;
template class property<timing::time>;
template class property<pixel_format>;
template class property<color::primaries>;
template class property<video_codec>;
template class property<uint64_t>;
template class property<bool>;

} // namespace vesk::media
