#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vesk {

// A named stopwatch: when it goes out of scope it prints "<name> duration : <seconds> sec" on
// standard output. Threads: build and destroy it on one thread.
class scoped_timer {
public:
    using clock_function = std::function<uint64_t()>;

    // clock: the millisecond clock (monotonic; tests give their own).
    explicit scoped_timer(std::string name, clock_function clock = nullptr);
    ~scoped_timer();
    scoped_timer(const scoped_timer&) = delete;
    scoped_timer& operator=(const scoped_timer&) = delete;

private:
    std::string name_;
    clock_function clock_;
    uint64_t start_ms_ = 0;
};

} // namespace vesk
