#pragma once

// The clock and limits of layer playback (layer.h, "Playback"; sequence.h, "Playback").
//
// Missing media: a Media clip whose media cannot be found or opened is tried again after a delay that
// doubles from open_retry_first_delay_ms up to open_retry_longest_delay_ms, not every frame; a new media
// name or another clip tries at once. The warning "Could not find media file : " + name is logged at most
// once per missing_media_report_period_ms for the whole program.
//
// Threads: the clock is installed on the main thread before the first frame and read by the thread that
// updates the show.

#include <cstdint>
#include <functional>

namespace vesk::show {

inline constexpr uint64_t open_retry_first_delay_ms = 250;
inline constexpr uint64_t open_retry_longest_delay_ms = 8000;
inline constexpr uint32_t missing_media_report_period_ms = 20000;

// The millisecond clock of cross mixes, slide shows and open retries: the 64-bit system timer
// (timing::get_milliseconds64) unless a test installs its own (empty: the system timer again).
void set_playback_clock(std::function<uint64_t()> clock);
uint64_t playback_clock_ms();

} // namespace vesk::show
