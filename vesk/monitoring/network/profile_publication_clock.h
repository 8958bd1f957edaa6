#pragma once

#include "vesk/monitoring/publication_clock_control.h"
#include "vesk/threading/timer.h"

#include <atomic>
#include <mutex>

namespace vesk::monitoring {

class profiler_repository_v2;
class profiler_server;

// Paces the publication of version 2's profiles: every second the server publishes the statistics and the
// repository then starts a new period (dropping idle threads on the first tick and every tenth after it,
// counted across stops and starts); every 5 seconds the server publishes the hierarchy. Both ticks come at
// once when started. Intervals are measured on the 64-bit monotonic clock (a test clock may be given).
//
// Threads: start and stop from whoever enables the repository, holding no lock the ticks take; the ticks run
// on the two timers' threads under the clock's mutex.
class publication_clock : public publication_clock_control {
public:
    static constexpr int statistics_period_ms = 1000;
    static constexpr int hierarchy_period_ms = 5000;
    static constexpr int ticks_per_prune = 10;

    publication_clock(profiler_repository_v2& repository, profiler_server& server,
                      timer::clock_function clock = nullptr);
    ~publication_clock() override;

    void start() override;
    void stop() override;
    bool is_running() const override { return running_.load(); }

    // One tick of each timer (what the timers run).
    void statistics_tick();
    void hierarchy_tick();

private:
    profiler_repository_v2& repository_;
    profiler_server& server_;
    std::mutex mutex_;
    int tick_counter_ = ticks_per_prune;
    std::atomic<bool> running_{false};
    timer hierarchy_timer_;
    timer statistics_timer_;
};

} // namespace vesk::monitoring
