#include "tests/vesk/monitoring/monitoring_test_support.h"
#include "vesk/core/log_stream.h"
#include "vesk/monitoring/profile_signature.h"
#include "vesk/monitoring/profiler_recorder.h"
#include "vesk/monitoring/profiler_repository_v2.h"
#include "vesk/monitoring/publication_clock_control.h"

#include <gtest/gtest.h>

#include <thread>

namespace vesk::monitoring {
namespace {

struct fake_clock : publication_clock_control {
    void start() override
    {
        ++starts;
        running = true;
    }
    void stop() override
    {
        ++stops;
        running = false;
    }
    bool is_running() const override { return running; }
    int starts = 0;
    int stops = 0;
    bool running = false;
};

class repository_v2_test : public ::testing::Test {
protected:
    void SetUp() override { repository.set_enabled(true); }

    uint32_t signature_of(const std::string& relative_path) const
    {
        return profile_signature(std::to_string(me) + "\\" + relative_path);
    }
    // The sections of this thread as the repository holds them.
    std::shared_ptr<code_profiler_v2> root() const
    {
        std::shared_ptr<code_profiler_v2> found;
        repository.visit_profiles([&](const profiler_repository_v2::thread_profiles& threads) {
            auto it = threads.find(me);
            if (it != threads.end())
                found = it->second->root;
        });
        return found;
    }
    std::shared_ptr<code_profiler_v2> child(const std::shared_ptr<code_profiler_v2>& parent,
                                            const std::string& path) const
    {
        auto it = parent->children.find(signature_of(path));
        return it != parent->children.end() ? it->second : nullptr;
    }

    profiler_repository_v2 repository;
    const uint32_t me = current_thread_id();
};

TEST_F(repository_v2_test, nested_sections_are_keyed_by_the_signature_of_their_path)
{
    EXPECT_EQ(repository.begin_profile(std::string("a")), signature_of("a"));
    EXPECT_EQ(repository.begin_profile(std::string("b")), signature_of("a\\b"));
    // An end that is not the innermost section changes nothing.
    repository.end_profile(std::string("a"));
    EXPECT_EQ(repository.open_sections(me), (std::vector<std::string>{"a", "b"}));
    repository.end_profile(std::string("b"));
    repository.end_profile(std::string("a"));
    EXPECT_TRUE(repository.open_sections(me).empty());

    auto r = root();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->name_, std::to_string(me));
    EXPECT_EQ(r->signature_, profile_signature(std::to_string(me)));
    EXPECT_EQ(r->count, 2);
    auto a = child(r, "a");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->path, std::to_string(me) + "\\a");
    EXPECT_EQ(a->count, 1);
    EXPECT_TRUE(a->updated);
    EXPECT_GE(a->total, a->max);
    EXPECT_LE(a->min, a->max);
    ASSERT_TRUE(child(a, "a\\b"));

    // Ending by signature works as by name; the root is never ended.
    repository.begin_profile(std::string("a"));
    repository.end_profile(signature_of("a"));
    repository.end_profile(std::to_string(me));
    EXPECT_EQ(root()->count, 3);
    EXPECT_EQ(repository.begin_profile(std::string("a")), signature_of("a"));
    repository.end_profile(std::string("a"));
}

TEST_F(repository_v2_test, begin_by_signature_enters_a_known_child_only)
{
    repository.begin_profile(std::string("a"));
    repository.end_profile(std::string("a"));
    const size_t warnings = test::count_log_entries("Could not find given profiler");
    EXPECT_TRUE(repository.begin_profile(signature_of("a")));
    EXPECT_EQ(repository.open_sections(me), std::vector<std::string>{"a"});
    EXPECT_FALSE(repository.begin_profile(signature_of("unknown")));
    EXPECT_EQ(test::count_log_entries("Could not find given profiler"), warnings + 1);
    repository.end_profile(signature_of("a"));
}

TEST_F(repository_v2_test, a_disabled_section_measures_nothing_and_nothing_opens_inside_it)
{
    repository.begin_profile(std::string("a"));
    repository.end_profile(std::string("a"));
    repository.set_profilers_enabled({make_section_key(me, signature_of("a"))}, false);
    auto a = child(root(), "a");
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->enabled);
    EXPECT_FALSE(root()->prunable);

    repository.roll_over(false);
    const int root_count = root()->count;
    EXPECT_EQ(repository.begin_profile(std::string("a")), signature_of("a"));
    EXPECT_EQ(repository.begin_profile(std::string("b")), 0u);
    EXPECT_FALSE(child(a, "a\\b"));
    repository.end_profile(std::string("b"));
    repository.end_profile(std::string("a"));
    EXPECT_TRUE(repository.open_sections(me).empty());
    EXPECT_EQ(root()->count, root_count);

    // A thread with a disabled section is never pruned; switching it back on lets it go again.
    for (int tick = 0; tick < 3; ++tick)
        repository.roll_over(true);
    ASSERT_TRUE(root());
    EXPECT_TRUE(child(root(), "a"));
    repository.set_profilers_enabled({make_section_key(me, signature_of("a"))}, true);
    EXPECT_TRUE(root()->prunable);
    repository.roll_over(true);
    EXPECT_FALSE(root());
}

