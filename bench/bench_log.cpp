// The log call beside spdlog's asynchronous logger, in one program: a message with a module, a text, an
// integer and a double, formatted on the caller's thread and queued for a writer thread that appends the
// lines to a file in a temporary folder. Also the dropped call (a DEBUG message), which must cost nothing.
// spdlog runs in both of its asynchronous modes: blocking (a full queue makes the caller wait) and
// drop-oldest (a full queue loses its oldest message), the fair peer of a log call that never waits.
// Prints messages per second, the ratio to spdlog for each pair, and how the total rate of four logging
// threads compares with one. Where a side loses messages rather than wait (our full thread queue refuses
// the newest, spdlog's drop-oldest queue overwrites), the share lost is shown and a second ratio counts
// only the messages that reached the writer: when one writer thread cannot write what four threads log,
// the call rate says what logging costs the callers, the kept rate what reaches the file.
#include "vesk/core/log_manager.h"
#include "vesk/core/log_stream.h"

#include <benchmark/benchmark.h>
#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/sinks/basic_file_sink.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string& bench_folder()
{
    static std::string folder;
    return folder;
}

// spdlog set up like the log manager: one writer thread, one file, our line layout; one logger per mode.
std::shared_ptr<spdlog::async_logger>& spdlog_blocking_logger()
{
    static std::shared_ptr<spdlog::async_logger> logger;
    return logger;
}

std::shared_ptr<spdlog::async_logger>& spdlog_drop_oldest_logger()
{
    static std::shared_ptr<spdlog::async_logger> logger;
    return logger;
}

// The drop-oldest logger's pool, which counts the messages it overwrote.
std::shared_ptr<spdlog::details::thread_pool>& spdlog_drop_oldest_pool()
{
    static std::shared_ptr<spdlog::details::thread_pool> pool;
    return pool;
}

std::shared_ptr<spdlog::async_logger> make_spdlog_logger(const std::string& file,
                                                         spdlog::async_overflow_policy policy)
{
    // Each logger has its own pool (queue and writer thread), as the log manager has its own writer.
    auto pool = std::make_shared<spdlog::details::thread_pool>(8192, 1);
    if (policy == spdlog::async_overflow_policy::overrun_oldest)
        spdlog_drop_oldest_pool() = pool;
    auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(bench_folder() + "/" + file, true);
    auto logger = std::make_shared<spdlog::async_logger>("global.bench.module", sink, pool, policy);
    logger->set_pattern("[%n] - %l - %Y/%m/%d - %H:%M:%S : %v");
    logger->set_level(spdlog::level::info);
    // The pool must outlive the logger's last message; keep it with the program.
    static std::vector<std::shared_ptr<spdlog::details::thread_pool>> keep_pools;
    keep_pools.push_back(pool);
    return logger;
}

void setup_loggers()
{
    char pattern[] = "/tmp/bench_log_XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    bench_folder() = pattern;
    vesk::log_manager::set_log_directory(bench_folder());
    vesk::log_file_options options;
    options.write_standard_output = false; // the benchmark's own report goes there
    options.writer_period_ms = 10;         // keeps the queue short, as spdlog's bounded queue is
    vesk::log_manager::set_options(options);
    vesk::log_manager::instance();

    spdlog_blocking_logger() = make_spdlog_logger("spdlog_blocking.txt", spdlog::async_overflow_policy::block);
    spdlog_drop_oldest_logger() =
        make_spdlog_logger("spdlog_drop_oldest.txt", spdlog::async_overflow_policy::overrun_oldest);
}

void teardown_loggers()
{
    vesk::log_manager::instance()->stop();
    spdlog_blocking_logger().reset();
    spdlog_drop_oldest_logger().reset();
    std::error_code ec;
    std::filesystem::remove_all(bench_folder(), ec);
}

// Neither side of the drop-oldest pair waits for a writer that falls behind: ours refuses the line, spdlog
// overwrites its oldest queued message. The share of messages lost that way in one run is reported as the
// counter "lost", so a rate bought by losing lines shows as such. Thread 0 reads the counts; the other
// threads wait at the benchmark's barriers before and after their loops.
class lost_counter {
public:
    lost_counter(benchmark::State& state, std::function<uint64_t()> read) : state_(state), read_(std::move(read))
    {
        if (state_.thread_index() == 0)
            before_ = read_();
    }
    void finish()
    {
        if (state_.thread_index() != 0)
            return;
        const double calls = static_cast<double>(state_.iterations()) * state_.threads();
        state_.counters["lost"] = static_cast<double>(read_() - before_) / calls;
    }

private:
    benchmark::State& state_;
    std::function<uint64_t()> read_;
    uint64_t before_ = 0;
};

uint64_t vesk_refused_lines()
{
    // Refusals are counted when the writer takes the queues: take them now.
    vesk::log_manager::instance()->flush();
    return vesk::log_manager::instance()->refused_lines();
}

