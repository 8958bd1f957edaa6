#include "tests/support/test_support.h"
#include "vesk/core/config_singleton.h"
#include "vesk/core/log_manager.h"
#include "vesk/core/log_stream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <numeric>
#include <regex>
#include <sstream>
#include <thread>

#include <sys/stat.h>
#include <sys/time.h>

namespace vesk {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> lines_of(const std::string& path)
{
    std::vector<std::string> lines;
    std::istringstream in(test::read_file(path));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

timing::date_time local_time(std::time_t seconds)
{
    std::tm t{};
    localtime_r(&seconds, &t);
    return timing::date_time(static_cast<int16_t>(t.tm_year + 1900), static_cast<int16_t>(t.tm_mon + 1),
                             static_cast<int16_t>(t.tm_mday), static_cast<int16_t>(t.tm_wday),
                             static_cast<int16_t>(t.tm_hour), static_cast<int16_t>(t.tm_min),
                             static_cast<int16_t>(t.tm_sec), 0);
}

void set_modification_time(const std::string& path, std::time_t seconds)
{
    const timeval times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimes(path.c_str(), times), 0) << path;
}

// A log manager of its own in a private folder, on a clock the test drives; the writer thread sleeps for
// an hour, so the test decides when lines are written (flush). The shared manager comes back afterwards.
class log_file_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_folder_ = log_manager::log_directory();
        saved_options_ = log_manager::options();
        log_manager::destroy();
        log_manager::set_log_directory(dir_.path().string());
        log_file_options options;
        options.write_standard_output = false;
        options.writer_period_ms = 3600 * 1000;
        options.max_file_size = 4096;
        options.milliseconds = [this] { return clock_ms_.load(); };
        options.wall_clock = [this] { return local_time(wall_seconds_.load()); };
        customise(options);
        log_manager::set_options(options);
        // The writer's first round runs at once; wait for it, so that every later round is the test's.
        const std::string path = manager().log_file_path();
        for (int i = 0; i < 1000 && test::read_file(path).find("Beginning of log file.\n") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    void TearDown() override
    {
        log_manager::destroy();
        log_manager::set_log_directory(saved_folder_);
        log_manager::set_options(saved_options_);
    }

    virtual void customise(log_file_options&) {}

    log_manager& manager() { return *log_manager::instance(); }

    void log(const std::string& text, int32_t level = log_level::info, const std::string& module = "")
    {
        manager().log(text, level, module, timing::date_time::now());
    }

    test::temp_dir dir_;
    std::atomic<uint64_t> clock_ms_{0};
    std::atomic<std::time_t> wall_seconds_{std::time(nullptr)};
    std::string saved_folder_;
    log_file_options saved_options_;
};

TEST_F(log_file_test, new_file_is_dated_and_starts_with_the_version_lines)
{
    const std::string path = manager().log_file_path();
    ASSERT_EQ(fs::path(path).parent_path(), dir_.path());
    EXPECT_TRUE(
        std::regex_match(fs::path(path).filename().string(), std::regex(R"(log_\d{4}-\d\d-\d\d_\d\dh\d\dm\d\ds\.txt)")))
        << path;
    log("first message", log_level::warning, "io.audio");
    ASSERT_TRUE(manager().flush());

    const auto lines = lines_of(path);
    ASSERT_EQ(lines.size(), 3u);
    const std::regex line_format(R"(\[global\] - INFO - \d{4}/\d\d/\d\d - \d\d:\d\d:\d\d : (.*))");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[0], match, line_format)) << lines[0];
    EXPECT_EQ(match[1], "Sorvel 10.3.9639");
    ASSERT_TRUE(std::regex_match(lines[1], match, line_format)) << lines[1];
    EXPECT_EQ(match[1], "Beginning of log file.");
    EXPECT_TRUE(std::regex_match(lines[2], std::regex(R"(\[global\.io\.audio\] - WARNING - .* : first message)")))
        << lines[2];

    log_debug << "never written" << log_end();
    log("second");
    ASSERT_TRUE(manager().flush());
    const auto more = lines_of(path);
    ASSERT_EQ(more.size(), 4u);
    EXPECT_NE(more[3].find(" : second"), std::string::npos);
}

TEST_F(log_file_test, writer_thread_writes_without_flush_and_is_named)
{
    log("from the writer");
    // The writer sleeps an hour here; stop wakes it for its last round.
    manager().stop();
    const auto text = test::read_file(manager().log_file_path());
    EXPECT_NE(text.find(" : from the writer\n"), std::string::npos);
    EXPECT_EQ(manager().writer_thread_name(), "log_file: log.txt");
    EXPECT_NE(manager().writer_thread_id(), 0u);
}

class log_file_fast_writer_test : public log_file_test {
    void customise(log_file_options& options) override { options.writer_period_ms = 10; }
};

