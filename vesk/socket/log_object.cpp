#include "vesk/socket/log_object.h"

#include "vesk/core/log_manager.h"

namespace vesk::socket {

void log_object::log(const std::string& text, int32_t level)
{
    // Not held while the log manager writes: its forwarding may send through a socket that logs in turn.
    if (!logging_enabled_.load())
        return;
    log_manager::instance()->log(text, level, get_log_module(), timing::date_time::now());
}

void log_object::set_log_enabled(bool enabled)
{
    logging_enabled_.store(enabled);
}

bool log_object::is_log_enabled() const
{
    return logging_enabled_.load();
}

} // namespace vesk::socket
