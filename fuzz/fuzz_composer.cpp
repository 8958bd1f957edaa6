// The composer reader and its <layer_parameters>: any text, no crash, hang or unbounded list; a damaged
// <source_ids_size> never grows the list past what the element holds or the composer's limit.
#include "fuzz/fuzz_support.h"
#include "vesk/show/composer.h"

#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vesk::fuzz::quiet_log("fuzz_composer");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream in(text);
    vesk::show::composer record;
    vesk::show::read_composer(in, record);
    if (record.sources.size() > static_cast<size_t>(vesk::show::composer::max_sources))
        __builtin_trap();
    std::ostringstream out;
    vesk::show::write_composer(out, record);
    return 0;
}