TEST_F(log_file_fast_writer_test, writer_appends_every_period)
{
    const std::string path = manager().log_file_path();
    log("tick");
    bool seen = false;
    for (int i = 0; i < 1000 && !seen; ++i) { // up to 10 s
        seen = test::read_file(path).find(" : tick\n") != std::string::npos;
        if (!seen)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(seen);
    const std::string comm = "/proc/self/task/" + std::to_string(manager().writer_thread_id()) + "/comm";
    EXPECT_EQ(test::read_file(comm), "log_file: log.t\n"); // the kernel keeps 15 characters
}

TEST_F(log_file_test, stop_writes_everything_accepted_and_drops_the_rest)
{
    std::atomic<bool> go{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&, t] {
            while (!go.load()) {
            }
            for (int i = 0; !manager().disabled(); ++i)
                log_info << log_module("race") << "thread " << t << " line " << i << log_end();
        });
    }
    go.store(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    manager().stop();
    for (auto& w : writers)
        w.join();

    // Every entry the log call accepted was counted, and every one of them reached the file.
    const auto lines = lines_of(manager().log_file_path());
    EXPECT_EQ(static_cast<int64_t>(lines.size()), manager().level_counts()[log_level::info]);
    EXPECT_GT(lines.size(), 2u);

    // Ids grow along the display list even under concurrent logging, so the Logs window's incremental
    // refresh (everything after the last id it showed) misses no entry.
    const auto kept = manager().messages();
    for (size_t i = 1; i < kept.size(); ++i)
        ASSERT_LT(kept[i - 1].id, kept[i].id) << "entry " << i;

    log("after stop");
    EXPECT_TRUE(manager().flush());
    EXPECT_EQ(lines_of(manager().log_file_path()).size(), lines.size());
    EXPECT_EQ(manager().messages().back().text.find("after stop"), std::string::npos);
}

// --- Hand-over from the logging threads to the writer ---------------------------------------------------

// The numbers of the lines "<label> <a> line <b>", by a, in the order the lines come.
std::map<int, std::vector<int>> numbers_by_source(const std::vector<std::string>& lines, const std::string& label)
{
    std::map<int, std::vector<int>> numbers;
    const std::string marker = " : " + label + " ";
    for (const auto& line : lines) {
        const auto at = line.find(marker);
        int source = 0;
        int number = 0;
        if (at != std::string::npos &&
            std::sscanf(line.c_str() + at + marker.size(), "%d line %d", &source, &number) == 2)
            numbers[source].push_back(number);
    }
    return numbers;
}

std::vector<int> zero_to(int count)
{
    std::vector<int> numbers(static_cast<size_t>(count));
    std::iota(numbers.begin(), numbers.end(), 0);
    return numbers;
}

TEST_F(log_file_fast_writer_test, each_thread_keeps_its_order_while_the_writer_and_readers_collect)
{
    constexpr int threads = 4;
    constexpr int lines_each = 3000;
    std::atomic<bool> done{false};
    // A reader collects the queues from its own thread while the writer does from its own.
    std::thread reader([&] {
        while (!done.load())
            static_cast<void>(manager().messages());
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        writers.emplace_back([t] {
            for (int i = 0; i < lines_each; ++i)
                log_info << log_module("order") << "thread " << t << " line " << i << log_end();
        });
    }
    for (auto& w : writers)
        w.join();
    done.store(true);
    reader.join();
    manager().stop();

    const auto in_file = numbers_by_source(lines_of(manager().log_file_path()), "thread");
    ASSERT_EQ(in_file.size(), static_cast<size_t>(threads));
    for (const auto& [thread, numbers] : in_file)
        EXPECT_EQ(numbers, zero_to(lines_each)) << "thread " << thread;

    // The display list keeps the newest lines, in the same order, with ids that grow along it.
    std::vector<std::string> shown;
    int64_t last_id = -1;
    for (const auto& e : manager().messages()) {
        EXPECT_GT(e.id, last_id);
        last_id = e.id;
        shown.push_back(" : " + e.text);
    }
    for (const auto& [thread, numbers] : numbers_by_source(shown, "thread")) {
        ASSERT_FALSE(numbers.empty());
        EXPECT_EQ(numbers.back(), lines_each - 1) << "thread " << thread;
        EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end())) << "thread " << thread;
        EXPECT_EQ(numbers.back() - numbers.front() + 1, static_cast<int>(numbers.size())) << "thread " << thread;
    }
}

TEST_F(log_file_test, lines_of_different_threads_keep_the_order_in_which_they_were_logged)
{
    // Two threads take turns, each logging one line per turn; the writer sleeps, so every line is taken
    // in one round and only the merge of the threads' queues can put the turns back in order.
    constexpr int turns = 400;
    std::atomic<int> turn{0};
    const auto player = [&turn](int first) {
        for (int n = first; n < turns; n += 2) {
            while (turn.load() != n)
                std::this_thread::yield();
            log_info << "turn " << n << log_end();
            turn.store(n + 1);
        }
    };
    std::thread a(player, 0);
    std::thread b(player, 1);
    a.join();
    b.join();
    ASSERT_TRUE(manager().flush());

    std::vector<int> in_file_order;
    const std::string marker = " : turn ";
    for (const auto& line : lines_of(manager().log_file_path())) {
        const auto at = line.find(marker);
        if (at != std::string::npos)
            in_file_order.push_back(std::stoi(line.substr(at + marker.size())));
    }
    EXPECT_EQ(in_file_order, zero_to(turns));
}

