#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vesk {
class time_engine;
}

namespace vesk::show {

// A layer's free-run clock: a clip in free run plays from it instead of the show time, so it keeps running
// while the timeline is paused or jumps. Milliseconds of the 64-bit monotonic system timer
// (timing::get_milliseconds64; the 32-bit timer would wrap after 49.7 days of uptime). Every operation takes
// the timer reading, so tests and the caller's frame share one.
// Threads: the thread that renders the show (the layer's owner).
class free_run_clock {
public:
    // The position: the held one while paused, else now - offset.
    int64_t get_time(int64_t now_ms) const;
    // Holds the position reached (an already paused clock keeps its held position); returns it.
    int64_t pause(int64_t now_ms);
    // Continues from the held position; returns the new offset.
    int64_t resume(int64_t now_ms);
    // Makes the position t (also the held one while paused); returns the new offset.
    int64_t set_time(int64_t t, int64_t now_ms);

    bool paused() const { return paused_; }
    int64_t offset_ms() const { return offset_ms_; }
    int64_t pause_ms() const { return pause_ms_; }

private:
    int64_t offset_ms_ = 0;
    int64_t pause_ms_ = 0;
    bool paused_ = false;
};

// What a follower compares with the master's free-run entries. Each returns true when the layer must be
// moved to the master's value (the caller moves it and calls log_free_run_resync).
// A screen link whose sub-sequence runs its own clock: its time in frames against the master's frames.
bool own_clock_needs_resync(int64_t frames, int64_t master_frames, double max_frame_offset);
// A free-running composition: positions in ms; the tolerance is frames at the show's frame rate (fps x 1000).
bool composition_needs_resync(int64_t position_ms, int64_t master_ms, double max_frame_offset, int32_t frame_rate);
// Free-running media: the current player's frame (-1 without open media) against the master's frame.
bool media_needs_resync(int64_t frame, int64_t master_frame, double max_frame_offset);

enum class resync_kind { free_run_composition, free_run_media, time_code_composition };
// One INFO line per kind at most every 3000 ms ("Freerun Re-Sync Composition", "Freerun Re-Sync Media",
// "TC Re-Sync Composition"); the correction itself is applied every time.
void log_free_run_resync(resync_kind kind);

// A follower's free-run step of each frame: nothing on the sync master; else the master engine's received
// entries are taken (and emptied) under its lock, and apply is called for each whose layer index is one of
// the current sequence's layer_count layers. Returns the number of entries handed to apply.
int receive_free_run_sync(time_engine& master, int32_t layer_count,
                          const std::function<void(int32_t layer_index, int64_t value)>& apply);

} // namespace vesk::show
