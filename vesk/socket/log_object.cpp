#include "vesk/socket/log_object.h"

#include "vesk/core/log_manager.h"

namespace vesk::socket {

void log_object::log(const std::string& text, int32_t level)
{
    std::lock_guard<std::recursive_mutex> lock(log_mutex_);
    if (!logging_enabled_)
        return;
    log_manager::instance()->log(text, level, get_log_module(), timing::date_time::now());
}

void log_object::set_log_enabled(bool enabled)
{
    std::lock_guard<std::recursive_mutex> lock(log_mutex_);
    logging_enabled_ = enabled;
}

bool log_object::is_log_enabled() const
{
    std::lock_guard<std::recursive_mutex> lock(log_mutex_);
    return logging_enabled_;
}

} // namespace vesk::socket