// A writer that can be held inside its round: the clock it reads after taking the queued lines (for the
// size check) waits while the gate is closed. Only the writer thread waits; the test's own flush does not.
class log_file_held_writer_test : public log_file_test {
protected:
    static constexpr uint64_t queue_bytes = 4096;

    void customise(log_file_options& options) override
    {
        options.max_queued_bytes_per_thread = queue_bytes;
        options.milliseconds = [this] {
            std::unique_lock<std::mutex> lock(gate_mutex_);
            if (gate_closed_ && current_thread_id() != test_thread_) {
                writer_held_ = true;
                gate_changed_.notify_all();
                gate_changed_.wait(lock, [this] { return !gate_closed_; });
                writer_held_ = false;
            }
            return clock_ms_.load();
        };
    }

    void TearDown() override
    {
        set_gate(false);
        log_file_test::TearDown();
    }

    void set_gate(bool closed)
    {
        {
            std::lock_guard<std::mutex> lock(gate_mutex_);
            gate_closed_ = closed;
        }
        gate_changed_.notify_all();
    }

    bool wait_until_writer_held()
    {
        std::unique_lock<std::mutex> lock(gate_mutex_);
        return gate_changed_.wait_for(lock, std::chrono::seconds(20), [this] { return writer_held_; });
    }

    const uint32_t test_thread_ = current_thread_id();
    std::mutex gate_mutex_;
    std::condition_variable gate_changed_;
    bool gate_closed_ = false;
    bool writer_held_ = false;
};

TEST_F(log_file_held_writer_test, a_full_thread_queue_refuses_the_newest_lines_and_says_how_many)
{
    const std::string path = manager().log_file_path();
    ASSERT_TRUE(manager().flush()); // the writer's first round is over: it sleeps for an hour now
    set_gate(true);
    // A line of a quarter of the queue wakes the writer early: it takes the line and is held in its round.
    log(std::string(queue_bytes / 4, 'w'));
    ASSERT_TRUE(wait_until_writer_held()) << "the writer was not woken by a filling queue";

    // Nothing takes the queue now: it fills up, and the lines after that are refused. (A thread of its own:
    // a thread that has read the display list takes its lines there itself.)
    constexpr int count = 200;
    char text[32];
    uint32_t logging_thread = 0;
    std::thread([&] {
        logging_thread = current_thread_id();
        char line[32];
        for (int i = 0; i < count; ++i) {
            std::snprintf(line, sizeof line, "line %04d", i);
            log(line);
        }
    }).join();
    log_entry probe;
    probe.module = "global";
    probe.time = timing::date_time::now();
    probe.text = "line 0000";
    const size_t line_bytes = log_manager::format_line(probe).size() + 1;
    const int accepted = static_cast<int>((queue_bytes + line_bytes - 1) / line_bytes);
    ASSERT_LT(accepted, count);

    set_gate(false);
    ASSERT_TRUE(manager().flush());
    EXPECT_EQ(manager().refused_lines(), static_cast<uint64_t>(count - accepted));
    const auto lines = lines_of(path);
    ASSERT_EQ(lines.size(), 3u + static_cast<size_t>(accepted) + 1u);
    EXPECT_NE(lines[2].find(" : www"), std::string::npos);
    for (int i = 0; i < accepted; ++i) {
        std::snprintf(text, sizeof text, " : line %04d", i);
        EXPECT_NE(lines[3 + static_cast<size_t>(i)].find(text), std::string::npos) << lines[3 + static_cast<size_t>(i)];
    }
    EXPECT_TRUE(std::regex_match(
        lines.back(),
        std::regex(R"(\[global\.log\] - WARNING - .* : )" + std::to_string(count - accepted) + " log lines of thread " +
                   std::to_string(logging_thread) +
                   R"( were dropped: it logged faster than the log writer could write them\. Log less often )"
                   R"(there \(log_every or log_once\)\.)")))
        << lines.back();

    // The emptied queue takes lines again, and the count is not reported twice.
    log("after the round");
    ASSERT_TRUE(manager().flush());
    const auto more = lines_of(path);
    ASSERT_EQ(more.size(), lines.size() + 1);
    EXPECT_NE(more.back().find(" : after the round"), std::string::npos);
    EXPECT_EQ(manager().refused_lines(), static_cast<uint64_t>(count - accepted));
}

// Logs when its thread ends; made before the thread's first line, so it is torn down after the log's own
// per-thread storage.
struct logs_at_thread_end {
    void touch() {}
    ~logs_at_thread_end()
    {
        log_info << "late from the stream" << log_end();
        int32_t level = log_level::info;
        log_manager::instance()->log("late from the log call", level, "", timing::date_time::now());
    }
};

