#include "vesk/core/log_stream.h"

#include "vesk/core/log_manager.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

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

// A thread's message in the making on one stream. The slot and its text buffer stay with the thread between
// messages (active tells whether a message is pending), so a message costs no allocation of its own.
struct pending_message {
    uint64_t stream = 0;
    bool active = false;
    std::string text;
    std::string module;
};

// Streams numbered below this have their slot at their number in every thread (the four global streams
// and a few more); a thread keeps at most max_other_slots of later streams, letting go of idle ones.
constexpr uint64_t direct_slots = 16;
constexpr size_t max_other_slots = 16;

std::atomic<uint64_t> next_serial{1};

struct thread_messages;

// The calling thread's messages, and whether they have gone at thread exit. Both trivially destructible:
// reading them costs no initialisation check, and they can still be read after the messages have gone.
thread_local thread_messages* thread_messages_of = nullptr;
thread_local bool thread_messages_gone = false;

struct thread_messages {
    std::vector<pending_message> direct; // at the stream's number
    std::vector<pending_message> others;
    ~thread_messages()
    {
        thread_messages_of = nullptr;
        thread_messages_gone = true;
    }
};

thread_messages& own_thread_messages()
{
    if (thread_messages_of == nullptr) {
        thread_local thread_messages messages;
        thread_messages_of = &messages;
    }
    return *thread_messages_of;
}

// The messages of threads that log while they end, after their own storage has gone (from another
// thread-local destructor); keyed by stream and thread.
std::mutex& late_mutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<std::pair<uint64_t, uint32_t>, pending_message>& late_messages()
{
    static std::map<std::pair<uint64_t, uint32_t>, pending_message> messages;
    return messages;
}

// The calling thread's slot of a stream, made when missing. The reference holds until the thread's next
// slot is made: not across a log call.
pending_message& slot_of(uint64_t stream)
{
    thread_messages& messages = own_thread_messages();
    if (stream < direct_slots) {
        if (messages.direct.size() <= stream)
            messages.direct.resize(direct_slots);
        return messages.direct[stream];
    }
    auto& slots = messages.others;
    for (auto& slot : slots) {
        if (slot.stream == stream)
            return slot;
    }
    if (slots.size() >= max_other_slots)
        slots.erase(std::remove_if(slots.begin(), slots.end(), [](const pending_message& m) { return !m.active; }),
                    slots.end());
    slots.emplace_back().stream = stream;
    return slots.back();
}

// Runs change on the calling thread's pending message of a stream.
template <class Change>
void change_pending(uint64_t stream, Change&& change)
{
    if (!thread_messages_gone) {
        change(slot_of(stream));
        return;
    }
    std::lock_guard<std::mutex> lock(late_mutex());
    const auto key = std::make_pair(stream, current_thread_id());
    auto& pending = late_messages()[key];
    pending.stream = stream;
    change(pending);
    if (!pending.active)
        late_messages().erase(key);
}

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
        last.value = timing::date_time(static_cast<int16_t>(local.tm_year + 1900),
                                       static_cast<int16_t>(local.tm_mon + 1), static_cast<int16_t>(local.tm_mday),
                                       static_cast<int16_t>(local.tm_wday), static_cast<int16_t>(local.tm_hour),
                                       static_cast<int16_t>(local.tm_min), static_cast<int16_t>(local.tm_sec), 0);
        last.second = second;
    }
    timing::date_time result = last.value;
    result.millisecond = static_cast<int16_t>(ms);
    return result;
}

} // namespace log_stream_detail

log_stream::log_stream(int32_t level)
    : level_(level), kept_(!log_manager::is_dropped_level(level)),
      serial_(log_stream_detail::next_serial.fetch_add(1, std::memory_order_relaxed))
{
}

void log_stream::append(std::string_view text)
{
    log_stream_detail::change_pending(serial_, [&](log_stream_detail::pending_message& pending) {
        pending.active = true;
        pending.text.append(text);
    });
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
    flush();
    log_stream_detail::change_pending(serial_, [&](log_stream_detail::pending_message& pending) {
        pending.active = true;
        pending.text.clear();
        pending.module = module.module;
    });
    return *this;
}

log_stream& log_stream::end_message()
{
    flush();
    return *this;
}

void log_stream::flush()
{
    // Taken out of the slot before the log call: a failed check inside it reports through a stream,
    // possibly this one, on this thread.
    bool active = false;
    std::string text;
    std::string module;
    log_stream_detail::change_pending(serial_, [&](log_stream_detail::pending_message& pending) {
        active = pending.active;
        if (!active)
            return;
        text = std::move(pending.text);
        module = std::move(pending.module);
        pending.active = false;
        pending.text.clear();
        pending.module.clear();
    });
    if (!active)
        return;
    int32_t level = level_;
    log_manager::instance()->log(text, level, module, log_stream_detail::now());
    // Hand the buffers back, so the thread's next message reuses them.
    log_stream_detail::change_pending(serial_, [&](log_stream_detail::pending_message& pending) {
        if (pending.active)
            return;
        if (pending.text.capacity() < text.capacity()) {
            text.clear();
            pending.text = std::move(text);
        }
        if (pending.module.capacity() < module.capacity()) {
            module.clear();
            pending.module = std::move(module);
        }
    });
}

} // namespace vesk
