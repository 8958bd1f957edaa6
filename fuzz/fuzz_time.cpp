// Feeds arbitrary bytes to every reader of time values: the timecode text a user types and the <time>
// element of persistent text. Neither may crash, hang or allocate beyond the input; a refused text must
// leave the time as it was.
#include "vesk/core/log_manager.h"
#include "vesk/timing/time.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

// Refused inputs are logged, hundreds of thousands of times a minute: the log is stopped, so each log
// line is still built and then dropped instead of filling the disk.
namespace {
std::string log_folder;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char folder[] = "/tmp/fuzz_time_logs_XXXXXX";
    if (::mkdtemp(folder) != nullptr) {
        log_folder = folder;
        vesk::log_manager::set_log_directory(log_folder);
        std::atexit([] { std::filesystem::remove_all(log_folder); });
    }
    vesk::log_file_options options = vesk::log_manager::options();
    options.write_standard_output = false;
    vesk::log_manager::set_options(options);
    vesk::log_manager::instance()->stop();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    vesk::timing::time typed(12345.0);
    if (!vesk::timing::time::from_string(text, typed) && typed.microseconds() != 12345.0)
        std::abort();
    (void)typed.to_string();
    (void)typed.hundredths();
    (void)typed.to_timecode_number();

    std::istringstream stream(text);
    vesk::timing::time stored(-5.0);
    if (!vesk::timing::read_time(stream, stored) && stored.microseconds() != -5.0)
        std::abort();
    // Whatever was read writes back and reads back the same.
    std::stringstream again;
    vesk::timing::write_time(again, stored);
    vesk::timing::time reread;
    if (!vesk::timing::read_time(again, reread) ||
        (std::isfinite(stored.microseconds()) && reread.microseconds() != stored.microseconds()))
        std::abort();
    return 0;
}
