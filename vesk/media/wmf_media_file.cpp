#include "vesk/media/wmf_media_file.h"

#include <atomic>

namespace vesk::media::wmf {

namespace {
std::atomic<int64_t> live_startups{0};
}

int32_t startup()
{
    live_startups.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

int32_t shutdown()
{
    live_startups.fetch_sub(1, std::memory_order_relaxed);
    return 0;
}

int64_t startup_count()
{
    return live_startups.load(std::memory_order_relaxed);
}

} // namespace vesk::media::wmf
