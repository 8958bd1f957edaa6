#include "vesk/timing/time.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/timing/frame_rate.h"

#include <cmath>
#include <istream>
#include <limits>
#include <ostream>
#include <string_view>

namespace vesk::timing {

namespace time_detail {

constexpr double us_per_hour = 3600000000.0;
constexpr double us_per_minute = 60000000.0;
constexpr double us_per_second = 1000000.0;
constexpr int64_t nano = 1000000000; // frame counts times 10^9 over the frame base give microseconds
constexpr size_t shown_text_length = 40;

// Truncation toward zero that stays defined for every double: NaN gives 0, values beyond the 64-bit range
// give its ends.
int64_t truncate(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 9223372036854775807.0)
        return std::numeric_limits<int64_t>::max();
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

// a x b as a double: exact through 64-bit integers while the product fits, rounded beyond.
double product(int64_t a, int64_t b)
{
    int64_t result = 0;
    if (__builtin_mul_overflow(a, b, &result))
        return static_cast<double>(a) * static_cast<double>(b);
    return static_cast<double>(result);
}

void append_two_digits(std::string& out, int64_t value)
{
    if (value >= 0 && value < 10)
        out += '0';
    out += std::to_string(value);
}

// The user's text as a log line may show it: printable ASCII, at most a few dozen characters.
std::string shown(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size() && i < shown_text_length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        out += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    }
    if (text.size() > shown_text_length)
        out += "...";
    return out;
}

enum class field_kind { none, number, too_large };

// One field of a timecode text, read as a stream would read a 64-bit integer: blanks skipped, an
// optional sign, digits up to the first other character. A negative number counts as 0.
field_kind read_field(std::string_view text, int64_t& value)
{
    value = 0;
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size() || text[i] < '0' || text[i] > '9')
        return field_kind::none;
    const uint64_t limit = negative ? uint64_t{1} << 63 : static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    uint64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
        if (magnitude > (limit - digit) / 10)
            return field_kind::too_large;
        magnitude = magnitude * 10 + digit;
    }
    value = negative ? 0 : static_cast<int64_t>(magnitude);
    return field_kind::number;
}

// Splits timecode text into hours, minutes, seconds and frames (fields[0] to fields[3]).
void split_fields(std::string_view text, std::string_view (&fields)[4])
{
    if (text.find(':') != std::string_view::npos) {
        // From the right, one field per ":"; with more than four fields the first ones are ignored.
        for (int k = 3; k >= 0; --k) {
            const size_t colon = text.rfind(':');
            if (colon == std::string_view::npos) {
                fields[k] = text;
                break;
            }
            fields[k] = text.substr(colon + 1);
            text = text.substr(0, colon);
        }
        return;
    }
    // Two characters per field from the right; the hours take what is left.
    for (int k = 3; k >= 1 && !text.empty(); --k) {
        const size_t take = text.size() < 2 ? text.size() : 2;
        fields[k] = text.substr(text.size() - take);
        text.remove_suffix(take);
    }
    fields[0] = text;
}

// Hours, minutes and seconds in microseconds plus frames times 10^9, both within 64 bits.
bool fits_in_a_time(const int64_t (&numbers)[4])
{
    const int64_t units[3] = {3600000000, 60000000, 1000000};
    int64_t total = 0;
    for (int k = 0; k < 3; ++k) {
        int64_t part = 0;
        if (__builtin_mul_overflow(numbers[k], units[k], &part) || __builtin_add_overflow(total, part, &total))
            return false;
    }
    int64_t frames = 0;
    return !__builtin_mul_overflow(numbers[3], nano, &frames);
}

void report_unreadable(std::string_view text, const char* reason)
{
    log_error << log_module("timing") << "Cannot read the time \"" << shown(text) << "\": " << reason
              << " Type a timecode such as 00:01:30:00 (hours:minutes:seconds:frames)." << log_end();
}

} // namespace time_detail

time time::from_timecode(int64_t hours, int64_t minutes, int64_t seconds, int64_t frames)
{
    time result;
    result.set(hours, minutes, seconds, frames);
    return result;
}

