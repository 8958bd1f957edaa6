#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "vesk/timing/clock/clocks.h"

namespace vesk {

// Reports a failed check as one ERROR entry starting with the line "VESK_ASSERT" and returns the
// condition. Never stops the program: callers skip the rest of their work when it returns false.
bool assert_check(bool condition, const char* expression, const char* file, int line, const char* message);

} // namespace vesk

#define VESK_ASSERT_2(condition, message) \
    ::vesk::assert_check(static_cast<bool>(condition), #condition, __FILE__, __LINE__, message)
#define VESK_ASSERT_1(condition) VESK_ASSERT_2(condition, nullptr)
#define VESK_ASSERT_PICK(_1, _2, name, ...) name
// VESK_ASSERT(condition) or VESK_ASSERT(condition, message): the result is the condition. The condition's text,
// spacing included, is part of the report line, so a call whose spacing the formatter would change sits
// between "clang-format off" and "clang-format on".
#define VESK_ASSERT(...) VESK_ASSERT_PICK(__VA_ARGS__, VESK_ASSERT_2, VESK_ASSERT_1, unused)(__VA_ARGS__)

namespace vesk {

// How the system layer reports its own failures: 0 error, 1 warning, 2 information.
using system_log_handler = std::function<void(const std::string&)>;
std::map<int, system_log_handler>& system_log_handlers();
void system_log_error(const std::string& text);

// Text appended to reports that a call site limits to one per run or one per period.
inline constexpr const char* repeated_report_note = "\n(Note: This issue may have been triggered several times.)";

// Reports at most once for the whole run (per call site).
void log_repeated(int32_t level, const std::string& module, const std::string& text);

} // namespace vesk

// VESK_LOG_ONCE(level, module, text): the first pass through the site reports, later ones do not.
#define VESK_LOG_ONCE(level, module, text)                   \
    do {                                                     \
        static std::atomic<bool> vesk_log_once_done_{false}; \
        if (!vesk_log_once_done_.exchange(true))             \
            ::vesk::log_repeated((level), (module), (text)); \
    } while (false)

// VESK_LOG_EVERY(period_ms, level, module, text): reports when period_ms have passed since the
// site's previous report.
#define VESK_LOG_EVERY(period_ms, level, module, text)                                                  \
    do {                                                                                                \
        static std::atomic<uint64_t> vesk_log_every_last_{0};                                           \
        const uint64_t vesk_log_every_now_ = ::vesk::timing::get_milliseconds64();                      \
        if (vesk_log_every_now_ - vesk_log_every_last_.load() > static_cast<uint64_t>(period_ms) - 1) { \
            vesk_log_every_last_.store(vesk_log_every_now_);                                            \
            ::vesk::log_repeated((level), (module), (text));                                            \
        }                                                                                               \
    } while (false)
