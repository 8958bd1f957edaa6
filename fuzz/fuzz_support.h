#pragma once

// Shared set-up of the fuzz programs. Refused inputs are logged hundreds of thousands of times a minute:
// the log goes to a private temporary folder (removed at exit) without standard output, and is stopped
// unless the target needs it running, so each line is still built and then dropped.

#include "vesk/core/log_manager.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace vesk::fuzz {

inline void quiet_log(const std::string& name, bool keep_running = false)
{
    static std::string folder;
    std::string pattern = (std::filesystem::temp_directory_path() / (name + "_logs_XXXXXX")).string();
    if (::mkdtemp(pattern.data()) != nullptr) {
        folder = pattern;
        log_manager::set_log_directory(folder);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        });
    }
    log_file_options options = log_manager::options();
    options.write_standard_output = false;
    log_manager::set_options(options);
    if (!keep_running)
        log_manager::instance()->stop();
}

} // namespace vesk::fuzz
