#include "vesk/threading/scoped_timer.h"

#include "vesk/timing/clock/clocks.h"

#include <iostream>
#include <sstream>

namespace vesk {

scoped_timer::scoped_timer(std::string name, clock_function clock)
    : name_(std::move(name)), clock_(clock ? std::move(clock) : clock_function(&timing::get_milliseconds64)),
      start_ms_(clock_())
{
}

scoped_timer::~scoped_timer()
{
    const uint64_t now = clock_();
    const double elapsed_seconds = static_cast<double>(now >= start_ms_ ? now - start_ms_ : 0) / 1000.0;
    // One piece per line, so lines of several threads do not interleave.
    std::ostringstream line;
    line << name_ << " duration : " << elapsed_seconds << " sec\n";
    std::cout << line.str() << std::flush;
}

} // namespace vesk
