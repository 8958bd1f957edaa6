#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace vesk::timing {

// A media time: a position or duration on the show's time line, in microseconds (negative allowed),
// shown and typed as timecode HH:MM:SS:FF. Frame read-outs use the whole frames per second of the
// process-wide frame rate (get_frame_rate()).
// Threads: a plain value; callers guard shared instances.
class time {
public:
    time() = default;
    explicit time(double microseconds) : us_(microseconds) {}
    static time from_timecode(int64_t hours, int64_t minutes, int64_t seconds, int64_t frames);

    void set_microseconds(double microseconds) { us_ = microseconds; }
    void set_milliseconds(double milliseconds) { us_ = milliseconds * 1000.0; }
    void set_frames(int64_t frames);
    // hours, minutes and seconds plus frames at the current frame rate.
    void set(int64_t hours, int64_t minutes, int64_t seconds, int64_t frames);
    // From HHMMSSFF as a number: 1020304 is 1 h 2 min 3 s 4 frames.
    void set_from_timecode_number(int64_t number);

    // Read-outs truncate toward zero.
    double microseconds() const { return us_; }
    int64_t milliseconds() const;
    int64_t hours() const;
    int64_t minutes() const; // within the hour
    int64_t seconds() const; // within the minute
    int64_t frames() const;  // within the second
    int64_t total_frames() const;
    int64_t hundredths() const; // hundredths of a frame beyond the whole frames
    int64_t to_timecode_number() const;
    bool is_zero() const { return us_ == 0.0; }

    // Compared as whole microseconds: 0.4 and 0.6 are equal.
    bool operator==(const time& other) const;
    bool operator!=(const time& other) const { return !(*this == other); }
    bool operator<(const time& other) const;
    bool operator<=(const time& other) const { return !(other < *this); }
    bool operator>(const time& other) const { return other < *this; }
    bool operator>=(const time& other) const { return !(*this < other); }

    time operator+(const time& other) const { return time(us_ + other.us_); }
    time operator-(const time& other) const { return time(us_ - other.us_); }
    time& operator+=(const time& other);
    time& operator-=(const time& other);
    void sum(const time& other, time& result) const { result.us_ = us_ + other.us_; }
    void difference(const time& other, time& result) const { result.us_ = us_ - other.us_; }

    // HH:MM:SS:FF, "-" in front of a negative time; more hour digits above 99 hours.
    std::string to_string() const;
    // Reads timecode typed by a user into target: "01:02:03:04", "1:30" (seconds and frames), "12345678"
    // (two digits per field from the right). A leading "+" adds the time to the target, "-" subtracts it.
    // Text with no number in any field, or a number too large for a time, is reported and answered false;
    // the target is then left unchanged.
    static bool from_string(const std::string& text, time& target);

private:
    double us_ = 0.0;
};

// "<time>\n<usec> microseconds </usec>\n</time>\n", the microseconds with 32 significant digits.
std::ostream& write_time(std::ostream& stream, const time& value);
// Reads a <time> element. When the next token is not "<time>" the stream is put back and the result is
// true: a missing time is allowed. A malformed element is reported and answered false, with the time
// unchanged; the stream is then failed when the text ended or did not convert.
bool read_time(std::istream& stream, time& value);

} // namespace vesk::timing
