#pragma once

// The reporter every benchmark program runs its benchmarks through: the usual console output, plus what
// each benchmark measured in every repetition, so that each comparison with a peer is made from the medians
// of the repetitions (a single run stands for itself) and shows their spread. Each comparison prints one line
// and, when VESK_BENCH_RESULTS names a file, appends one tab-separated row to it (program, benchmark, ours,
// peer, ratio, spread, target, verdict) for scripts/run_benchmarks.sh to gather into one table.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace bench_support {

// CPU seconds the calling thread has used (CLOCK_THREAD_CPUTIME_ID). On llvmpipe the rasteriser runs on
// threads of its own, so a draw's wall time is not what it costs the thread that issues it.
double thread_cpu_seconds();

// Main-thread CPU per iteration of a benchmark loop: made just before the loop, recorded just after it, as
// the counter "main_thread_cpu_s" (seconds per iteration), which measure::main_thread_cpu reads.
class main_thread_cpu {
public:
    main_thread_cpu();
    void record(benchmark::State& state) const;

private:
    double start_;
};

enum class measure {
    real_time,       // wall seconds per iteration
    cpu_time,        // CPU seconds per iteration of the benchmark's thread, as Google Benchmark counts it
    main_thread_cpu, // the counter main_thread_cpu records; the benchmark's thread CPU time without it
    items_rate,      // items per second
    counter,         // the named counter as reported (shown as a time when its name ends in "_s")
};

// How the ratio is formed and what it is held against.
enum class ratio_of { ours_over_peer, peer_over_ours };
enum class target_is { none, at_most, at_least };

struct target {
    target_is kind = target_is::none;
    double value = 0.0;
};
inline target at_most(double value)
{
    return {target_is::at_most, value};
}
inline target at_least(double value)
{
    return {target_is::at_least, value};
}

class ratio_reporter : public benchmark::ConsoleReporter {
public:
    ratio_reporter();

    void ReportRuns(const std::vector<Run>& runs) override;

    // Leaves the single repetitions out of the console when a benchmark was repeated (the aggregates
    // still show); the reporter keeps them all either way.
    void show_aggregates_only(bool on) { aggregates_only_ = on; }

    // The value of every repetition of a benchmark (its run name, e.g. "bm_x/arg:1"; the parts that say
    // how it ran, such as "/real_time" or "/iterations:5", may be left out); empty when it did not run. With aggregates only, the median stands for the repetitions.
    std::vector<double> values(const std::string& name, measure what, const std::string& counter = {}) const;
    // The benchmarks that ran, by run name without the parts that say how they ran (see values).
    std::vector<std::string> names() const;
    // Their median; 0 when the benchmark did not run.
    double median(const std::string& name, measure what, const std::string& counter = {}) const;

    // One comparison of ours with a peer, from the medians of the repetitions of each, with the spread of
    // the ratio over every pair of repetitions (and spread_note, e.g. a spread measured within each run).
    // Prints it and appends it to the results file.
    void compare(const std::string& label, const std::string& ours, const std::string& peer, measure what, ratio_of how,
                 target goal, const std::string& counter = {}, const std::string& spread_note = {}) const;
    // One figure held against a target with no peer (e.g. a share of a core).
    void check(const std::string& label, const std::string& name, measure what, target goal, const std::string& counter,
               const std::string& unit) const;
    // A line for the table that says a comparison could not be made, and why (a peer missing here).
    void note(const std::string& label, const std::string& why) const;

    // "mine / label": the ratios of real time and of main-thread CPU time to the peer (target <= 2.00).
    void print_ratio(const std::string& mine, const std::string& peer, const std::string& label) const;

private:
    struct samples {
        std::vector<const Run*> iterations;
        const Run* median = nullptr;
    };
    const samples* find(const std::string& name) const;
    void emit(const std::string& label, const std::string& ours, const std::string& peer, double ratio,
              const std::string& spread, target goal, double judged) const;

    std::vector<std::unique_ptr<Run>> kept_;
    std::map<std::string, samples> runs_;
    bool aggregates_only_ = false;
};

} // namespace bench_support
