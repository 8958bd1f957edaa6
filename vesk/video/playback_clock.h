#pragma once

// The playback clock of the clip decoders (VCI and VC4 clips): a start frame and the moment it was set; the frame now
// is the start frame plus the frames that the rate times the speed has run through since.
// - The rate is counted in whole thousandths of a frame per second (frames per second x 1000 x speed, truncated), as
//   the clock has always counted.
// - In floating point, so that a hostile rate or speed cannot overflow: a count that is not finite leaves the clock
//   at its start frame, and the frame is held within +-1e15, far inside the 64-bit range.

#include <cstdint>

namespace vesk::video {

// The frame `elapsed_ms` after the clock was set to `start_frame`, at `rate_1000` thousandths of a frame per second
// times `speed`.
int64_t playback_clock_frame(int64_t start_frame, int64_t elapsed_ms, double rate_1000, double speed);
// How far the clock stands into its current frame, from 0 to 1; 0 when the count is not finite.
double playback_clock_phase(int64_t elapsed_ms, double rate_1000, double speed);

} // namespace vesk::video
