#include "tests/vesk/monitoring/monitoring_test_support.h"
#include "vesk/core/log_stream.h"
#include "vesk/monitoring/code_profiler_table.h"
#include "vesk/monitoring/profiler_repository_v1.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <thread>

namespace vesk::monitoring {
namespace {

class repository_v1_test : public ::testing::Test {
protected:
    void SetUp() override { repository.set_enabled(true); }

    const section_snapshot* my_root(const std::vector<section_snapshot>& threads) const
    {
        for (const section_snapshot& thread : threads) {
            if (thread.name == std::to_string(me))
                return &thread;
        }
        return nullptr;
    }

    profiler_repository_v1 repository;
    const uint32_t me = current_thread_id();
};

TEST_F(repository_v1_test, a_recursive_section_is_recorded_once_and_ended_by_the_inner_end)
{
    const size_t reports = test::count_log_entries("current_profiler_->data_.name_ != profiler_name");
    repository.begin_profile(std::string("f"));
    repository.begin_profile(std::string("f")); // refused, reported
    EXPECT_EQ(test::count_log_entries("current_profiler_->data_.name_ != profiler_name"), reports + 1);
    repository.end_profile(std::string("f")); // ends the outer one
    EXPECT_TRUE(repository.open_sections(me).empty());
    repository.end_profile(std::string("f")); // nothing left to end

    auto threads = repository.take_snapshot();
    const section_snapshot* root = my_root(threads);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->count, 1);
    ASSERT_EQ(root->children.size(), 1u);
    EXPECT_EQ(root->children[0].name, "f");
    EXPECT_EQ(root->children[0].count, 1);
    EXPECT_TRUE(root->children[0].children.empty());
}

TEST_F(repository_v1_test, a_reset_keeps_open_sections_and_drops_idle_ones_and_threads)
{
    repository.begin_profile(std::string("done"));
    repository.end_profile(std::string("done"));
    repository.begin_profile(std::string("open"));
    repository.reset_period();
    {
        auto threads = repository.take_snapshot();
        const section_snapshot* root = my_root(threads);
        ASSERT_NE(root, nullptr);
        ASSERT_EQ(root->children.size(), 2u); // "done" ended in the period, "open" is open
        EXPECT_EQ(root->children[0].name, "done");
        EXPECT_EQ(root->children[0].count, 0);
        EXPECT_EQ(root->children[0].min, DBL_MAX);
        EXPECT_TRUE(root->children[1].active);
    }
    repository.end_profile(std::string("open"));
    repository.reset_period(); // "done" idle: dropped; "open" ended: kept
    {
        auto threads = repository.take_snapshot();
        const section_snapshot* root = my_root(threads);
        ASSERT_NE(root, nullptr);
        ASSERT_EQ(root->children.size(), 1u);
        EXPECT_EQ(root->children[0].name, "open");
    }
    repository.reset_period(); // nothing ended on the thread: the thread goes
    EXPECT_EQ(my_root(repository.take_snapshot()), nullptr);
    repository.begin_profile(std::string("again"));
    repository.end_profile(std::string("again"));
    EXPECT_NE(my_root(repository.take_snapshot()), nullptr);
}

TEST_F(repository_v1_test, disabled_it_records_nothing_and_ignores_signatures)
{
    EXPECT_FALSE(repository.begin_profile(uint32_t{42}));
    repository.set_enabled(false);
    repository.begin_profile(std::string("x"));
    EXPECT_EQ(my_root(repository.take_snapshot()), nullptr);
}

TEST(code_profiler_table, rows_in_depth_first_order_with_values_and_colours)
{
    section_snapshot thread;
    thread.name = "1234";
    thread.count = 200;
    section_snapshot busy;
    busy.name = "busy";
    busy.min = 0.05;
    busy.max = 2.123456;
    busy.total = 600.0; // 60 % of the second
    busy.count = 100;
    section_snapshot light;
    light.name = "light";
    light.min = 0.001;
    light.max = 0.02;
    light.total = 160.9; // 16 %
    light.count = 62;
    section_snapshot idle;
    idle.name = "idle";
    idle.min = DBL_MAX;
    idle.active = true;
    busy.children.push_back(idle);
    thread.children = {busy, light};

    const auto rows = code_profiler_table::build_rows({thread});
    ASSERT_EQ(rows.size(), 4u);
    using colour = code_profiler_table::cell_colour;
    EXPECT_EQ(rows[0].name, "1234");
    EXPECT_FALSE(rows[0].has_values);
    EXPECT_EQ(rows[1].name, "busy");
    EXPECT_EQ(rows[1].depth, 1);
    EXPECT_EQ(rows[1].values[0].text, "6");
    EXPECT_EQ(rows[1].values[0].colour, colour::red);
    EXPECT_EQ(rows[1].values[1].text, "0.05");
    EXPECT_EQ(rows[1].values[1].colour, colour::yellow);
    EXPECT_EQ(rows[1].values[2].text, "2.1234");
    EXPECT_EQ(rows[1].values[3].text, "60");
    EXPECT_EQ(rows[1].values[3].colour, colour::red);
    EXPECT_EQ(rows[1].values[4].text, "100");
    EXPECT_EQ(rows[1].values[4].colour, colour::red);
    EXPECT_EQ(rows[2].name, "idle");
    EXPECT_EQ(rows[2].depth, 2);
    EXPECT_EQ(rows[2].values[0].text, "0");
    EXPECT_EQ(rows[2].values[1].text, "0");
    EXPECT_EQ(rows[3].name, "light");
    EXPECT_EQ(rows[3].values[1].text, "0.001");
    EXPECT_EQ(rows[3].values[1].colour, colour::skin);
    EXPECT_EQ(rows[3].values[3].text, "16");
    EXPECT_EQ(rows[3].values[3].colour, colour::orange);
    EXPECT_EQ(rows[3].values[4].colour, colour::skin);
}

} // namespace
} // namespace vesk::monitoring
