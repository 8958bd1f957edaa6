// The log call beside spdlog's asynchronous logger, in one program: a message with a module, a text, an
// integer and a double, formatted on the caller's thread and queued for a writer thread that appends the
// lines to a file in a temporary folder. Also the dropped call (a DEBUG message), which must cost nothing.
// Reports messages per second and the ratio to spdlog for each pair, from the medians of the repetitions.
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
#include <map>
#include <memory>
#include <string>

namespace {

std::string& bench_folder()
{
    static std::string folder;
    return folder;
}

// spdlog set up like the log manager: one writer thread, one file, our line layout.
std::shared_ptr<spdlog::async_logger>& spdlog_logger()
{
    static std::shared_ptr<spdlog::async_logger> logger;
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

    auto pool = std::make_shared<spdlog::details::thread_pool>(8192, 1);
    auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(bench_folder() + "/spdlog.txt", true);
    auto logger = std::make_shared<spdlog::async_logger>("global.bench.module", sink, pool,
                                                         spdlog::async_overflow_policy::block);
    logger->set_pattern("[%n] - %l - %Y/%m/%d - %H:%M:%S : %v");
    logger->set_level(spdlog::level::info);
    spdlog_logger() = logger;
    // The pool must outlive the logger's last message; keep it with the logger.
    static std::shared_ptr<spdlog::details::thread_pool> keep_pool = pool;
}

void teardown_loggers()
{
    vesk::log_manager::instance()->stop();
    spdlog_logger().reset();
    std::error_code ec;
    std::filesystem::remove_all(bench_folder(), ec);
}

void BM_vesk_log_call(benchmark::State& state)
{
    int64_t i = 0;
    for (auto _ : state) {
        vesk::log_info << vesk::log_module("bench.module") << "message number " << i << " value " << 3.25
                       << vesk::log_end();
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_spdlog_async_call(benchmark::State& state)
{
    auto& logger = *spdlog_logger();
    int64_t i = 0;
    for (auto _ : state) {
        logger.info("message number {} value {}", i, 3.25);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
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

void BM_spdlog_async_dropped(benchmark::State& state)
{
    auto& logger = *spdlog_logger();
    int64_t i = 0;
    for (auto _ : state) {
        logger.debug("message number {} value {}", i, 3.25);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_vesk_log_call)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_spdlog_async_call)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_vesk_log_dropped)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_spdlog_async_dropped)->Threads(1)->Threads(4)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    setup_loggers();
    bench_support::ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    teardown_loggers();

    std::printf("\nmessages per second, ours / spdlog async (at least 1 is the target):\n");
    for (const std::string& name : reporter.names()) {
        const std::string prefix = "BM_vesk_log_";
        if (name.rfind(prefix, 0) == 0)
            reporter.compare(name + " / spdlog", name, "BM_spdlog_async_" + name.substr(prefix.size()),
                             bench_support::measure::items_rate, bench_support::ratio_of::ours_over_peer,
                             bench_support::at_least(1.0));
    }
    benchmark::Shutdown();
    return 0;
}
