#pragma once

#include <cstdint>

namespace vesk::timing {

// The process-wide frame rate, in thousandths of a frame per second (29970 is 29.97 fps). It starts
// unset (0). The show model, the time line and the time-code effect set it; every frame conversion of
// media times reads it. There is no drop-frame counting.
// Threads: any; the value is atomic.

// Stores the rate; a negative value is stored as 0 (unset).
void set_frame_rate(int64_t rate_milli_fps);
// The stored rate, or 29970 when it is unset.
int64_t get_frame_rate_or_default();
// The whole number of frames per second the conversions use, in thousandths: the stored rate (29970 when
// unset) rounded to whole frames, so 29970 gives 30000, 23976 gives 24000 and 25000 stays 25000. Kept
// between 1 and 1,000,000 frames per second, so a conversion never divides by zero.
int64_t get_frame_rate();

} // namespace vesk::timing
