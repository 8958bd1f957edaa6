#pragma once

// media_task: what the media library's background tasks announce on the observable "MEDIA_TASK_MANAGER", as
// far as their observers read it. A task's fields are read under the task's own mutex. The task manager
// itself (import, conversion, transfers) comes with the media tasks; the records here are the shape it sends.
//
// Threads: tasks run on worker threads; observers copy what they need under the task mutex.

#include "vesk/core/observer.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace vesk::media {

// Task type ids observers test.
enum media_task_type : int32_t {
    media_task_type_refresh_library = 5,
    media_task_type_select_playlist = 7,
    media_task_type_select_medias = 17,
};

class media_task {
public:
    virtual ~media_task() = default;
    virtual int32_t get_type_id() const = 0;
    std::mutex& get_mutex() const { return mutex_; }

private:
    mutable std::mutex mutex_;
};

class media_task_refresh_library : public media_task {
public:
    int32_t get_type_id() const override { return media_task_type_refresh_library; }
};

class media_task_select_playlist : public media_task {
public:
    int32_t get_type_id() const override { return media_task_type_select_playlist; }
    std::string playlist_name_; // under the task mutex
};

class media_task_select_medias : public media_task {
public:
    int32_t get_type_id() const override { return media_task_type_select_medias; }
    std::set<std::string> media_names_; // under the task mutex ("media_name")
    bool double_click_selection_ = false;
};

// The notification of the task manager; kind 8: the task has finished (and is in the finished list).
class media_task_notification : public base_notification {
public:
    static constexpr int32_t kind_finished = 8;
    static constexpr const char* type_name = "MEDIA_TASK_NOTIFICATION_TYPE";

    media_task_notification(int32_t kind, std::shared_ptr<media_task> task) : kind(kind), task(std::move(task)) {}
    std::string get_type() const override { return type_name; }

    int32_t kind = 0;
    std::shared_ptr<media_task> task;
};

} // namespace vesk::media
