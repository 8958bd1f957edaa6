// The profiler scope beside an empty loop: what a call site pays for a named section when profiling is off
// (the usual case: one atomic load and one flag read, no name built) and when it is on (version 1 and
// version 2 repositories). Reports each cost in nanoseconds beside the empty loop's, with the ratio and the
// excess; the target with profiling off is an excess of a few nanoseconds at most.
#include "vesk/core/config_singleton.h"
#include "vesk/core/log_manager.h"
#include "vesk/monitoring/monitoring_singleton.h"
#include "vesk/monitoring/profile_scope.h"

#include "bench/support/bench_report.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using vesk::monitoring::monitoring_singleton;
using vesk::monitoring::profile_scope;

std::string& log_folder()
{
    static std::string folder;
    return folder;
}

void BM_empty_loop(benchmark::State& state)
{
    int64_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(i);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

// Profiling off: version 1 current and disabled.
void BM_scope_off(benchmark::State& state)
{
    monitoring_singleton* front = monitoring_singleton::instance();
    front->use_repository_v1();
    front->repository_v1()->set_enabled(false);
    int64_t i = 0;
    for (auto _ : state) {
        profile_scope scope("bench::section");
        benchmark::DoNotOptimize(i);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_scope_off_graphics(benchmark::State& state)
{
    monitoring_singleton* front = monitoring_singleton::instance();
    front->use_repository_v1();
    front->repository_v1()->set_enabled(false);
    int64_t i = 0;
    for (auto _ : state) {
        profile_scope scope("gl_vertex::draw_arrays()", profile_scope::kind::graphics);
        benchmark::DoNotOptimize(i);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_begin_end_off(benchmark::State& state)
{
    monitoring_singleton* front = monitoring_singleton::instance();
    front->use_repository_v1();
    front->repository_v1()->set_enabled(false);
    int64_t i = 0;
    for (auto _ : state) {
        front->begin_profile("bench::section");
        benchmark::DoNotOptimize(i);
        front->end_profile("bench::section");
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_scope_on_v1(benchmark::State& state)
{
    monitoring_singleton* front = monitoring_singleton::instance();
    front->use_repository_v1();
    front->repository_v1()->set_enabled(true);
    int64_t i = 0;
    for (auto _ : state) {
        profile_scope scope("bench::section");
        benchmark::DoNotOptimize(i);
        ++i;
    }
    front->repository_v1()->set_enabled(false);
    front->repository_v1()->reset_period();
    state.SetItemsProcessed(state.iterations());
}

void BM_scope_on_v2(benchmark::State& state)
{
    monitoring_singleton* front = monitoring_singleton::instance();
    front->use_repository_v2();
    front->repository_v2()->set_enabled(true);
    int64_t i = 0;
    for (auto _ : state) {
        profile_scope scope("bench::section");
        benchmark::DoNotOptimize(i);
        ++i;
    }
    front->use_repository_v1();
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_empty_loop);
BENCHMARK(BM_scope_off);
BENCHMARK(BM_scope_off_graphics);
BENCHMARK(BM_begin_end_off);
BENCHMARK(BM_scope_on_v1);
BENCHMARK(BM_scope_on_v2);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    char pattern[] = "/tmp/bench_profiler_XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    log_folder() = pattern;
    vesk::log_manager::set_log_directory(log_folder());
    vesk::log_file_options options;
    options.write_standard_output = false;
    vesk::log_manager::set_options(options);

    bench_support::ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double empty = reporter.median("BM_empty_loop", bench_support::measure::real_time);
    for (const char* name :
         {"BM_scope_off", "BM_scope_off_graphics", "BM_begin_end_off", "BM_scope_on_v1", "BM_scope_on_v2"}) {
        reporter.compare(std::string(name) + " / empty loop", name, "BM_empty_loop", bench_support::measure::real_time,
                         bench_support::ratio_of::ours_over_peer, {});
        const double cost = reporter.median(name, bench_support::measure::real_time);
        if (cost > 0 && empty > 0)
            std::printf("  excess over the empty loop: %+.2f ns%s\n", (cost - empty) * 1e9,
                        std::string(name).find("_off") != std::string::npos ? " (a few ns at most is the target)" : "");
    }
    vesk::log_manager::instance()->stop();
    std::error_code ec;
    std::filesystem::remove_all(log_folder(), ec);
    benchmark::Shutdown();
    return 0;
}