TEST_F(log_file_test, stop_writes_the_lines_of_threads_that_ended_and_of_threads_still_running)
{
    const std::string path = manager().log_file_path();
    constexpr int lines_each = 20;
    // Threads that log and end one after the other, before the writer takes anything.
    for (int t = 0; t < 8; ++t) {
        std::thread([t] {
            for (int i = 0; i < lines_each; ++i)
                log_info << "ended " << t << " line " << i << log_end();
        }).join();
    }
    std::thread([] {
        thread_local logs_at_thread_end reporter;
        reporter.touch();
        log_info << "ending " << 0 << " line " << 0 << log_end();
    }).join();
    // A thread still running at stop.
    std::mutex mutex;
    std::condition_variable changed;
    bool logged = false;
    bool release = false;
    std::thread running([&] {
        for (int i = 0; i < lines_each; ++i)
            log_info << "running " << 0 << " line " << i << log_end();
        std::unique_lock<std::mutex> lock(mutex);
        logged = true;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return logged; });
    }
    EXPECT_EQ(lines_of(path).size(), 2u); // all of it still waits in the threads' queues

    manager().stop();
    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    changed.notify_all();
    running.join();

    const auto lines = lines_of(path);
    const auto ended = numbers_by_source(lines, "ended");
    ASSERT_EQ(ended.size(), 8u);
    for (const auto& [thread, numbers] : ended)
        EXPECT_EQ(numbers, zero_to(lines_each)) << "thread " << thread;
    EXPECT_EQ(numbers_by_source(lines, "running")[0], zero_to(lines_each));
    // The last thread's own line, then the two it logged while it ended, in that order.
    const auto at = [&](const std::string& text) {
        return std::find_if(lines.begin(), lines.end(),
                            [&](const std::string& line) { return line.find(" : " + text) != std::string::npos; }) -
               lines.begin();
    };
    const auto own = at("ending 0 line 0");
    const auto from_stream = at("late from the stream");
    const auto from_call = at("late from the log call");
    ASSERT_LT(from_call, static_cast<std::ptrdiff_t>(lines.size()));
    EXPECT_LT(own, from_stream);
    EXPECT_LT(from_stream, from_call);
}

TEST_F(log_file_test, a_batch_that_cannot_be_written_is_kept_for_the_next_round)
{
    const std::string path = manager().log_file_path();
    ASSERT_TRUE(manager().flush());
    const auto before = test::read_file(path);
    // A folder in place of the file: opening it for writing fails, also for root.
    fs::rename(path, path + ".moved");
    fs::create_directory(path);
    log("kept line");
    EXPECT_FALSE(manager().flush());
    log("next line");
    EXPECT_FALSE(manager().flush());
    fs::remove(path);
    fs::rename(path + ".moved", path);
    EXPECT_TRUE(manager().flush());

    const auto lines = lines_of(path);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[2].find(" : kept line"), std::string::npos);
    EXPECT_NE(lines[3].find(" : next line"), std::string::npos);
    EXPECT_EQ(test::read_file(path).substr(0, before.size()), before);
}

TEST_F(log_file_test, file_is_replaced_past_its_size_at_the_next_size_check)
{
    const std::string first = manager().log_file_path();
    ASSERT_TRUE(manager().flush());

    // Pad the file so that the next line brings it to exactly the limit: it is kept.
    log_entry probe;
    probe.module = "global";
    probe.level = log_level::info;
    probe.text = "fills the file";
    probe.time = timing::date_time::now();
    const auto line_size = log_manager::format_line(probe).size() + 1;
    const auto current = fs::file_size(first);
    {
        std::ofstream pad(first, std::ios::app);
        pad << std::string(4096 - current - line_size - 1, 'x') << '\n';
    }
    clock_ms_ = 300001;
    log("fills the file");
    ASSERT_TRUE(manager().flush());
    EXPECT_EQ(fs::file_size(first), 4096u);
    EXPECT_EQ(manager().log_file_path(), first);

    // Past the limit but before the next check: still the same file.
    wall_seconds_ += 7;
    log("one more");
    ASSERT_TRUE(manager().flush());
    EXPECT_EQ(manager().log_file_path(), first);

    // The next batch after the check period starts a new file; the old one stays.
    clock_ms_ = 600003;
    log("rotates");
    ASSERT_TRUE(manager().flush());
    const std::string second = manager().log_file_path();
    EXPECT_NE(second, first);
    EXPECT_TRUE(fs::exists(first));
    log("in the new file");
    ASSERT_TRUE(manager().flush());
    const auto lines = lines_of(second);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find(" : Sorvel 10.3.9639"), std::string::npos);
    EXPECT_NE(lines[1].find(" : Beginning of log file."), std::string::npos);
    EXPECT_NE(lines[2].find(" : in the new file"), std::string::npos);
}

