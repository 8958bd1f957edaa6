#pragma once

#include "vesk/timing/rate_counter.h"

#include <cstdint>
#include <mutex>

namespace vesk::gl {

// The three transfer counters of the texture layer, in megabytes: "GL Write:" (uploads), "GL Read:"
// (read-backs into pictures) and "GL copy:" (copies of the read framebuffer into a texture). Each is a
// rate counter with a period of 1 s that prints its rate when updated.
//
// Threads: any; one mutex guards the three counters.
class texture_statistics {
public:
    static void add_write(double megabytes);
    static void add_read(double megabytes);
    static void add_copy(double megabytes);

    // Megabytes of width x height (x depth) pixels of the given format and type.
    static double megabytes(int64_t width, int64_t height, int64_t depth, uint32_t format, uint32_t data_type);

    // Runs fn(write, read, copy) under the lock (to read or update the rates); fn must not call add_*.
    template <class F>
    static void with_counters(F&& fn)
    {
        std::lock_guard<std::mutex> lock(mutex());
        fn(write_counter(), read_counter(), copy_counter());
    }

private:
    static std::mutex& mutex();
    static timing::rate_counter& write_counter();
    static timing::rate_counter& read_counter();
    static timing::rate_counter& copy_counter();
};

} // namespace vesk::gl
