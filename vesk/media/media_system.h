#pragma once

// media_system: the root of the media subsystem. It owns the preferences, the media library, the callbacks
// record the product supplies, and the five modules (media view, media event handler, task manager,
// network manager, undo manager), which reach each other through it. The product model builds one and
// keeps it for its whole life.
//
// Modules: their classes arrive with their own parts of the system; until then a slot may stay empty
// (null). Whoever builds the media system hands over the modules it has; the constructor builds the
// members in order (mutex, callbacks, preferences, library, then the five slots), then sets each present
// module's owner and calls its start, in the order view, event handler, task manager, network manager,
// undo manager. Destruction runs in reverse: undo manager first, the mutex last.
//
// Preferences: get_preferences copies under the media-system mutex; set_preferences replaces under it and
// applies the new record to the library (watch-folder settings, with a restart of the watch timer when the
// frequency changed; the versioning switches, with a recomputation of the current versions when either
// changed). The product stores the preferences back every frame: identical preferences only mark the
// preference view for refresh, so nothing is rebuilt per frame. What the views must refresh is taken with
// take_view_refresh.
//
// Threads: the accessors from any thread; update_modules on the main thread. Lock order: the media-system
// mutex before the media library's (set_preferences calls into the library while holding it).

#include "vesk/core/noncopyable.h"
#include "vesk/media/media_library.h"
#include "vesk/media/media_system_callbacks.h"
#include "vesk/media/media_system_module.h"
#include "vesk/media/media_system_preferences.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace vesk::media {

// The modules a media system starts with; any slot may be empty.
struct media_system_modules {
    std::unique_ptr<media_system_module> view;
    std::unique_ptr<media_system_module> event_handler;
    std::unique_ptr<media_system_module> task_manager;
    std::unique_ptr<media_system_module> network_manager;
    std::unique_ptr<media_system_module> undo_manager;
};

class media_system : private noncopyable {
public:
    // Bits of take_view_refresh.
    enum view_refresh : uint32_t {
        refresh_preferences_view = 1u, // the system preferences panel shows the preferences again
        refresh_media_views = 2u,      // the media manager view and its sub-views refresh
    };

    explicit media_system(media_system_modules modules = media_system_modules());
    ~media_system();

    media_library& get_library() { return library_; }
    const media_library& get_library() const { return library_; }

    media_system_module* get_view() const { return view_.get(); }
    media_system_module* get_event_handler() const { return event_handler_.get(); }
    media_system_module* get_task_manager() const { return task_manager_.get(); }
    media_system_module* get_network_manager() const { return network_manager_.get(); }
    media_system_module* get_undo_manager() const { return undo_manager_.get(); }

    media_system_callbacks get_callbacks() const;
    // Replaces the mode and the three functions.
    void set_callbacks(const media_system_callbacks& callbacks);

    media_system_preferences get_preferences() const;
    void set_preferences(const media_system_preferences& preferences);

    // Per frame: update of the event handler, task manager, network manager and undo manager, in that order
    // (the view has its own per-frame update).
    void update_modules();

    // What changed for the views since the last call (view_refresh bits); clears it.
    uint32_t take_view_refresh();

private:
    // Recursive: set_preferences holds it while the library fires its versions-changed callback, which the
    // action queue runs at once on the main thread and which may read the preferences again.
    mutable std::recursive_mutex mutex_;
    media_system_callbacks callbacks_;
    media_system_preferences preferences_;
    media_library library_;
    std::unique_ptr<media_system_module> view_;
    std::unique_ptr<media_system_module> event_handler_;
    std::unique_ptr<media_system_module> task_manager_;
    std::unique_ptr<media_system_module> network_manager_;
    std::unique_ptr<media_system_module> undo_manager_;
    std::atomic<uint32_t> view_refresh_{0};
};

} // namespace vesk::media