TEST_F(log_file_test, expiry_deletes_only_old_log_files_of_this_system_twice_a_day)
{
    const std::time_t start = wall_seconds_.load();
    const std::time_t day = 24 * 3600;
    struct fixture_file {
        std::string name;
        std::time_t age_days;
        bool deleted;
    };
    const fixture_file files[] = {
        {"log_2020-01-02_03h04m05s.txt", 11, true}, // an old log file
        {"log_2020-01-03_03h04m05s.txt", 9, false}, // younger than 10 days
        {"__tmp_log.txt", 11, true},                // the batch file of earlier versions
        {"notes.txt", 11, false},                   // anything else stays, whatever its age
        {"log_backup.txt", 11, false},
        {"log_2020-01-02_03h04m05s.txt.bak", 11, false},
    };
    for (const auto& f : files) {
        test::write_file(dir_.file(f.name), "old\n");
        set_modification_time(dir_.file(f.name), start - f.age_days * day);
    }
    fs::create_directory(dir_.file("log_2020-01-04_03h04m05s.txt"));
    set_modification_time(dir_.file("log_2020-01-04_03h04m05s.txt"), start - 11 * day);

    clock_ms_ = 43200000 - 1; // the first pass comes once the clock reads 12 hours
    ASSERT_TRUE(manager().flush());
    for (const auto& f : files)
        EXPECT_TRUE(fs::exists(dir_.file(f.name))) << f.name;

    clock_ms_ = 43200000;
    ASSERT_TRUE(manager().flush());
    for (const auto& f : files)
        EXPECT_EQ(fs::exists(dir_.file(f.name)), !f.deleted) << f.name;
    EXPECT_TRUE(fs::is_directory(dir_.file("log_2020-01-04_03h04m05s.txt")));
    EXPECT_TRUE(fs::exists(manager().log_file_path()));

    // The next pass waits 12 hours and reads the configured age then.
    std::istringstream three_days("<config_singleton> <version> 1 </version> "
                                  "<log_file_expiration> 3 </log_file_expiration> </config_singleton>");
    config_singleton::read_xml(three_days, *config_singleton::instance());
    const std::string younger = dir_.file("log_2020-01-03_03h04m05s.txt");
    clock_ms_ = 2 * 43200000 - 1;
    ASSERT_TRUE(manager().flush());
    EXPECT_TRUE(fs::exists(younger));
    clock_ms_ = 2 * 43200000;
    ASSERT_TRUE(manager().flush());
    EXPECT_FALSE(fs::exists(younger));
    std::istringstream ten_days("<config_singleton> <version> 1 </version> "
                                "<log_file_expiration> 10 </log_file_expiration> </config_singleton>");
    config_singleton::read_xml(ten_days, *config_singleton::instance());
}

// The folder holds at most max_folder_bytes of this system's own log files: the oldest go first, when a
// file is started and at each expiry pass; the current file and everything that is not an own log file
// stay, whatever their size.
class log_folder_bound_test : public log_file_test {
protected:
    void customise(log_file_options& options) override
    {
        options.max_folder_bytes = 1000;
        const std::time_t start = wall_seconds_.load();
        for (const auto& [name, age_days] : own_files_) {
            test::write_file(dir_.file(name), std::string(449, 'o') + "\n");
            set_modification_time(dir_.file(name), start - age_days * day_);
        }
        // Big, old, and never counted or deleted.
        test::write_file(dir_.file("notes.txt"), std::string(10000, 'n'));
        test::write_file(dir_.file("log_backup.txt"), std::string(5000, 'b'));
        set_modification_time(dir_.file("notes.txt"), start - 9 * day_);
        set_modification_time(dir_.file("log_backup.txt"), start - 9 * day_);
        fs::create_symlink(dir_.file("notes.txt"), dir_.file("log_2019-12-31_00h00m00s.txt"));
    }

    static constexpr std::time_t day_ = 24 * 3600;
    const std::vector<std::pair<std::string, std::time_t>> own_files_{
        {"log_2020-01-01_00h00m00s.txt", 5},
        {"__tmp_log.txt", 4},
        {"log_2020-01-03_00h00m00s.txt", 3},
        {"log_2020-01-04_00h00m00s.txt", 2},
    };
};

TEST_F(log_folder_bound_test, the_oldest_own_log_files_go_past_the_folder_bound)
{
    // 1,800 bytes of old files: the two oldest went when the log started.
    EXPECT_FALSE(fs::exists(dir_.file("log_2020-01-01_00h00m00s.txt")));
    EXPECT_FALSE(fs::exists(dir_.file("__tmp_log.txt")));
    EXPECT_TRUE(fs::exists(dir_.file("log_2020-01-03_00h00m00s.txt")));
    EXPECT_TRUE(fs::exists(dir_.file("log_2020-01-04_00h00m00s.txt")));
    for (const char* kept : {"notes.txt", "log_backup.txt", "log_2019-12-31_00h00m00s.txt"})
        EXPECT_TRUE(fs::exists(fs::symlink_status(dir_.file(kept)))) << kept;
    EXPECT_EQ(fs::file_size(dir_.file("notes.txt")), 10000u);
    ASSERT_TRUE(manager().flush());
    EXPECT_NE(test::read_file(manager().log_file_path()).find("the 2 oldest were deleted"), std::string::npos);

    // A newer file brings the folder over its bound again (with the current file's lines): the next expiry
    // pass takes the oldest.
    test::write_file(dir_.file("log_2020-01-05_00h00m00s.txt"), std::string(99, 'o') + "\n");
    set_modification_time(dir_.file("log_2020-01-05_00h00m00s.txt"), wall_seconds_.load() - day_);
    clock_ms_ = 43200000;
    ASSERT_TRUE(manager().flush());
    EXPECT_FALSE(fs::exists(dir_.file("log_2020-01-03_00h00m00s.txt")));
    EXPECT_TRUE(fs::exists(dir_.file("log_2020-01-04_00h00m00s.txt")));
    EXPECT_TRUE(fs::exists(dir_.file("log_2020-01-05_00h00m00s.txt")));
    EXPECT_TRUE(fs::exists(manager().log_file_path()));
    EXPECT_TRUE(fs::exists(dir_.file("notes.txt")));
}

