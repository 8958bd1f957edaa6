#include "vesk/monitoring/network/profile_publication_clock.h"

#include "vesk/monitoring/network/profiler_server.h"
#include "vesk/monitoring/profiler_repository_v2.h"

namespace vesk::monitoring {

publication_clock::publication_clock(profiler_repository_v2& repository, profiler_server& server,
                                     timer::clock_function clock)
    : repository_(repository), server_(server), hierarchy_timer_(hierarchy_period_ms, clock),
      statistics_timer_(statistics_period_ms, clock)
{
    hierarchy_timer_.set_callback([this] { hierarchy_tick(); });
    statistics_timer_.set_callback([this] { statistics_tick(); });
}

publication_clock::~publication_clock()
{
    stop();
}

void publication_clock::start()
{
    stop();
    hierarchy_timer_.start_timer();
    statistics_timer_.start_timer();
    running_.store(true);
}

void publication_clock::stop()
{
    hierarchy_timer_.stop_timer();
    statistics_timer_.stop_timer();
    running_.store(false);
}

void publication_clock::statistics_tick()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Published first, so a period's statistics always leave before they are reset.
    server_.publish_statistics();
    bool prune_threads = false;
    if (++tick_counter_ >= ticks_per_prune) {
        tick_counter_ = 0;
        prune_threads = true;
    }
    repository_.roll_over(prune_threads);
}

void publication_clock::hierarchy_tick()
{
    std::lock_guard<std::mutex> lock(mutex_);
    server_.publish_hierarchy();
}

} // namespace vesk::monitoring
