#pragma once

#include "vesk/math/vector/vector.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace vesk {

// Names the module of the message that follows ("io.audio" becomes global.io.audio).
struct log_module {
    explicit log_module(std::string name) : module(std::move(name)) {}
    std::string module;
};

// Ends a message and hands it to the log call.
struct log_end {};

// A text stream of one level. Pieces inserted by one thread are kept apart from those of other
// threads until that thread ends its message.
// Threads: any thread may insert; each thread's message is its own and lives in that thread's own storage,
// so threads that log at the same time share nothing here. A message a thread leaves unfinished when it
// ends is never written.
class log_stream {
public:
    explicit log_stream(int32_t level);
    log_stream(const log_stream&) = delete;
    log_stream& operator=(const log_stream&) = delete;

    // Each insertion tests the level inline first: on the DEBUG stream, which the log call always drops,
    // a message costs no more than these tests.
    log_stream& operator<<(const char* text) { return kept_ ? insert(text) : *this; }
    log_stream& operator<<(const std::string& text) { return kept_ ? insert(std::string_view(text)) : *this; }
    log_stream& operator<<(std::string_view text) { return kept_ ? insert(text) : *this; }
    log_stream& operator<<(int value) { return kept_ ? insert(static_cast<long long>(value)) : *this; }
    log_stream& operator<<(long value) { return kept_ ? insert(static_cast<long long>(value)) : *this; }
    log_stream& operator<<(long long value) { return kept_ ? insert(value) : *this; }
    log_stream& operator<<(unsigned value) { return kept_ ? insert(static_cast<unsigned long long>(value)) : *this; }
    log_stream& operator<<(unsigned long value)
    {
        return kept_ ? insert(static_cast<unsigned long long>(value)) : *this;
    }
    log_stream& operator<<(unsigned long long value) { return kept_ ? insert(value) : *this; }
    log_stream& operator<<(double value) { return kept_ ? insert(value) : *this; }
    log_stream& operator<<(float value) { return *this << static_cast<double>(value); }
    log_stream& operator<<(char value) { return kept_ ? insert(std::string_view(&value, 1)) : *this; }
    log_stream& operator<<(bool value) { return *this << static_cast<int>(value); }
    log_stream& operator<<(const math::vector<3, double>& value) { return kept_ ? insert(value) : *this; }
    log_stream& operator<<(const log_module& module) { return kept_ ? insert(module) : *this; }
    log_stream& operator<<(const log_end&) { return kept_ ? end_message() : *this; }

    template <class E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
    log_stream& operator<<(E value)
    {
        return *this << static_cast<long long>(value);
    }

    int32_t level() const { return level_; }

    // Hands the calling thread's pending message to the log call; nothing when it has none.
    void flush();

private:
    log_stream& insert(const char* text);
    log_stream& insert(std::string_view text);
    log_stream& insert(long long value);
    log_stream& insert(unsigned long long value);
    log_stream& insert(double value);
    log_stream& insert(const math::vector<3, double>& value);
    log_stream& insert(const log_module& module);
    log_stream& end_message();

    void append(std::string_view text);

    const int32_t level_;
    // False for a level the log call always drops (DEBUG): insertions then do nothing at all.
    const bool kept_;
    // Tells this stream's pending message apart in a thread's storage (a stream made later at the same
    // address is another stream).
    const uint64_t serial_;
};

extern log_stream log_info;
extern log_stream log_warning;
extern log_stream log_error;
extern log_stream log_debug;

// The operating-system id of the calling thread, as the logs and the profiler name threads.
uint32_t current_thread_id();

} // namespace vesk