// A symbolic link placed under the log file's coming name is refused, not written through.
TEST(log_file_security, a_symbolic_link_under_the_log_name_is_not_followed)
{
    test::temp_dir dir;
    const std::string saved_folder = log_manager::log_directory();
    const log_file_options saved_options = log_manager::options();
    log_manager::destroy();

    const std::time_t now = std::time(nullptr);
    log_file_options options;
    options.write_standard_output = false;
    options.writer_period_ms = 3600 * 1000;
    options.wall_clock = [now] { return local_time(now); };
    const timing::date_time t = local_time(now);
    char name[64];
    std::snprintf(name, sizeof name, "log_%04d-%02d-%02d_%02dh%02dm%02ds.txt", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    const std::string target = dir.file("victim.txt");
    test::write_file(target, "precious\n");
    fs::create_symlink(target, dir.file(name));
    log_manager::set_log_directory(dir.path().string());
    log_manager::set_options(options);

    EXPECT_EQ(log_manager::instance()->log_file_path(), "");
    EXPECT_NE(log_manager::instance()->log_file_error().find("symbolic link"), std::string::npos)
        << log_manager::instance()->log_file_error();
    int32_t level = log_level::info;
    log_manager::instance()->log("a line", level, "", timing::date_time::now());
    EXPECT_FALSE(log_manager::instance()->flush());
    log_manager::destroy();
    EXPECT_EQ(test::read_file(target), "precious\n");

    log_manager::set_log_directory(saved_folder);
    log_manager::set_options(saved_options);
}

TEST_F(log_file_test, forwarding_queues_each_accepted_line)
{
    log("before forwarding");
    EXPECT_TRUE(manager().take_outgoing_lines().empty());
    manager().set_forward_enabled(true);
    log("forwarded", log_level::error, "net");
    log("dropped", log_level::debug);
    const auto lines = manager().take_outgoing_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\[global\.net\] - ERROR - .* : forwarded)"))) << lines[0];
    EXPECT_TRUE(manager().take_outgoing_lines().empty());
}

// --- Connected servers -----------------------------------------------------------------------------------

active_client server(const std::string& id, const std::string& address, bool inactive = false)
{
    active_client c;
    c.id_name = id;
    c.display_name = "Server " + id;
    c.address = address;
    c.port = 55507;
    c.inactive = inactive;
    return c;
}

active_client_map servers(std::initializer_list<active_client> list)
{
    active_client_map map;
    for (const auto& c : list)
        map[c.id_name] = c;
    return map;
}

int assertion_reports(log_manager& manager)
{
    int count = 0;
    for (const auto& e : manager.messages())
        count += e.text.rfind("VESK_ASSERT", 0) == 0 ? 1 : 0;
    return count;
}

TEST_F(log_file_test, cluster_updates_merge_into_the_connected_servers)
{
    manager().set_local_server("A");
    manager().update_active_clients(
        servers({server("A", "10.0.0.1"), server("B", "10.0.0.2"), server("C", "10.0.0.3")}));
    EXPECT_TRUE(manager().take_clients_changed());
    EXPECT_FALSE(manager().take_clients_changed());
    // B asks for A's lines; the user hides C.
    manager().apply_visibility_request("B", "A", true);
    std::istringstream hide_c("<logs_module> <active_client> <id_name>\nC\n</id_name> <visible> 0 </visible> "
                              "</active_client> </logs_module>");
    manager().read_logs_module(hide_c);
    manager().take_clients_changed();

    struct step {
        const char* what;
        active_client_map update;
        bool changed;
        std::function<void(const active_client_map&)> check;
    };
    active_client b_moved = server("B", "10.0.0.20");
    b_moved.display_name = "Server B (moved)";
    b_moved.port = 55508;
    active_client b_unnamed = server("B", "10.0.0.99");
    b_unnamed.display_name = "";
    const std::vector<step> steps = {
        {"the same view changes nothing",
         servers({server("A", "10.0.0.1"), server("B", "10.0.0.2"), server("C", "10.0.0.3")}), false,
         [](const active_client_map& m) {
             EXPECT_TRUE(m.at("B").logs_requested);
             EXPECT_FALSE(m.at("C").visible);
         }},
        {"C goes, D comes, B leaves the cluster and loses its request",
         servers({server("A", "10.0.0.1"), server("B", "10.0.0.2", true), server("D", "10.0.0.4")}), true,
         [](const active_client_map& m) {
             ASSERT_EQ(m.size(), 3u);
             EXPECT_EQ(m.count("C"), 0u);
             EXPECT_EQ(m.at("D").address, "10.0.0.4");
             EXPECT_TRUE(m.at("B").inactive);
             EXPECT_FALSE(m.at("B").logs_requested);
         }},
        {"B moves: new name, address and port; visibility kept",
         servers({server("A", "10.0.0.1"), b_moved, server("D", "10.0.0.4")}), true,
         [](const active_client_map& m) {
             EXPECT_EQ(m.at("B").address, "10.0.0.20");
             EXPECT_EQ(m.at("B").display_name, "Server B (moved)");
             EXPECT_EQ(m.at("B").port, 55508);
             EXPECT_TRUE(m.at("B").inactive);
         }},
        {"an entry without a name changes nothing but is noted",
         servers({server("A", "10.0.0.1"), b_unnamed, server("D", "10.0.0.4")}), true,
         [](const active_client_map& m) { EXPECT_EQ(m.at("B").address, "10.0.0.20"); }},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        manager().update_active_clients(s.update);
        EXPECT_EQ(manager().take_clients_changed(), s.changed);
        s.check(manager().active_clients());
    }
}