void time::set_frames(int64_t frames)
{
    us_ = time_detail::product(frames, time_detail::nano) / static_cast<double>(get_frame_rate());
}

void time::set(int64_t hours, int64_t minutes, int64_t seconds, int64_t frames)
{
    us_ = time_detail::product(hours, 3600000000) + time_detail::product(minutes, 60000000) +
          time_detail::product(seconds, 1000000);
    us_ += time_detail::product(frames, time_detail::nano) / static_cast<double>(get_frame_rate());
}

void time::set_from_timecode_number(int64_t number)
{
    set((number / 1000000) % 100, (number / 10000) % 100, (number / 100) % 100, number % 100);
}

int64_t time::milliseconds() const
{
    return time_detail::truncate(us_ / 1000.0);
}

int64_t time::hours() const
{
    return time_detail::truncate(us_ / time_detail::us_per_hour);
}

int64_t time::minutes() const
{
    return time_detail::truncate((us_ - std::trunc(us_ / time_detail::us_per_hour) * time_detail::us_per_hour) /
                                 time_detail::us_per_minute);
}

int64_t time::seconds() const
{
    return time_detail::truncate((us_ - std::trunc(us_ / time_detail::us_per_minute) * time_detail::us_per_minute) /
                                 time_detail::us_per_second);
}

int64_t time::frames() const
{
    const double rate = static_cast<double>(get_frame_rate());
    const double within_second = us_ - std::trunc(us_ / time_detail::us_per_second) * time_detail::us_per_second;
    return time_detail::truncate((rate * within_second + 0.5) / 1.0e9);
}

int64_t time::total_frames() const
{
    return time_detail::truncate((static_cast<double>(get_frame_rate()) * us_ + 0.5) / 1.0e9);
}

int64_t time::hundredths() const
{
    const int64_t rate = get_frame_rate();
    const int64_t whole_frames = time_detail::truncate((static_cast<double>(rate) * us_ + 0.5) / 1.0e9);
    int64_t scaled = 0;
    const double frame_start_us =
        __builtin_mul_overflow(whole_frames, time_detail::nano, &scaled)
            ? std::trunc(static_cast<double>(whole_frames) * 1.0e9 / static_cast<double>(rate))
            : static_cast<double>(scaled / rate);
    return time_detail::truncate((static_cast<double>(rate) * (us_ - frame_start_us) * 100.0 + 0.5) / 1.0e9);
}

int64_t time::to_timecode_number() const
{
    return time_detail::truncate(static_cast<double>(hours()) * 1000000.0 + static_cast<double>(minutes()) * 10000.0 +
                                 static_cast<double>(seconds()) * 100.0 + static_cast<double>(frames()));
}

bool time::operator==(const time& other) const
{
    return time_detail::truncate(us_) == time_detail::truncate(other.us_);
}

bool time::operator<(const time& other) const
{
    return time_detail::truncate(us_) < time_detail::truncate(other.us_);
}

time& time::operator+=(const time& other)
{
    us_ += other.us_;
    return *this;
}

time& time::operator-=(const time& other)
{
    us_ -= other.us_;
    return *this;
}

std::string time::to_string() const
{
    std::string out;
    double rest = us_;
    if (rest < 0.0) {
        out += '-';
        rest = -rest;
    }
    const double hours = std::trunc(rest / time_detail::us_per_hour);
    time_detail::append_two_digits(out, time_detail::truncate(hours));
    out += ':';
    rest -= hours * time_detail::us_per_hour;
    const double minutes = std::trunc(rest / time_detail::us_per_minute);
    time_detail::append_two_digits(out, time_detail::truncate(minutes));
    out += ':';
    rest -= minutes * time_detail::us_per_minute;
    const double seconds = std::trunc(rest / time_detail::us_per_second);
    time_detail::append_two_digits(out, time_detail::truncate(seconds));
    out += ':';
    const double rate = static_cast<double>(get_frame_rate());
    time_detail::append_two_digits(
        out, time_detail::truncate((rate * (rest - seconds * time_detail::us_per_second) + 0.5) / 1.0e9));
    return out;
}

