#pragma once

#include "vesk/core/log_manager.h"
#include "vesk/media/media_library.h"

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

namespace vesk::media::test {

// A media as a refresh would describe a file: name, directory, extension, size and dates.
inline media make_media(const std::string& name, uint64_t size = 1000, uint32_t directory = 7)
{
    media record;
    record.set_name(name);
    record.set_directory_id(directory);
    const size_t dot = name.rfind('.');
    record.set_extension(dot == std::string::npos ? std::string() : name.substr(dot));
    record.set_size(size);
    record.set_creation_date(timing::date_time(2023, 4, 5, 3, 10, 20, 30, 400));
    record.set_modification_date(timing::date_time(2024, 1, 2, 2, 11, 21, 31, 401));
    return record;
}

// Whether another thread can use the library within a generous bound: false means the caller still holds
// the library mutex (the other thread waits for it). The helper thread is always joined.
inline bool library_free_from_other_thread(const media_library& library)
{
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::thread other([&library, &done] {
        library.get_media_count();
        done.set_value();
    });
    const bool free = finished.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    other.join(); // if it was blocked, it proceeds once the caller releases the mutex
    return free;
}

// Counts WARNING entries holding a fragment, logged after construction.
class warning_log {
public:
    warning_log()
    {
        const auto all = log_manager::instance()->messages();
        mark_ = all.empty() ? 0 : all.back().id;
    }
    size_t count(const std::string& fragment) const
    {
        size_t n = 0;
        for (const log_entry& entry : log_manager::instance()->messages())
            if (entry.id > mark_ && entry.level == log_level::warning && entry.text.find(fragment) != std::string::npos)
                ++n;
        return n;
    }

private:
    int64_t mark_ = 0;
};

} // namespace vesk::media::test
