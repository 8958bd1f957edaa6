#pragma once

// media_system_module: the base of the media system's five modules (media view, media event handler,
// task manager, network manager, undo manager). The media system sets the owner pointer once, right after
// it has built every member, and then calls start; modules reach each other through the owner.
//
// Hooks
//   required: none (a module may override nothing)
//   optional: start  — once, after the owner pointer is set (the task and network managers start their
//                      threads here);
//             stop   — the task manager's own stop (its destructor calls it; the media system does not);
//             update — per frame, on the main thread, from media_system::update_modules (not the view's).
//
// Threads: the hooks run on the main thread; get_media_system from any thread once started.

#include "vesk/core/noncopyable.h"

namespace vesk::media {

class media_system;

class media_system_module : private noncopyable {
public:
    virtual ~media_system_module() = default;

    virtual void start() {}
    virtual void stop() {}
    virtual void update() {}

    // The owning media system; null (reported through the assertion handler) before the media system
    // attached the module.
    media_system* get_media_system() const;

protected:
    media_system_module() = default;

private:
    friend class media_system;
    media_system* media_system_ = nullptr;
};

} // namespace vesk::media
