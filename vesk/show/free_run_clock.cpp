#include "vesk/show/free_run_clock.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_entry.h"
#include "vesk/core/log_stream.h"
#include "vesk/show/time_engine/time_engine.h"
#include "vesk/socket/report_limiter.h"
#include "vesk/timing/clock/clocks.h"

#include <cmath>
#include <cstdlib>

namespace vesk::show {

int64_t free_run_clock::get_time(int64_t now_ms) const
{
    return paused_ ? pause_ms_ : now_ms - offset_ms_;
}

int64_t free_run_clock::pause(int64_t now_ms)
{
    if (!paused_)
        pause_ms_ = now_ms - offset_ms_;
    paused_ = true;
    return pause_ms_;
}

int64_t free_run_clock::resume(int64_t now_ms)
{
    if (paused_) {
        offset_ms_ = now_ms - pause_ms_;
        pause_ms_ = 0;
    }
    paused_ = false;
    return offset_ms_;
}

int64_t free_run_clock::set_time(int64_t t, int64_t now_ms)
{
    if (paused_)
        pause_ms_ = t;
    offset_ms_ = now_ms - t;
    return offset_ms_;
}

bool own_clock_needs_resync(int64_t frames, int64_t master_frames, double max_frame_offset)
{
    return std::fabs(static_cast<double>(frames - master_frames)) > max_frame_offset;
}

bool composition_needs_resync(int64_t position_ms, int64_t master_ms, double max_frame_offset, int32_t frame_rate)
{
    const double limit_ms = max_frame_offset * 1000000.0 / (frame_rate > 1 ? frame_rate : 1);
    return std::fabs(static_cast<double>(position_ms - master_ms)) > limit_ms;
}

bool media_needs_resync(int64_t frame, int64_t master_frame, double max_frame_offset)
{
    return std::fabs(static_cast<double>(frame - master_frame)) > max_frame_offset;
}

void log_free_run_resync(resync_kind kind)
{
    static socket::report_limiter composition(3000);
    static socket::report_limiter media(3000);
    static socket::report_limiter time_code(3000);
    const uint64_t now = timing::get_milliseconds64();
    switch (kind) {
    case resync_kind::free_run_composition:
        if (composition.due(now))
            log_info << log_module("show") << "Freerun Re-Sync Composition" << repeated_report_note << log_end();
        break;
    case resync_kind::free_run_media:
        if (media.due(now))
            log_info << log_module("show") << "Freerun Re-Sync Media" << repeated_report_note << log_end();
        break;
    case resync_kind::time_code_composition:
        if (time_code.due(now))
            log_info << log_module("show.data") << "TC Re-Sync Composition" << repeated_report_note << log_end();
        break;
    }
}

int receive_free_run_sync(time_engine& master, int32_t layer_count,
                          const std::function<void(int32_t layer_index, int64_t value)>& apply)
{
    if (master.is_sync_master())
        return 0;
    const auto entries = master.take_free_run_sync_entries();
    int applied = 0;
    for (const auto& [index, value] : entries) {
        if (index < 0 || index >= layer_count)
            continue;
        apply(index, value);
        ++applied;
    }
    return applied;
}

} // namespace vesk::show
