#pragma once

// How a clip parameter's value runs between two keys, in frames at the global frame rate:
//   K(t) = time::total_frames(t), the whole frame of a time;
//   F(t) = K(t) + time::hundredths(t) / 100, the frame position to a hundredth of a frame.
// Between a previous key P and a next key N at the clip-relative time r (k0 = K(P), k3 = K(N)):
//   - P and N the same key (same_key), or on the same frame: P's value;
//   - linear when both are linear: s = (F(r) - k0) / (k3 - k0), (1 - s) P + s N, s not clamped;
//   - hold when P holds: P's value until F(r) comes within 1e-6 of k3, then N's;
//   - curve otherwise: a cubic Bezier on the values with y1 = P + P's out-handle value offset and
//     y2 = N + N's in-handle value offset (the handles' frame offsets do not enter the value).
//
// Threads: none of this keeps state.

#include "vesk/show/container_keyframe.h"
#include "vesk/timing/time.h"

#include <cstdint>

namespace vesk::show {

int64_t key_frame(const timing::time& time);         // K
double key_frame_position(const timing::time& time); // F

// The value between previous and next at r by the rule above.
double interpolate_keyframes(const container_keyframe& previous, const container_keyframe& next, const timing::time& r);
// The curve alone (used for the automatic handles' slopes); previous's value on one frame.
double curve_keyframe_value(const container_keyframe& previous, const container_keyframe& next, const timing::time& r);

// Handles of a new key a third of the way to its neighbours (at least one frame), with the curve's slope when
// with_slope is set, then clamped. Either neighbour may be missing (null).
void compute_auto_handles(container_keyframe& key, const container_keyframe* previous, const container_keyframe* next,
                          bool with_slope);

} // namespace vesk::show
