// Feeds arbitrary bytes to every reader of time values: the timecode text a user types and the <time>
// element of persistent text. Neither may crash, hang or allocate beyond the input; a refused text must
// leave the time as it was.
#include "fuzz/fuzz_support.h"
#include "vesk/core/log_manager.h"
#include "vesk/timing/time.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vesk::fuzz::quiet_log("fuzz_time");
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
