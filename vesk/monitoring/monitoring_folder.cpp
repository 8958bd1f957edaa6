#include "vesk/monitoring/monitoring_folder.h"

#include "vesk/core/directory_manager.h"
#include "vesk/core/log_stream.h"

#include <filesystem>
#include <system_error>

namespace vesk::monitoring {

std::string get_monitoring_folder()
{
    const std::string folder = directory_manager::instance()->get_directory(monitoring_directory);
    if (folder.empty()) {
        log_error << log_module("monitoring") << "The monitoring folder is not known: no project folder was set up."
                  << log_end();
        return folder;
    }
    std::error_code error;
    if (std::filesystem::is_directory(folder, error))
        return folder;
    std::filesystem::create_directory(folder, error);
    if (error || !std::filesystem::is_directory(folder, error)) {
        log_error << log_module("monitoring") << "Cannot create the monitoring folder \"" << folder
                  << "\": " << error.message() << ". Check that the project folder exists and is writable."
                  << log_end();
        return std::string();
    }
    return folder;
}

} // namespace vesk::monitoring
