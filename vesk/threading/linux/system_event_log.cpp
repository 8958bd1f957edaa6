#include "vesk/threading/linux/system_event_log.h"

#include <syslog.h>

namespace vesk::threading {

bool write_to_system_event_log(const std::string& source, const std::string& message)
{
    // syslog keeps the identity pointer until closelog, so both calls stay within this function.
    ::openlog(source.c_str(), LOG_PID, LOG_USER);
    ::syslog(LOG_INFO, "%s", message.c_str());
    ::closelog();
    return true;
}

} // namespace vesk::threading
