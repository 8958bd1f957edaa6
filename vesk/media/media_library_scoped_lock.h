#pragma once

// media_library::scoped_lock (internal to the library's sources): holds the library mutex for one
// operation. The outermost guard of a thread takes the events its operations queued (signals, the
// versions-changed post) and fires them after it released the mutex, so listeners never run under it.

#include "vesk/media/media_library.h"

#include <utility>
#include <vector>

namespace vesk::media {

class media_library::scoped_lock {
public:
    explicit scoped_lock(const media_library& library) : library_(const_cast<media_library&>(library))
    {
        library_.mutex_.lock();
        ++library_.lock_depth_;
    }
    ~scoped_lock()
    {
        std::vector<pending_event> events;
        if (--library_.lock_depth_ == 0)
            events.swap(library_.pending_events_);
        library_.mutex_.unlock();
        for (const pending_event& event : events)
            library_.fire(event);
    }
    scoped_lock(const scoped_lock&) = delete;
    scoped_lock& operator=(const scoped_lock&) = delete;

private:
    media_library& library_;
};

} // namespace vesk::media
