#pragma once

#include <cstdint>

namespace vesk::show {

// What maps the show time (or a layer's free-run clock) into a composition clip's own time. Times are
// microseconds; the mapping itself works in whole milliseconds.
struct composition_timing {
    double show_time_us = 0;      // the show time asked for
    double clip_start_us = 0;     // the clip's start on the layer
    double offset_start_us = 0;   // in point
    double offset_end_us = 0;     // out point
    double default_length_us = 0; // the composition sequence's duration, used when out <= in
    bool free_run = false;        // the clip's current "free run" value
    int64_t free_run_ms = 0;      // the layer's free-run position
    bool has_speed = false;       // the clip has the "speed" keyframe parameter
    double speed = 0;             // its default value
    int32_t play_mode = 0;        // the default value of "play mode": 0 loop, 1 once, 2 ping-pong
};

// The time inside the composition: the raw local time scaled by |speed|, folded into the in-out length by
// the play mode (loop wraps, once holds at the end, ping-pong turns on odd passes; playing backwards counts
// from the end), plus the in point. Without a "speed" parameter it is the in point.
double composition_local_time(const composition_timing& timing);

} // namespace vesk::show
