#include "vesk/timing/frame_rate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace vesk::timing {
namespace {

class frame_rate_test : public testing::Test {
protected:
    void TearDown() override { set_frame_rate(0); }
};

TEST_F(frame_rate_test, conversions_use_whole_frames_per_second)
{
    const std::pair<int64_t, int64_t> cases[] = {{0, 30000},
                                                 {-5, 30000},
                                                 {29970, 30000},
                                                 {23976, 24000},
                                                 {59940, 60000},
                                                 {25000, 25000},
                                                 {24499, 24000},
                                                 {24500, 25000},
                                                 // Rates that round to no frame at all would divide by zero.
                                                 {100, 1000},
                                                 {499, 1000},
                                                 {int64_t{1} << 62, 1000000000}};
    for (const auto& [stored, expected] : cases) {
        set_frame_rate(stored);
        EXPECT_EQ(get_frame_rate(), expected) << stored;
    }
}

TEST_F(frame_rate_test, unset_and_negative_rates_read_as_the_default)
{
    EXPECT_EQ(get_frame_rate_or_default(), 29970);
    set_frame_rate(23976);
    EXPECT_EQ(get_frame_rate_or_default(), 23976);
    set_frame_rate(-25000);
    EXPECT_EQ(get_frame_rate_or_default(), 29970);
}

TEST_F(frame_rate_test, threads_set_and_read_it_together)
{
    std::atomic<bool> bad{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([i, &bad] {
            for (int n = 0; n < 2000; ++n) {
                set_frame_rate(i % 2 == 0 ? 25000 : 60000);
                const int64_t rate = get_frame_rate();
                if (rate != 25000 && rate != 60000)
                    bad = true;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_FALSE(bad);
}

} // namespace
} // namespace vesk::timing