TEST_F(log_file_test, visibility_requests_start_receiving_here_and_forwarding_there)
{
    manager().set_local_server("A");
    manager().update_active_clients(servers({server("A", "10.0.0.1"), server("B", "10.0.0.2")}));
    std::vector<std::string> sent;
    manager().set_visibility_request_sender([&](const std::string& requester, const std::string& target, bool on) {
        sent.push_back(requester + ">" + target + ":" + (on ? "1" : "0"));
    });

    EXPECT_FALSE(manager().receive_enabled());
    manager().set_server_visibility("B", false);
    EXPECT_FALSE(manager().receive_enabled());
    manager().set_server_visibility("B", true);
    EXPECT_TRUE(manager().receive_enabled());
    manager().set_server_visibility("B", false);
    EXPECT_TRUE(manager().receive_enabled()); // once on, it stays on
    EXPECT_EQ(sent, (std::vector<std::string>{"A>B:0", "A>B:1", "A>B:0"}));

    // A request meant for another server changes nothing here.
    manager().apply_visibility_request("B", "C", true);
    EXPECT_FALSE(manager().forward_enabled());
    EXPECT_FALSE(manager().active_clients().at("B").logs_requested);
    manager().apply_visibility_request("B", "A", true);
    EXPECT_TRUE(manager().forward_enabled());
    EXPECT_TRUE(manager().active_clients().at("B").logs_requested);
    manager().apply_visibility_request("B", "A", false);
    EXPECT_TRUE(manager().forward_enabled());
    EXPECT_FALSE(manager().active_clients().at("B").logs_requested);
}

TEST_F(log_file_test, logs_module_section_round_trips)
{
    active_client b = server("B", "10.0.0.2");
    b.visible = false;
    active_client spaced = server("C with blanks", "10.0.0.3");
    manager().update_active_clients(servers({server("A", "10.0.0.1"), b, spaced}));

    std::ostringstream out;
    manager().write_logs_module(out);
    out << "\n<next_section>";
    EXPECT_EQ(out.str(),
              "<logs_module>\n<active_clients_list_size>\n3\n</active_clients_list_size>\n"
              "<l_iter>\n<active_client>\n<id_name>\nA\n</id_name>\n<visible>\n1\n</visible>\n</active_client>\n"
              "</l_iter>\n"
              "<l_iter>\n<active_client>\n<id_name>\nB\n</id_name>\n<visible>\n0\n</visible>\n</active_client>\n"
              "</l_iter>\n"
              "<l_iter>\n<active_client>\n<id_name>\nC with blanks\n</id_name>\n<visible>\n1\n</visible>\n"
              "</active_client>\n</l_iter>\n"
              "</logs_module>\n<next_section>");

    // Read into an empty list (the cluster reports no server): entries come back without addresses.
    manager().update_active_clients({});
    ASSERT_TRUE(manager().active_clients().empty());
    const int reports = assertion_reports(manager());
    std::istringstream in(out.str());
    manager().read_logs_module(in);
    std::string next;
    in >> next;
    EXPECT_EQ(next, "<next_section>");
    EXPECT_EQ(assertion_reports(manager()), reports);
    const auto read = manager().active_clients();
    ASSERT_EQ(read.size(), 3u);
    EXPECT_FALSE(read.at("B").visible);
    EXPECT_TRUE(read.at("A").visible);
    EXPECT_EQ(read.at("C with blanks").display_name, "C with blanks");
    EXPECT_EQ(read.at("C with blanks").address, "");
    EXPECT_EQ(read.at("C with blanks").port, 0);
    EXPECT_FALSE(read.at("C with blanks").inactive);
    EXPECT_TRUE(manager().take_clients_changed());

    // The next view of the cluster drops what the project named but the cluster does not know.
    manager().update_active_clients(servers({server("A", "10.0.0.1"), server("B", "10.0.0.2")}));
    const auto merged = manager().active_clients();
    EXPECT_EQ(merged.count("C with blanks"), 0u);
    EXPECT_FALSE(merged.at("B").visible);
    EXPECT_EQ(merged.at("B").address, "10.0.0.2");
}

