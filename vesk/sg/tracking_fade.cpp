// The tracking fades of a projector: three value ramps that dim a tracked moving light when its beam is
// blocked, when its head flips, and when the tracker is lost, with the status text the fixture tracking logs.

#include "vesk/sg/animation_key.h"
#include "vesk/sg/projector.h"
#include "vesk/timing/clock/clocks.h"

#include <algorithm>
#include <sstream>

namespace vesk::sg {

namespace {

int64_t fade_clock_now()
{
    return static_cast<int64_t>(timing::get_milliseconds64());
}

// One ramp's part of the status text, or nothing when it is neither at 0 nor moving between 0 and 1.
void append_ramp_status(std::ostringstream& out, const value_ramp& ramp, int64_t now_ms, const char* zero,
                        const char* fading_out, const char* fading_in)
{
    const double v = ramp.value(now_ms);
    const bool finished = ramp.is_finished(now_ms);
    if (v == 0.0)
        out << zero;
    else if (ramp.to == 0.0 && !finished)
        out << fading_out << v << "\n";
    else if (ramp.to == 1.0 && !finished)
        out << fading_in << v << "\n";
}

} // namespace

double projector::get_tracking_factor(int64_t now_ms) const
{
    return std::min(std::min(flip_fade.value(now_ms), tracker_fade.value(now_ms)), blocker_fade.value(now_ms));
}

double projector::get_tracking_factor() const
{
    return get_tracking_factor(fade_clock_now());
}

bool projector::is_blocker_fading_in(int64_t now_ms) const
{
    return !blocker_fade.is_finished(now_ms) && blocker_fade.to > 0.0;
}

bool projector::is_tracker_fading_in(int64_t now_ms) const
{
    return !tracker_fade.is_finished(now_ms) && tracker_fade.to > 0.0;
}

std::string projector::get_tracking_status_text(int64_t now_ms) const
{
    if (const projector_animation_key* key = get_current_projector_key(*this); key && !key->fix_st_enable)
        return "Tracking Disabled";
    if (get_tracking_factor(now_ms) >= 1.0)
        return "Ok - 100%";
    std::ostringstream out;
    // The blocker's zero line has always ended with quote, line feed, quote; the text is kept as users know it.
    append_ramp_status(out, blocker_fade, now_ms, "Blocker : 0%'\n'",
                       "Blocker - fading-out :", "No blocker - fading-in :");
    append_ramp_status(out, flip_fade, now_ms, "Flipping : 0%\n", "Flipping - fading-out :", "Flipping - fading-in :");
    append_ramp_status(out, tracker_fade, now_ms, "Tracker out : 0%\n",
                       "Tracker out - fading-out :", "Tracker in - fading-in :");
    return out.str();
}

std::string projector::get_tracking_status_text() const
{
    return get_tracking_status_text(fade_clock_now());
}

} // namespace vesk::sg
