#pragma once

#include <cstdint>

namespace vesk::sg {

// A double moving from `from` to `to` over `duration` seconds, after `delay` seconds, on the 64-bit
// millisecond clock. Every primitive's opacity is one, and every projector carries three more that dim a
// tracked moving light (projector.h).
//
// Every time-dependent operation comes twice: with the time given (`now_ms`, what tests and callers that
// already hold the frame time use) and without it, reading timing::get_milliseconds64().
//
// A ramp that is asked to wait (`delay` > 0) but not to move (`duration` <= 0) holds `from` during the delay
// and then reaches `to` at once, instead of dividing by zero while it waits.
//
// Threads: a plain value; the thread that owns the primitive starts and reads it.
struct value_ramp {
    int64_t start_ms = 0;
    double from = 0.0;
    double to = 0.0;
    double duration = 0.0; // seconds from the end of the delay to the target
    double delay = 0.0;    // seconds before the ramp begins to move

    // Elapsed fraction of the movement, not clamped (above 1 after the end); 1 for a ramp with neither
    // duration nor delay.
    double progress(int64_t now_ms) const;
    double progress() const;
    bool is_finished(int64_t now_ms) const { return progress(now_ms) >= 1.0; }
    bool is_finished() const { return progress() >= 1.0; }
    // `to` once finished, else the linear mix by progress.
    double value(int64_t now_ms) const;
    double value() const;

    // Duration and delay both 0: jumps to the target. The same target as the running one: only duration
    // and delay are replaced (a request repeated every frame never stalls the fade). Otherwise the ramp
    // restarts from its present value towards the target.
    void start(double target, double duration_s, double delay_s, int64_t now_ms);
    void start(double target, double duration_s, double delay_s);

    bool operator==(const value_ramp&) const = default;
};

} // namespace vesk::sg
