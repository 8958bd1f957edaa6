// Every benchmark program logs into a private temporary folder (removed at exit), never into the working
// folder; a benchmark that measures the log sets its own folder and options on top of this.
#include "vesk/core/log_manager.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct bench_log_folder {
    bench_log_folder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vesk_bench_logs_XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            return;
        folder = pattern;
        vesk::log_manager::set_log_directory(folder);
    }
    ~bench_log_folder()
    {
        std::error_code ec;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ec);
    }
    std::string folder;
};

const bench_log_folder bench_log_folder_instance;

} // namespace
