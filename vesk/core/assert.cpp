#include "vesk/core/assert.h"

#include "vesk/core/log_manager.h"
#include "vesk/core/log_stream.h"

namespace vesk {

bool assert_check(bool condition, const char* expression, const char* file, int line, const char* message)
{
    if (condition)
        return true;
    std::string report = "File: ";
    report += file != nullptr ? file : "";
    report += "\nLine: " + std::to_string(line) + "\nAssertion: ";
    report += expression != nullptr ? expression : "";
    if (message != nullptr) {
        report += "\nMsg: ";
        report += message;
    }
    report += '\n';
    log_error << "VESK_ASSERT\n" << report << log_end();
    return false;
}

std::map<int, system_log_handler>& system_log_handlers()
{
    static std::map<int, system_log_handler> handlers = [] {
        std::map<int, system_log_handler> table;
        const auto forward = [](int32_t level) {
            return [level](const std::string& text) {
                int32_t l = level;
                log_manager::instance()->log(text, l, std::string(), timing::date_time::now());
            };
        };
        table[0] = forward(log_level::error);
        table[1] = forward(log_level::warning);
        table[2] = forward(log_level::info);
        return table;
    }();
    return handlers;
}

void system_log_error(const std::string& text)
{
    auto& handlers = system_log_handlers();
    auto it = handlers.find(0);
    if (it != handlers.end() && it->second)
        it->second(text);
}

void log_repeated(int32_t level, const std::string& module, const std::string& text)
{
    log_manager::instance()->log(text + repeated_report_note, level, module, timing::date_time::now());
}

} // namespace vesk
