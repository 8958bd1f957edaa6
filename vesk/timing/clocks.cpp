#include "vesk/timing/clocks.h"

#include <chrono>

namespace vesk::timing {

uint64_t get_milliseconds64()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

uint32_t get_milliseconds()
{
    return static_cast<uint32_t>(get_milliseconds64());
}

} // namespace vesk::timing