TEST_F(log_file_test, logs_module_reader_takes_old_text_and_leaves_other_sections)
{
    manager().update_active_clients(servers({server("A", "10.0.0.1")}));
    manager().take_clients_changed();

    // Not this section: the stream is where it was and the list unchanged.
    std::istringstream other("  <undo_manager> 1 </undo_manager>");
    manager().read_logs_module(other);
    std::string token;
    other >> token;
    EXPECT_EQ(token, "<undo_manager>");
    EXPECT_EQ(manager().active_clients().size(), 1u);
    EXPECT_FALSE(manager().take_clients_changed());

    // Written on Windows (CRLF), an unknown element, an empty name, a known server hidden.
    const int reports = assertion_reports(manager());
    std::istringstream old("<logs_module>\r\n<active_clients_list_size>\r\n2\r\n</active_clients_list_size>\r\n"
                           "<unknown> 5 </unknown>\r\n"
                           "<l_iter>\r\n<active_client>\r\n<id_name>\r\n\r\n</id_name>\r\n<visible>\r\n1\r\n"
                           "</visible>\r\n</active_client>\r\n</l_iter>\r\n"
                           "<l_iter>\r\n<active_client>\r\n<id_name>\r\nA\r\n</id_name>\r\n<visible>\r\n0\r\n"
                           "</visible>\r\n</active_client>\r\n</l_iter>\r\n</logs_module>");
    manager().read_logs_module(old);
    EXPECT_EQ(assertion_reports(manager()), reports);
    const auto read = manager().active_clients();
    ASSERT_EQ(read.size(), 2u);
    EXPECT_FALSE(read.at("A").visible);
    EXPECT_EQ(read.at("A").address, "10.0.0.1");
    EXPECT_TRUE(read.at("name_not_found").visible);

    // A count that does not match and a truncated section are reported, and what was read is kept.
    std::istringstream wrong_count("<logs_module> <active_clients_list_size> 5 </active_clients_list_size> "
                                   "<active_client> <id_name>\nE\n</id_name> <visible> 1 </visible> "
                                   "</active_client> </logs_module>");
    manager().read_logs_module(wrong_count);
    EXPECT_EQ(assertion_reports(manager()), reports + 1);
    EXPECT_EQ(manager().active_clients().count("E"), 1u);
    std::istringstream truncated("<logs_module> <active_client> <id_name>\nF\n</id_name> <visible> 1");
    manager().read_logs_module(truncated);
    EXPECT_GT(assertion_reports(manager()), reports + 1);
    EXPECT_EQ(manager().active_clients().count("F"), 0u);
}

TEST_F(log_file_test, the_forwarding_queue_is_bounded_in_lines_and_length)
{
    manager().set_forward_enabled(true);
    for (size_t i = 0; i < log_manager::max_outgoing_lines + 10; ++i)
        log("line");
    EXPECT_EQ(manager().take_dropped_outgoing_lines(), 10u);
    EXPECT_EQ(manager().take_dropped_outgoing_lines(), 0u);
    EXPECT_EQ(manager().take_outgoing_lines().size(), log_manager::max_outgoing_lines);
    // Cut to the cap, not inside a UTF-8 sequence.
    std::string text;
    for (size_t i = 0; i < log_manager::max_forwarded_line_bytes; ++i)
        text += "\xc3\xa9";
    log(text);
    const auto lines = manager().take_outgoing_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_LE(lines[0].size(), log_manager::max_forwarded_line_bytes);
    EXPECT_GE(lines[0].size(), log_manager::max_forwarded_line_bytes - 1);
    EXPECT_EQ(static_cast<unsigned char>(lines[0].back()), 0xa9u);
}

TEST(log_line, format_and_parse_round_trip)
{
    log_entry entry;
    entry.module = "global";
    entry.level = log_level::info;
    entry.text = "Beginning of log file.";
    entry.time = timing::date_time(2022, 5, 31, 2, 14, 5, 9, 450);
    EXPECT_EQ(log_manager::format_line(entry), "[global] - INFO - 2022/05/31 - 14:05:09 : Beginning of log file.");

    const auto parsed = log_manager::instance()->parse_line("[global.io] - WARNING - 2022/05/31 - 14:05:09 : a : b");
    EXPECT_EQ(parsed.module, "global.io");
    EXPECT_EQ(parsed.level, log_level::warning);
    EXPECT_EQ(parsed.text, "a : b");
    EXPECT_EQ(parsed.time.year, 2022);
    EXPECT_EQ(parsed.time.month, 5);
    EXPECT_EQ(parsed.time.day, 31);
    EXPECT_EQ(parsed.time.hour, 14);
    EXPECT_EQ(parsed.time.minute, 5);
    EXPECT_EQ(parsed.time.second, 9);

    struct level_case {
        const char* line;
        int32_t level;
    };
    const level_case levels[] = {
        {"abc", -1},
        {"", -1},
        {"[x] - ", -1},
        {"longer line without the marker", log_level::android},
        {"[m] - ERROR - 2022/01/01 - 00:00:00 : e", log_level::error},
        {"[m] - DEBUG - 2022/01/01 - 00:00:00 : d", log_level::debug},
        {"[m] - ANDROID - 2022/01/01 - 00:00:00 : a", log_level::android},
    };
    for (const auto& c : levels)
        EXPECT_EQ(log_manager::instance()->parse_line(c.line).level, c.level) << c.line;

    struct module_case {
        const char* line;
        const char* module;
    };
    const module_case modules[] = {
        {"[] - INFO - x", ""},
        {"no brackets", ""},
        {"before] - INFO - x", "before"},
        {"a]b[cd", "cd"},
    };
    for (const auto& c : modules)
        EXPECT_EQ(log_manager::instance()->parse_line(c.line).module, c.module) << c.line;

    const auto id = log_manager::instance()->parse_line("x").id;
    EXPECT_EQ(log_manager::instance()->parse_line("x").id, id + 1);
}

} // namespace
} // namespace vesk
