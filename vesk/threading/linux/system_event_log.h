#pragma once

// The system's event log, on syslog: one information entry per message under the given source name.
// Nothing is reported as unavailable; when no syslog daemon listens the entry is lost silently, as
// syslog does.

#include <string>

namespace vesk::threading {

bool write_to_system_event_log(const std::string& source, const std::string& message);

} // namespace vesk::threading
