// The log call beside spdlog's asynchronous logger, in one program: a message with a module, a text, an
// integer and a double, formatted on the caller's thread and queued for a writer thread that appends the
// lines to a file in a temporary folder. Also the dropped call (a DEBUG message), which must cost nothing.
// spdlog runs in both of its asynchronous modes: blocking (a full queue makes the caller wait) and
// drop-oldest (a full queue loses its oldest message), the fair peer of a log call that never waits.
// Prints messages per second, the ratio to spdlog for each pair, and how the total rate of four logging
// threads compares with one, from the medians of the repetitions. Where a side loses messages rather than
// wait (our full thread queue refuses the newest, spdlog's drop-oldest queue overwrites), the share lost is
// shown and a second ratio counts only the messages that reached the writer: when one writer thread cannot
// write what four threads log, the call rate says what logging costs the callers, the kept rate what
// reaches the file.
#include "vesk/core/log_manager.h"
#include "vesk/core/log_stream.h"

#include "bench/support/bench_report.h"

#include <benchmark/benchmark.h>
#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/sinks/basic_file_sink.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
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

std::shared_ptr<spdlog::async_logger> make_spdlog_logger(const std::string& file, spdlog::async_overflow_policy policy)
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

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    setup_loggers();
    bench_support::ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    teardown_loggers();

    using bench_support::measure;
    using bench_support::ratio_of;
    std::printf("\nmessages per second, ours / spdlog async:\n");
    for (const std::string threads : {"/threads:1", "/threads:4"}) {
        reporter.compare("log call" + threads + " / spdlog drop-oldest", "BM_vesk_log_call" + threads,
                         "BM_spdlog_drop_oldest_call" + threads, measure::items_rate, ratio_of::ours_over_peer,
                         bench_support::at_least(1.0));
        reporter.compare("log call" + threads + " / spdlog blocking", "BM_vesk_log_call" + threads,
                         "BM_spdlog_blocking_call" + threads, measure::items_rate, ratio_of::ours_over_peer,
                         bench_support::at_least(1.0));
        reporter.compare("dropped call" + threads + " / spdlog", "BM_vesk_log_dropped" + threads,
                         "BM_spdlog_blocking_dropped" + threads, measure::items_rate, ratio_of::ours_over_peer,
                         bench_support::at_least(1.0));
    }
    std::printf("\ntotal messages per second, four threads / one thread:\n");
    reporter.compare("log call, 4 threads / 1 thread", "BM_vesk_log_call/threads:4", "BM_vesk_log_call/threads:1",
                     measure::items_rate, ratio_of::ours_over_peer, bench_support::at_least(2.0));
    for (const std::string peer : {"BM_spdlog_drop_oldest_call", "BM_spdlog_blocking_call"})
        reporter.compare(peer.substr(3) + ", 4 threads / 1 thread", peer + "/threads:4", peer + "/threads:1",
                         measure::items_rate, ratio_of::ours_over_peer, {});

    // Calls whose message reached the writer: the same comparisons without what each side lost.
    std::printf("\nmessages lost rather than waited for (median share), and the ratio of the messages kept:\n");
    const auto kept_rate = [&](const std::string& name) {
        return reporter.median(name, measure::items_rate) * (1 - reporter.median(name, measure::counter, "lost"));
    };
    for (const std::string threads : {"/threads:1", "/threads:4"}) {
        const std::string ours = "BM_vesk_log_call" + threads;
        const std::string peer = "BM_spdlog_drop_oldest_call" + threads;
        if (kept_rate(peer) > 0)
            std::printf("  %-12s ours lost %5.1f%%, spdlog drop-oldest lost %5.1f%%, kept ratio %.2f\n",
                        threads.c_str() + 1, 100 * reporter.median(ours, measure::counter, "lost"),
                        100 * reporter.median(peer, measure::counter, "lost"), kept_rate(ours) / kept_rate(peer));
    }
    if (kept_rate("BM_vesk_log_call/threads:1") > 0)
        std::printf("  ours kept, 4 threads / 1 thread: %.2f\n",
                    kept_rate("BM_vesk_log_call/threads:4") / kept_rate("BM_vesk_log_call/threads:1"));
    benchmark::Shutdown();
    return 0;
}
