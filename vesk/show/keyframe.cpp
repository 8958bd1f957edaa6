#include "vesk/show/keyframe.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vesk::show {

int64_t key_frame(const timing::time& time)
{
    return time.total_frames();
}

double key_frame_position(const timing::time& time)
{
    return static_cast<double>(time.total_frames()) + static_cast<double>(time.hundredths()) / 100.0;
}

namespace {

// Frame arithmetic in doubles, so that keys at the ends of the 64-bit range (a damaged file) cannot overflow.
int64_t keyframe_whole(double frames)
{
    if (std::isnan(frames))
        return 0;
    if (frames >= 9223372036854775807.0)
        return std::numeric_limits<int64_t>::max();
    if (frames <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(std::trunc(frames));
}

double keyframe_linear(const container_keyframe& p, const container_keyframe& n, const timing::time& r)
{
    if (same_key(p, n))
        return p.get_value();
    const double k0 = static_cast<double>(key_frame(p.get_time()));
    const double k3 = static_cast<double>(key_frame(n.get_time()));
    const double s = k3 - k0 > 0.0 ? (key_frame_position(r) - k0) / (k3 - k0) : 0.0;
    return (1.0 - s) * p.get_value() + s * n.get_value();
}

double keyframe_hold(const container_keyframe& p, const container_keyframe& n, const timing::time& r)
{
    if (same_key(p, n))
        return p.get_value();
    const double k3 = static_cast<double>(key_frame(n.get_time()));
    return key_frame_position(r) >= k3 - 1e-6 ? n.get_value() : p.get_value();
}

} // namespace

double curve_keyframe_value(const container_keyframe& p, const container_keyframe& n, const timing::time& r)
{
    if (same_key(p, n))
        return p.get_value();
    const double k0 = static_cast<double>(key_frame(p.get_time()));
    const double k3 = static_cast<double>(key_frame(n.get_time()));
    if (k3 == k0)
        return p.get_value();
    const double s = (key_frame_position(r) - k0) / (k3 - k0);
    const double u = 1.0 - s;
    const double y0 = p.get_value();
    const double y1 = p.get_value() + p.get_ease_out().second;
    const double y2 = n.get_value() + n.get_ease_in().second;
    const double y3 = n.get_value();
    return u * u * u * y0 + 3.0 * u * u * s * y1 + 3.0 * u * s * s * y2 + s * s * s * y3;
}

double interpolate_keyframes(const container_keyframe& previous, const container_keyframe& next, const timing::time& r)
{
    if (key_frame(previous.get_time()) == key_frame(next.get_time()))
        return previous.get_value();
    if (previous.get_interpolation() == interpolation_linear && next.get_interpolation() == interpolation_linear)
        return keyframe_linear(previous, next, r);
    if (previous.get_interpolation() == interpolation_hold)
        return keyframe_hold(previous, next, r);
    return curve_keyframe_value(previous, next, r);
}

void compute_auto_handles(container_keyframe& key, const container_keyframe* previous, const container_keyframe* next,
                          bool with_slope)
{
    const container_keyframe* p = previous != nullptr ? previous : next;
    const container_keyframe* n = next != nullptr ? next : previous;
    const double b = static_cast<double>(key_frame(key.get_time()));
    const auto slope_at = [&](double frame, key_handle& handle) {
        timing::time at;
        at.set_frames(keyframe_whole(frame));
        handle.first = static_cast<double>(key_frame(at)) - b;
        handle.second = with_slope && p != nullptr ? curve_keyframe_value(*p, *n, at) - key.get_value() : 0.0;
    };
    key_handle in = key.get_ease_in();
    key_handle out = key.get_ease_out();
    if (previous != nullptr) {
        const double d = std::max((b - static_cast<double>(key_frame(previous->get_time()))) / 3.0, 1.0);
        slope_at(b - d, in);
    }
    if (next != nullptr) {
        const double d = std::max((static_cast<double>(key_frame(next->get_time())) - b) / 3.0, 1.0);
        slope_at(b + d, out);
    }
    if (previous != nullptr && next != nullptr) {
        in = {in.first - out.first, in.second - out.second};
        out = {-in.first, -in.second};
    }
    key.set_ease_in(in);
    key.set_ease_out(out);
    container_keyframe clamped = key;
    clamped.clamp_handles();
    key.set_ease_in(clamped.get_ease_in());
    key.set_ease_out(clamped.get_ease_out());
}

} // namespace vesk::show
