#pragma once

// Atomic replacement of a small settings file on Linux: the text goes to a temporary file in the same
// folder (mode 0644), is flushed to the disk (fsync), renamed over the target, and the folder is flushed
// so that the rename itself survives a power cut. Readers see the old file or the new one, never a part.

#include <string>

namespace vesk::socket::platform {

// True when the file now holds the text; otherwise error names the step that failed and the reason.
bool network_config_write_atomically(const std::string& path, const std::string& text, std::string& error);

} // namespace vesk::socket::platform
