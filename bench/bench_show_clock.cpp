// The show clock is asked for the time by every layer, clip, time line and time-code output of every
// frame, from the main, render and sync threads: a read must cost about one monotonic clock read, take no
// lock a writer could hold and allocate nothing.

#include "bench/support/bench_report.h"
#include "vesk/show/time_engine/time_engine.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <new>
#include <thread>

namespace {

// Every allocation of the process, so that a loop can say how many it made.
std::atomic<uint64_t> bench_show_clock_allocations{0};

void bench_show_clock_gettime(benchmark::State& state)
{
    for (auto _ : state) {
        timespec t{};
        ::clock_gettime(CLOCK_MONOTONIC, &t);
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(bench_show_clock_gettime);

void bench_show_clock_get_current_time(benchmark::State& state)
{
    vesk::time_engine engine(30000, true);
    engine.set_current_time(10e6);
    engine.play();
    const uint64_t before = bench_show_clock_allocations.load();
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.get_current_time());
    state.counters["allocations"] = static_cast<double>(bench_show_clock_allocations.load() - before);
}
BENCHMARK(bench_show_clock_get_current_time);

// The same while the output render thread hands over the frame counter and a sync thread re-anchors the
// clock (each publishes a new anchor the readers must not tear).
void bench_show_clock_get_current_time_with_writers(benchmark::State& state)
{
    vesk::time_engine engine(30000, true);
    engine.set_current_time(10e6);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        while (!stop.load(std::memory_order_relaxed)) {
            engine.set_frame_count(0); // frame lock off: the clock path
            engine.set_speed_keep_anchor(1.0);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.get_current_time());
    stop = true;
    writer.join();
}
BENCHMARK(bench_show_clock_get_current_time_with_writers);

} // namespace

void* operator new(std::size_t size)
{
    bench_show_clock_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bench_support::ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    using bench_support::measure;
    using bench_support::ratio_of;
    reporter.compare("time_engine::get_current_time / clock_gettime(CLOCK_MONOTONIC)",
                     "bench_show_clock_get_current_time", "bench_show_clock_gettime", measure::real_time,
                     ratio_of::ours_over_peer, bench_support::at_most(2.0));
    reporter.compare("time_engine::get_current_time with a writer at 5 kHz / clock_gettime(CLOCK_MONOTONIC)",
                     "bench_show_clock_get_current_time_with_writers", "bench_show_clock_gettime", measure::real_time,
                     ratio_of::ours_over_peer, bench_support::at_most(2.0));
    reporter.check("time_engine::get_current_time, allocations in the timed loop", "bench_show_clock_get_current_time",
                   measure::counter, bench_support::at_most(0.0), "allocations", "allocations");
    benchmark::Shutdown();
    return 0;
}
