#include "vesk/core/log_stream.h"

#include "vesk/core/log_manager.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>

#include <sys/syscall.h>
#include <unistd.h>

namespace vesk {

log_stream log_info(log_level::info);
log_stream log_warning(log_level::warning);
log_stream log_error(log_level::error);
log_stream log_debug(log_level::debug);

uint32_t current_thread_id()
{
    thread_local const uint32_t id = static_cast<uint32_t>(::syscall(SYS_gettid));
    return id;
}

namespace log_stream_detail {

// Past this many threads with a node in one stream, nodes of threads with nothing pending are let go.
constexpr size_t max_idle_threads = 256;

// A double as a default-configured output string stream writes it (general notation, 6 significant
// digits), without building a stream per number.
void append_double(std::string& out, double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    out.append(buffer, result.ptr);
}

// The local date and time; the calendar conversion is done once per second and thread.
timing::date_time now()
{
    struct cache {
        std::time_t second = -1;
        timing::date_time value;
    };
    thread_local cache last;
    const auto clock = std::chrono::system_clock::now();
    const std::time_t second = std::chrono::system_clock::to_time_t(clock);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock.time_since_epoch()).count() % 1000;
    if (second != last.second) {
        std::tm local{};
        localtime_r(&second, &local);
        last.value = timing::date_time(static_cast<int16_t>(local.tm_year + 1900), static_cast<int16_t>(local.tm_mon + 1),
                                       static_cast<int16_t>(local.tm_mday), static_cast<int16_t>(local.tm_wday),
                                       static_cast<int16_t>(local.tm_hour), static_cast<int16_t>(local.tm_min),
                                       static_cast<int16_t>(local.tm_sec), 0);
        last.second = second;
    }
    timing::date_time result = last.value;
    result.millisecond = static_cast<int16_t>(ms);
    return result;
}

} // namespace log_stream_detail

log_stream::log_stream(int32_t level) : level_(level), kept_(!log_manager::is_dropped_level(level)) {}

log_stream::pending_message& log_stream::pending_of(uint32_t thread_id)
{
    auto it = pending_.find(thread_id);
    if (it != pending_.end())
        return it->second;
    if (pending_.size() >= log_stream_detail::max_idle_threads) {
        for (auto old = pending_.begin(); old != pending_.end();)
            old = old->second.active ? std::next(old) : pending_.erase(old);
    }
    return pending_[thread_id];
}

void log_stream::append(std::string_view text)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto& pending = pending_of(current_thread_id());
    pending.active = true;
    pending.text.append(text);
}

log_stream& log_stream::insert(const char* text)
{
    append(text != nullptr ? std::string_view(text) : std::string_view());
    return *this;
}

log_stream& log_stream::insert(std::string_view text)
{
    append(text);
    return *this;
}

log_stream& log_stream::insert(long long value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    append(std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)));
    return *this;
}

log_stream& log_stream::insert(unsigned long long value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    append(std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)));
    return *this;
}

log_stream& log_stream::insert(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    append(std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)));
    return *this;
}

log_stream& log_stream::insert(const math::vector<3, double>& value)
{
    std::string text;
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            text += ' ';
        log_stream_detail::append_double(text, std::isfinite(value[i]) ? value[i] : 0.0);
    }
    append(text);
    return *this;
}

log_stream& log_stream::insert(const log_module& module)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const uint32_t id = current_thread_id();
    flush(id);
    auto& pending = pending_of(id);
    pending.active = true;
    pending.text.clear();
    pending.module = module.module;
    return *this;
}

log_stream& log_stream::end_message()
{
    flush(current_thread_id());
    return *this;
}

void log_stream::flush(uint32_t thread_id)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto it = pending_.find(thread_id);
    if (it == pending_.end() || !it->second.active)
        return;
    // Taken out of the node before the log call: a failed check inside it reports through a stream,
    // possibly this one, on this thread.
    pending_message& pending = it->second;
    std::string text = std::move(pending.text);
    std::string module = std::move(pending.module);
    pending.active = false;
    pending.text.clear();
    pending.module.clear();
    int32_t level = level_;
    log_manager::instance()->log(text, level, module, log_stream_detail::now());
    // Hand the buffer back, so the thread's next message reuses it.
    if (!pending.active && pending.text.capacity() < text.capacity()) {
        text.clear();
        pending.text = std::move(text);
    }
}

} // namespace vesk