void BM_vesk_log_call(benchmark::State& state)
{
    lost_counter lost(state, vesk_refused_lines);
    int64_t i = 0;
    for (auto _ : state) {
        vesk::log_info << vesk::log_module("bench.module") << "message number " << i << " value " << 3.25
                       << vesk::log_end();
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
    lost.finish();
}

void spdlog_call(benchmark::State& state, spdlog::async_logger& logger,
                 const std::shared_ptr<spdlog::details::thread_pool>& pool)
{
    lost_counter lost(state, [&] { return pool ? static_cast<uint64_t>(pool->overrun_counter()) : 0; });
    int64_t i = 0;
    for (auto _ : state) {
        logger.info("message number {} value {}", i, 3.25);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
    lost.finish();
}

void BM_spdlog_blocking_call(benchmark::State& state)
{
    spdlog_call(state, *spdlog_blocking_logger(), nullptr);
}

void BM_spdlog_drop_oldest_call(benchmark::State& state)
{
    spdlog_call(state, *spdlog_drop_oldest_logger(), spdlog_drop_oldest_pool());
}

void BM_vesk_log_dropped(benchmark::State& state)
{
    int64_t i = 0;
    for (auto _ : state) {
        vesk::log_debug << vesk::log_module("bench.module") << "message number " << i << " value " << 3.25
                        << vesk::log_end();
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_spdlog_blocking_dropped(benchmark::State& state)
{
    auto& logger = *spdlog_blocking_logger();
    int64_t i = 0;
    for (auto _ : state) {
        logger.debug("message number {} value {}", i, 3.25);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_vesk_log_call)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_spdlog_drop_oldest_call)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_spdlog_blocking_call)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_vesk_log_dropped)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_spdlog_blocking_dropped)->Threads(1)->Threads(4)->UseRealTime();

// Keeps each run's rate, so the ratios can be printed at the end.
class ratio_reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // With --benchmark_repetitions the median stands for the run; otherwise the single run does.
        for (const auto& run : runs) {
            const auto it = run.counters.find("items_per_second");
            if (it == run.counters.end())
                continue;
            const std::string name = run.run_name.str();
            const auto lost_share = run.counters.find("lost");
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians[name] = it->second.value;
                if (lost_share != run.counters.end())
                    lost[name] = lost_share->second.value;
            } else if (run.run_type == Run::RT_Iteration && medians.count(name) == 0) {
                rates[name] = it->second.value;
                if (lost_share != run.counters.end())
                    lost[name] = lost_share->second.value;
            }
        }
        for (const auto& [name, rate] : medians)
            rates[name] = rate;
    }
    std::map<std::string, double> rates;
    std::map<std::string, double> medians;
    std::map<std::string, double> lost; // share of the calls whose message was lost, where counted
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    setup_loggers();
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    teardown_loggers();

    const auto rate = [&](const std::string& name) {
        const auto it = reporter.rates.find(name);
        return it == reporter.rates.end() ? 0.0 : it->second;
    };
    const auto ratio_line = [&](const std::string& ours, const std::string& peer, const char* target) {
        const double a = rate(ours);
        const double b = rate(peer);
        if (a <= 0 || b <= 0)
            return;
        std::printf("  %-44s %12.0f /s   %-48s %12.0f /s   ratio %.2f   (target %s)", ours.c_str(), a,
                    peer.c_str(), b, a / b, target);
        const auto lost_a = reporter.lost.find(ours);
        const auto lost_b = reporter.lost.find(peer);
        if (lost_a != reporter.lost.end() && lost_b != reporter.lost.end() && lost_b->second < 1) {
            // Calls whose message reached the writer, per second: the same comparison without what was lost.
            std::printf("   lost %.0f%% / %.0f%%, kept ratio %.2f", 100 * lost_a->second, 100 * lost_b->second,
                        a * (1 - lost_a->second) / (b * (1 - lost_b->second)));
        }
        std::printf("\n");
    };
    std::printf("\nmessages per second, ours / spdlog async:\n");
    for (const char* threads : {"1", "4"}) {
        const std::string suffix = std::string("/real_time/threads:") + threads;
        ratio_line("BM_vesk_log_call" + suffix, "BM_spdlog_drop_oldest_call" + suffix, "at least 1");
        ratio_line("BM_vesk_log_call" + suffix, "BM_spdlog_blocking_call" + suffix, "at least 1");
        ratio_line("BM_vesk_log_dropped" + suffix, "BM_spdlog_blocking_dropped" + suffix, "at least 1");
    }
    std::printf("\ntotal messages per second, four threads / one thread:\n");
    for (const char* name : {"BM_vesk_log_call", "BM_spdlog_drop_oldest_call", "BM_spdlog_blocking_call"}) {
        const bool ours = std::string(name) == "BM_vesk_log_call";
        ratio_line(std::string(name) + "/real_time/threads:4", std::string(name) + "/real_time/threads:1",
                   ours ? "at least 2" : "none, the peer's own");
    }
    benchmark::Shutdown();
    return 0;
}
