#include "vesk/media/media_system.h"

namespace vesk::media {

media_system::media_system(media_system_modules modules)
    : view_(std::move(modules.view)), event_handler_(std::move(modules.event_handler)),
      task_manager_(std::move(modules.task_manager)), network_manager_(std::move(modules.network_manager)),
      undo_manager_(std::move(modules.undo_manager))
{
    // Every member exists before any module starts, so a starting module may use any other.
    media_system_module* const in_order[] = {view_.get(), event_handler_.get(), task_manager_.get(),
                                             network_manager_.get(), undo_manager_.get()};
    for (media_system_module* module : in_order)
        if (module != nullptr)
            module->media_system_ = this;
    for (media_system_module* module : in_order)
        if (module != nullptr)
            module->start();
}

media_system::~media_system()
{
    // Modules go in reverse order of construction, before the library they may still use.
    undo_manager_.reset();
    network_manager_.reset();
    task_manager_.reset();
    event_handler_.reset();
    view_.reset();
}

media_system_callbacks media_system::get_callbacks() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return callbacks_;
}

void media_system::set_callbacks(const media_system_callbacks& callbacks)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    callbacks_ = callbacks;
}

media_system_preferences media_system::get_preferences() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return preferences_;
}

void media_system::set_preferences(const media_system_preferences& preferences)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (preferences == preferences_) {
        // The per-frame store of an unchanged record: only the preference panel looks again.
        view_refresh_.fetch_or(refresh_preferences_view);
        return;
    }
    preferences_ = preferences;
    // Media-system mutex, then the library's: the library never calls back into the media system.
    library_.set_watch_folder_parameters(preferences_.watch_folder_parameters);
    library_.set_versioning(preferences_.preferred_media, preferences_.prefer_latest_media);
    view_refresh_.fetch_or(refresh_preferences_view | refresh_media_views);
}

void media_system::update_modules()
{
    media_system_module* const in_order[] = {event_handler_.get(), task_manager_.get(), network_manager_.get(),
                                             undo_manager_.get()};
    for (media_system_module* module : in_order)
        if (module != nullptr)
            module->update();
}

uint32_t media_system::take_view_refresh()
{
    return view_refresh_.exchange(0);
}

} // namespace vesk::media
