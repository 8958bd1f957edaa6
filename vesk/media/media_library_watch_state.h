#pragma once

// media_library::watch_state (internal to the library's sources): what the watch timer's tick and the jobs
// it posts share with the library. The pause flag is read by the timer thread without the library mutex,
// so it is atomic; posted jobs hold the state weakly and do nothing once the library is gone.

#include "vesk/media/media_library.h"

#include <atomic>
#include <functional>
#include <mutex>

namespace vesk::media {

struct media_library::watch_state {
    std::atomic<bool> paused{true};
    std::mutex mutex; // guards callback only
    std::function<void()> callback;
};

} // namespace vesk::media
