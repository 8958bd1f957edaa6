#pragma once

#include <cstdint>
#include <random>

namespace vesk::calibration {

// The pseudo-random source of the calibration solvers: values 0 to 32767, the range the sampling
// code was written for. Every thread has its own generator, started from the same fixed seed, so a
// run is reproducible on its thread and repeated runs on one thread continue one sequence (they do
// not draw the same samples again). Nothing here touches the C library's rand().
// Threads: any; each thread sees only its own state.
class solver_random {
public:
    static constexpr std::uint32_t default_seed = 0x5eed1234u;
    static constexpr int max_value = 32767;

    explicit solver_random(std::uint32_t seed = default_seed) : engine_(seed) {}

    // The next value, 0 to 32767.
    int next() { return static_cast<int>(engine_() >> 17); }
    void seed(std::uint32_t seed) { engine_.seed(seed); }

    // The calling thread's generator.
    static solver_random& for_this_thread()
    {
        thread_local solver_random generator;
        return generator;
    }

private:
    std::mt19937 engine_;
};

} // namespace vesk::calibration