TEST_F(repository_v2_test, idle_sections_and_threads_are_pruned_and_made_again_on_their_next_begin)
{
    repository.begin_profile(std::string("a"));
    repository.end_profile(std::string("a"));
    repository.begin_profile(std::string("open"));
    auto first = child(root(), "a");

    repository.roll_over(false); // the period with the end: kept, statistics reset
    ASSERT_TRUE(child(root(), "a"));
    EXPECT_EQ(child(root(), "a")->count, 0);
    EXPECT_FALSE(child(root(), "a")->updated);
    repository.roll_over(false); // a second without an end: gone; the open section stays
    EXPECT_FALSE(child(root(), "a"));
    EXPECT_TRUE(child(root(), "open"));

    repository.begin_profile(std::string("a"));
    auto second = child(child(root(), "open"), "open\\a");
    ASSERT_TRUE(second);
    repository.end_profile(std::string("a"));
    repository.end_profile(std::string("open"));

    // The view switches the live section, also after it was pruned and made again.
    repository.begin_profile(std::string("a"));
    repository.end_profile(std::string("a"));
    auto remade = child(root(), "a");
    ASSERT_TRUE(remade);
    EXPECT_NE(remade, first);
    repository.set_profilers_enabled({make_section_key(me, signature_of("a"))}, false);
    EXPECT_FALSE(remade->enabled);

    // A thread that ended nothing for a whole period goes on a pruning tick.
    repository.set_profilers_enabled({make_section_key(me, signature_of("a"))}, true);
    repository.roll_over(false);
    repository.roll_over(true);
    EXPECT_FALSE(root());
    repository.begin_profile(std::string("a"));
    EXPECT_TRUE(root());
    repository.end_profile(std::string("a"));
}

TEST_F(repository_v2_test, threads_keep_their_own_sections)
{
    repository.begin_profile(std::string("main"));
    uint32_t other_id = 0;
    std::thread other([&] {
        other_id = current_thread_id();
        repository.begin_profile(std::string("other"));
        repository.end_profile(std::string("main"));
    });
    other.join();
    EXPECT_EQ(repository.open_sections(me), std::vector<std::string>{"main"});
    EXPECT_EQ(repository.open_sections(other_id), std::vector<std::string>{"other"});
    repository.end_profile(std::string("main"));
}

TEST_F(repository_v2_test, disabled_it_records_nothing_and_the_switch_drives_the_clock_and_the_recording)
{
    fake_clock clock;
    repository.set_enabled(false);
    repository.set_publication_clock(&clock);
    EXPECT_EQ(repository.begin_profile(std::string("a")), 0u);
    EXPECT_FALSE(root());

    repository.set_enabled(true);
    repository.set_enabled(true);
    EXPECT_EQ(clock.starts, 1);
    repository.set_enabled(false);
    repository.set_enabled(false);
    EXPECT_EQ(clock.stops, 1);
    repository.set_publication_clock(nullptr);
    repository.set_enabled(true);
    EXPECT_EQ(clock.starts, 1);
    EXPECT_FALSE(repository.recorder()->is_recording());
}

TEST_F(repository_v2_test, thread_usage_lists_new_threads_then_their_time_since)
{
    repository.set_thread_name(me, "usage test thread");
    const size_t before_new =
        test::count_log_entries(" NEW thread id : " + std::to_string(me) + " (usage test thread)");
    repository.get_thread_usage();
    EXPECT_EQ(test::count_log_entries(" NEW thread id : " + std::to_string(me) + " (usage test thread)"),
              before_new + 1);
    const std::string listed = " thread id : " + std::to_string(me) + " (usage test thread) - ";
    const size_t before = test::count_log_entries(listed);
    repository.get_thread_usage();
    EXPECT_EQ(test::count_log_entries(listed), before + 1);
    EXPECT_EQ(test::count_log_entries(" NEW thread id : " + std::to_string(me) + " (usage test thread)"),
              before_new + 1);
}

} // namespace
} // namespace vesk::monitoring
