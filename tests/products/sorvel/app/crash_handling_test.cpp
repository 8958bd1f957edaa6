// Crash handling: the design's exception names and report name, the counting against "-max_exception"
// (with the endings replaced, so the test program goes on), counts under many threads, and real faults in a
// child process that must leave a report file and end with code 4.
#include "products/sorvel/app/crash_handling.h"

#include "products/sorvel/app/exit_codes.h"

#include "tests/support/test_support.h"

#include "vesk/core/log_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <unistd.h>

namespace sorvel {
namespace {

namespace fs = std::filesystem;

TEST(crash_names, the_designs_names_codes_and_report_name)
{
    struct name_case {
        uint32_t code;
        bool writing;
        uint64_t address;
        const char* name;
    };
    const name_case names[] = {
        {0xC0000005u, true, 0x10, "Access violation writing 0x10"},
        {0xC0000005u, false, 0xDEADBEEF, "Access violation reading 0xDEADBEEF"},
        {0xC0000094u, false, 0, "Integer divide by zero"},
        {0xC00000FDu, false, 0, "Stack overflow"},
        {0x80000002u, false, 0, "Datatype misalignment"},
        {0xE06D7363u, false, 0, "Unknown (0xE06D7363)"},
        {0x00000001u, false, 0, "Unknown (0x00000001)"},
    };
    for (const auto& c : names)
        EXPECT_EQ(exception_name(c.code, c.writing, c.address), c.name) << std::hex << c.code;

    crash_record record;
    record.code = 0xC0000005u;
    record.writing = true;
    record.address = 0x10;
    EXPECT_EQ(crash_report_text(&record), "\nException : Access violation writing 0x10\nException Code : 0xc0000005");
    record.has_record = false;
    EXPECT_EQ(crash_report_text(&record), "\nException : Unknown (0x00000000)\nException Code : 0x0");
    EXPECT_EQ(crash_report_text(nullptr), "");

    std::tm utc{};
    utc.tm_year = 2022 - 1900;
    utc.tm_mon = 2;
    utc.tm_mday = 2;
    utc.tm_hour = 9;
    utc.tm_min = 5;
    utc.tm_sec = 3;
    EXPECT_EQ(crash_report_name(utc), "qel_report_Sorvel 10.3.9639_2022_3_2_9_5_3.dmp");

    struct signal_case {
        int number;
        int code;
        bool overflow;
        uint32_t design_code;
    };
    const signal_case signals[] = {
        {SIGSEGV, SEGV_MAPERR, false, 0xC0000005u}, {SIGSEGV, SEGV_MAPERR, true, 0xC00000FDu},
        {SIGBUS, BUS_ADRALN, false, 0x80000002u},   {SIGBUS, BUS_ADRERR, false, 0xC0000006u},
        {SIGILL, ILL_ILLOPC, false, 0xC000001Du},   {SIGILL, ILL_PRVOPC, false, 0xC0000096u},
        {SIGFPE, FPE_INTDIV, false, 0xC0000094u},   {SIGFPE, FPE_FLTDIV, false, 0xC000008Eu},
        {SIGFPE, FPE_FLTINV, false, 0xC0000090u},
    };
    for (const auto& c : signals)
        EXPECT_EQ(exception_code_of_signal(c.number, c.code, c.overflow), c.design_code) << c.number << "/" << c.code;
}

// Replaces the endings for one test: they record what would have happened and return.
class crash_counting : public ::testing::Test {
protected:
    void SetUp() override
    {
        set_crash_endings({[this] { ++restarts_; },
                           [this](int code) {
                               std::lock_guard<std::mutex> lock(mutex_);
                               finishes_.push_back(code);
                           }});
        set_crash_restart(false);
        start_count_ = exception_count();
    }
    void TearDown() override
    {
        set_crash_endings({});
        set_crash_restart(false);
        set_max_exceptions(0);
    }
    std::string log_text()
    {
        vesk::log_manager::instance()->flush();
        return vesk::test::read_file(vesk::log_manager::instance()->log_file_path());
    }