bool time::from_string(const std::string& text, time& target)
{
    if (text.empty()) {
        log_error << log_module("timing")
                  << "Cannot read an empty time. Type a timecode such as 00:01:30:00 (hours:minutes:seconds:frames)."
                  << log_end();
        return false;
    }
    std::string_view rest(text);
    const char sign = rest.front();
    if (sign == '+' || sign == '-')
        rest.remove_prefix(1);

    std::string_view fields[4];
    time_detail::split_fields(rest, fields);
    int64_t numbers[4] = {};
    bool found = false;
    for (int k = 0; k < 4; ++k) {
        switch (time_detail::read_field(fields[k], numbers[k])) {
        case time_detail::field_kind::number: found = true; break;
        case time_detail::field_kind::too_large:
            time_detail::report_unreadable(text, "a number is too large for a time.");
            return false;
        case time_detail::field_kind::none: break;
        }
    }
    // Text without a single number used to read as 0 and wipe the time; it is refused instead.
    if (!found) {
        time_detail::report_unreadable(text, "it holds no hours, minutes, seconds or frames.");
        return false;
    }
    if (!time_detail::fits_in_a_time(numbers)) {
        time_detail::report_unreadable(text, "a number is too large for a time.");
        return false;
    }

    const time value = from_timecode(numbers[0], numbers[1], numbers[2], numbers[3]);
    if (sign == '+')
        target += value;
    else if (sign == '-')
        target -= value;
    else
        target = value;
    return true;
}

std::ostream& write_time(std::ostream& stream, const time& value)
{
    const std::streamsize precision = stream.precision(32);
    const std::ios_base::fmtflags flags = stream.flags();
    stream.unsetf(std::ios_base::floatfield);
    // A non-finite value would not read back; it is written as 0 like every persistent number.
    const double us = std::isfinite(value.microseconds()) ? value.microseconds() : 0.0;
    stream << "<time>\n"
           << "<usec> " << us << " </usec>\n"
           << "</time>\n";
    stream.flags(flags);
    stream.precision(precision);
    return stream;
}

bool read_time(std::istream& stream, time& value)
{
    if (!stream)
        return false;
    const std::istream::pos_type position = stream.tellg();
    std::string token;
    stream >> token;
    if (token != "<time>") {
        // A missing time element is allowed: the next reader sees the same text.
        stream.clear();
        if (position == std::istream::pos_type(-1) || !stream.seekg(position)) {
            log_error << log_module("timing") << "Cannot put the stream back after looking for a <time> element."
                      << log_end();
            return false;
        }
        return true;
    }

    time candidate = value;
    bool ok = true;
    while (token != "</time>" && stream >> token) {
        if (token == "<usec>") {
            double microseconds = 0.0;
            if (!(stream >> microseconds) || !std::isfinite(microseconds)) {
                stream.setstate(std::ios_base::failbit);
                log_error << log_module("timing")
                          << "Cannot read a time: <usec> is not followed by a number of microseconds. The time is "
                             "left as it was."
                          << log_end();
                ok = false;
                break;
            }
            candidate.set_microseconds(microseconds);
            stream >> token;
            // clang-format off
            ok = VESK_ASSERT(token == ::std::string( "</usec>" )) && ok;
            // clang-format on
        } else if (token == "<time_frame>") {
            int64_t frames = 0;
            if (!(stream >> frames)) {
                log_error << log_module("timing")
                          << "Cannot read a time: <time_frame> is not followed by a whole number of frames. The "
                             "time is left as it was."
                          << log_end();
                ok = false;
                break;
            }
            candidate.set_frames(frames);
            stream >> token;
            // clang-format off
            ok = VESK_ASSERT(token == ::std::string( "</time_frame>" )) && ok;
            // clang-format on
        }
    }
    // clang-format off
    ok = VESK_ASSERT(token == ::std::string( "</time>" )) && ok;
    // clang-format on
    if (ok)
        value = candidate;
    return ok;
}

} // namespace vesk::timing
