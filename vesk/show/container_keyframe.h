#pragma once

// container_keyframe: one key of a clip parameter, at a time measured from the clip's start. A parameter's
// default key (its value while the parameter is not keyframed) is a key too, flagged is_default, that behaves
// as a key at the clip start.
//
// Rules:
// - Every setter stores the value and raises `changed` only when it differs: times compared in whole
//   microseconds, doubles exactly (a NaN always differs). The consumers that react clear `changed`.
// - same_key: equal times (whole microseconds), values closer than 2^-52, equal text and parameter id.
// - Handles are (frame offset, value offset) pairs relative to the key: the in-handle's frame offset is at
//   most -1, the out-handle's at least 1 once clamped.
//
// Text form <ck2> (the older <container_keyframe> is read too):
//   "<ck2>\n<ti> " frames " </ti> <dv> " value " </dv> \n<sv>\n" text "\n</sv>\n<pn>\n" id "\n</pn>\n\n<ei>\n"
//   x " " y "\n</ei>\n\n<eo>\n" x " " y "\n</eo>\n\n<it>\n" interpolation "\n</it>\n</ck2>\n"
// The time is a whole frame count at the global frame rate (time::total_frames), so a save rounds a key to
// its frame. Writing a key sets the stream's precision to 12 significant digits, and it stays so.
//
// Threads: owned by its clip; the main thread edits, reads and writes it; the drawing reads it while the
// main thread waits.

#include "vesk/timing/time.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>

namespace vesk::show {

// How the stretch after a key is interpolated.
inline constexpr int32_t interpolation_linear = 0;
inline constexpr int32_t interpolation_curve = 1;
inline constexpr int32_t interpolation_hold = 2;

// (frame offset, value offset)
using key_handle = std::pair<double, double>;

class container_keyframe {
public:
    container_keyframe() = default;

    int64_t get_parameter_id() const { return parameter_id_; }
    const timing::time& get_time() const { return time_; }
    double get_value() const { return value_; }
    const std::string& get_string_value() const { return string_value_; }
    const key_handle& get_ease_in() const { return ease_in_; }
    const key_handle& get_ease_out() const { return ease_out_; }
    int32_t get_interpolation() const { return interpolation_; }

    void set_parameter_id(int64_t id);
    void set_time(const timing::time& time);
    void set_value(double value);
    void set_string_value(const std::string& value);
    void set_ease_in(const key_handle& handle);
    void set_ease_out(const key_handle& handle);
    void set_interpolation(int32_t interpolation);

    // The in-handle's frame offset is raised to -1 at most, the out-handle's to 1 at least.
    void clamp_handles();

    // Copied with the key, not used by the show itself.
    bool flag = false;
    bool selected = false;
    bool is_default = false;
    bool changed = false;

private:
    int64_t parameter_id_ = 19;
    timing::time time_;
    double value_ = 0.0;
    std::string string_value_;
    key_handle ease_in_{-1.0, 0.0};
    key_handle ease_out_{1.0, 0.0};
    int32_t interpolation_ = interpolation_curve;
};

bool same_key(const container_keyframe& a, const container_keyframe& b);

// A copy whose handles are absolute: (K(time) + frame offset, value + value offset) for both.
container_keyframe absolute_handles(const container_keyframe& key);

// Reads one <ck2> or <container_keyframe> into key through its setters; when the next token is neither, the
// stream is put back and the key is left as it was.
std::istream& read_container_keyframe(std::istream& in, container_keyframe& key);
std::ostream& write_container_keyframe(std::ostream& out, const container_keyframe& key);

} // namespace vesk::show