    std::mutex mutex_;
    std::vector<int> finishes_;
    std::atomic<int> restarts_{0};
    int start_count_ = 0;
};

TEST_F(crash_counting, max_exception_3_lets_two_pass_and_the_third_ends_with_code_4)
{
    set_max_exceptions(start_count_ + 3);
    report_exception("first failure of the test", true);
    report_exception("second failure of the test", true);
    EXPECT_TRUE(finishes_.empty());
    const std::string before = log_text();
    EXPECT_NE(before.find(" : Exception left before quit : 2\n"), std::string::npos) << before;
    EXPECT_NE(before.find(" : Exception left before quit : 1\n"), std::string::npos) << before;
    report_exception("third failure of the test", true);
    ASSERT_EQ(finishes_.size(), 1u);
    EXPECT_EQ(finishes_[0], exit_fatal);
    const std::string after = log_text();
    for (const char* line : {"unhandled exception during timer_update() ", "Now Exiting",
                             "We are very sorry but Sorvel just had an error that it could not recover from."})
        EXPECT_NE(after.find(line), std::string::npos) << line;
}

TEST_F(crash_counting, no_limit_lets_continuable_ones_pass_but_not_a_fault)
{
    set_max_exceptions(-1);
    for (int i = 0; i < 5; ++i)
        report_exception("an allowed failure", true);
    EXPECT_TRUE(finishes_.empty());
    report_exception("a fault that cannot continue", false);
    EXPECT_EQ(finishes_.size(), 1u);
}

TEST_F(crash_counting, the_restart_runs_once)
{
    set_crash_restart(true);
    set_max_exceptions(0);
    report_exception("fatal, restart", true);
    report_exception("fatal again while restarting", true);
    EXPECT_EQ(restarts_.load(), 1);
    EXPECT_TRUE(finishes_.empty());
    EXPECT_NE(log_text().find(" : Now Restarting\n"), std::string::npos);
}

// Many threads report at once: every report gets its own count, none is lost, and exactly the reports past
// the limit take the terminating path.
TEST_F(crash_counting, counts_of_threads_reporting_at_once_are_exact)
{
    constexpr int threads = 8;
    constexpr int per_thread = 200;
    constexpr int allowed = 1000;
    set_max_exceptions(start_count_ + allowed);
    std::vector<std::thread> reporters;
    for (int t = 0; t < threads; ++t) {
        reporters.emplace_back([] {
            for (int i = 0; i < per_thread; ++i)
                report_exception("a failure of a worker", true);
        });
    }
    for (auto& reporter : reporters)
        reporter.join();
    EXPECT_EQ(exception_count() - start_count_, threads * per_thread);
    EXPECT_EQ(static_cast<int>(finishes_.size()), threads * per_thread - allowed + 1);
}

// A real fault in a child process: the report file lands in the working folder, standard error names it, and
// the process ends with exit_fatal.
class crash_fault : public ::testing::Test {
protected:
    // The child of a death test runs the test again from its start, with a temporary folder of its own: the
    // folder the child must write into is handed over in the environment, which it inherits.
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        ::setenv(folder_variable, dir_.path().c_str(), 0);
    }
    void TearDown() override { ::unsetenv(folder_variable); }
    static constexpr const char* folder_variable = "SORVEL_CRASH_TEST_FOLDER";
    std::string folder() const { return std::getenv(folder_variable); }
    std::string only_report()
    {
        std::string found;
        for (const auto& entry : fs::directory_iterator(dir_.path())) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("qel_report_Sorvel 10.3.9639_", 0) == 0 && name.size() > 4 &&
                name.compare(name.size() - 4, 4, ".dmp") == 0)
                found = vesk::test::read_file(entry.path().string());
        }
        return found;
    }
    vesk::test::temp_dir dir_;
};

TEST_F(crash_fault, a_write_to_address_0x10_leaves_its_report_and_ends_with_code_4)
{
    const std::string folder = this->folder();
    EXPECT_EXIT(
        {
            if (::chdir(folder.c_str()) != 0)
                std::exit(90);
            install_crash_handlers();
            *reinterpret_cast<volatile int*>(static_cast<uintptr_t>(0x10)) = 1;
            std::exit(91);
        },
        ::testing::ExitedWithCode(exit_fatal),
        "Sorvel had a fault it cannot recover from \\(signal 11\\)\\. Crash report: ");
    const std::string report = only_report();
    EXPECT_NE(report.find("\nException : Access violation writing 0x10\nException Code : 0xc0000005"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("\nBacktrace :\n"), std::string::npos) << report;
}

TEST_F(crash_fault, an_exception_that_leaves_a_thread_is_reported_with_its_message)
{
    const std::string folder = this->folder();
    EXPECT_EXIT(
        {
            if (::chdir(folder.c_str()) != 0)
                std::exit(90);
            install_crash_handlers();
            std::thread worker([] { throw std::runtime_error("the worker's own words"); });
            worker.join();
            std::exit(91);
        },
        ::testing::ExitedWithCode(exit_fatal), "uncaught exception");
    const std::string report = only_report();
    EXPECT_NE(report.find("\nException : Unknown (0xE06D7363)\nException Code : 0xe06d7363"), std::string::npos)
        << report;
    EXPECT_NE(report.find("\nMessage : the worker's own words"), std::string::npos) << report;
}

} // namespace
} // namespace sorvel
