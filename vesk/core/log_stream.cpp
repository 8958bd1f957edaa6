#include "vesk/core/log_stream.h"

#include "vesk/core/log_manager.h"

#include <cmath>
#include <sstream>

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

namespace {

// A fresh default stream per insertion, so no formatting state carries over.
template <class T>
std::string format_default(const T& value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

} // namespace

log_stream::log_stream(int32_t level) : level_(level) {}

void log_stream::append(std::string_view text)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    pending_[current_thread_id()].text.append(text);
}

log_stream& log_stream::operator<<(const char* text)
{
    append(text != nullptr ? std::string_view(text) : std::string_view());
    return *this;
}
log_stream& log_stream::operator<<(const std::string& text)
{
    append(text);
    return *this;
}
log_stream& log_stream::operator<<(std::string_view text)
{
    append(text);
    return *this;
}
log_stream& log_stream::operator<<(int value)
{
    append(std::to_string(value));
    return *this;
}
log_stream& log_stream::operator<<(long value)
{
    append(std::to_string(value));
    return *this;
}
log_stream& log_stream::operator<<(long long value)
{
    append(std::to_string(value));
    return *this;
}
log_stream& log_stream::operator<<(unsigned value)
{
    append(std::to_string(value));
    return *this;
}
log_stream& log_stream::operator<<(unsigned long value)
{
    append(std::to_string(value));
    return *this;
}
log_stream& log_stream::operator<<(unsigned long long value)
{
    append(std::to_string(value));
    return *this;
}
log_stream& log_stream::operator<<(double value)
{
    append(format_default(value));
    return *this;
}
log_stream& log_stream::operator<<(char value)
{
    append(std::string_view(&value, 1));
    return *this;
}

log_stream& log_stream::operator<<(const math::vector<3, double>& value)
{
    std::string text;
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            text += ' ';
        text += format_default(std::isfinite(value[i]) ? value[i] : 0.0);
    }
    append(text);
    return *this;
}

log_stream& log_stream::operator<<(const log_module& module)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const uint32_t id = current_thread_id();
    flush(id);
    pending_[id] = pending_message{std::string(), module.module};
    return *this;
}

log_stream& log_stream::operator<<(const log_end&)
{
    flush(current_thread_id());
    return *this;
}

void log_stream::flush(uint32_t thread_id)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto it = pending_.find(thread_id);
    if (it == pending_.end())
        return;
    pending_message message = std::move(it->second);
    pending_.erase(it);
    int32_t level = level_;
    log_manager::instance()->log(message.text, level, message.module, timing::date_time::now());
}

} // namespace vesk
