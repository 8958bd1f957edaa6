#include "tests/support/log_mark.h"
#include "tests/support/test_support.h"

#include "vesk/core/signal.h"
#include "vesk/media/fx/fx_support.h"
#include "vesk/threading/action_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace vesk::media::fx {
namespace {

TEST(fx_support_random, empty_ranges_give_min_and_draws_stay_inside_their_range)
{
    struct range_case {
        float min;
        float max;
    };
    for (const range_case c : {range_case{2, 2}, range_case{3, 1}, range_case{-1, -1}})
        EXPECT_EQ(random_float(c.min, c.max), c.min) << c.min << " " << c.max;
    EXPECT_EQ(random_int(5, 5), 5);
    EXPECT_EQ(random_int(7, -3), 7);

    std::set<int32_t> ints;
    for (int i = 0; i < 2000; ++i) {
        const float f = random_float(-0.5f, 0.25f);
        ASSERT_GE(f, -0.5f);
        ASSERT_LT(f, 0.25f);
        // A range one float step wide must never return its excluded end.
        const float narrow = random_float(1.0f, std::nextafter(1.0f, 2.0f));
        ASSERT_EQ(narrow, 1.0f);
        const int32_t v = random_int(0, 1);
        ASSERT_TRUE(v == 0 || v == 1);
        ints.insert(random_int(-2, 2));
    }
    // Both ends of a closed integer range are drawn.
    EXPECT_EQ(ints, (std::set<int32_t>{-2, -1, 0, 1, 2}));
}

TEST(fx_support_random, a_random_device_that_fails_seeds_from_the_clock_without_throwing)
{
    test::log_mark mark;
    const std::vector<std::function<uint32_t()>> failing = {
        []() -> uint32_t { throw std::system_error(std::make_error_code(std::errc::no_such_device), "random_device"); },
        []() -> uint32_t { throw std::runtime_error("invalid random_device value"); },
        []() -> uint32_t { throw 42; },
    };
    for (const auto& device : failing) {
        uint32_t seed = 0;
        EXPECT_NO_THROW(seed = seed_random_generator(device, [] { return uint64_t{0x123456789abcdef0}; }));
        EXPECT_EQ(seed, static_cast<uint32_t>(0x123456789abcdef0ull ^ (0x123456789abcdef0ull >> 32)));
    }
    EXPECT_GE(mark.count_containing("seeded from the clock"), 1u);
    EXPECT_EQ(seed_random_generator([] { return 77u; }, [] { return uint64_t{1}; }), 77u);
}

TEST(fx_support_random, each_thread_draws_from_its_own_generator)
{
    // Render threads draw at once; with one shared generator ThreadSanitizer and ASan would see the race.
    std::vector<std::thread> threads;
    std::atomic<int> outside{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 5000; ++i)
                if (random_int(10, 20) > 20 || random_float(0, 1) >= 1)
                    ++outside;
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(outside.load(), 0);
}

TEST(fx_support_lightning, segments_come_depth_first_with_side_branches_before_the_next_node)
{
    // Stroke a -> b -> c; b starts a branch d -> e; d starts a branch f.
    lightning_node c{nullptr, nullptr, 3, 0, 0};
    lightning_node f{nullptr, nullptr, 0, 0, 9};
    lightning_node e{nullptr, nullptr, 2, 2, 0};
    lightning_node d{&f, &e, 2, 1, 0};
    lightning_node b{&d, &c, 2, 0, 0};
    lightning_node a{nullptr, &b, 1, 0, 0};
    const auto name = [&](const lightning_node& n) -> char {
        const lightning_node* all[] = {&a, &b, &c, &d, &e, &f};
        for (int i = 0; i < 6; ++i)
            if (all[i] == &n)
                return static_cast<char>('a' + i);
        return '?';
    };
    struct stroke_case {
        const lightning_node* first;
        std::vector<std::string> segments;
    };
    lightning_node lone{nullptr, nullptr, 0, 0, 0};
    lightning_node s3{nullptr, nullptr, 0, 0, 0};
    lightning_node s2{nullptr, &s3, 0, 0, 0};
    lightning_node s1{nullptr, &s2, 0, 0, 0};
    const std::vector<stroke_case> cases = {
        {&a, {"ab", "bd", "df", "de", "bc"}},
        {&lone, {}},
        {nullptr, {}},
    };
    for (const stroke_case& sc : cases) {
        std::vector<std::string> seen;
        for_each_lightning_segment(sc.first, [&](const lightning_node& from, const lightning_node& to) {
            seen.push_back({name(from), name(to)});
        });
        EXPECT_EQ(seen, sc.segments);
    }
    int plain = 0;
    for_each_lightning_segment(&s1, [&](const lightning_node&, const lightning_node&) { ++plain; });
    EXPECT_EQ(plain, 2) << "three nodes without side branches make two segments";
}

TEST(fx_support_particles, commands_are_copied_in_order_under_the_list_lock)
{
    particle_command_list list;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&list, t] {
            particle_system_command command;
            command.kind = t;
            for (int i = 0; i < 250; ++i) {
                command.elements.push_back({i, t, 3});
                list.push_command(command);
            }
        });
    for (auto& thread : threads)
        thread.join();
    const auto commands = list.take_commands();
    ASSERT_EQ(commands.size(), 1000u);
    EXPECT_EQ(list.size(), 0u);
    // Each copy holds the elements its command had when pushed, later pushes of the same command apart.
    std::vector<size_t> next_size(4, 1);
    for (const auto& command : commands) {
        ASSERT_EQ(command.elements.size(), next_size[static_cast<size_t>(command.kind)]++);
        EXPECT_EQ(command.elements.back()[1], command.kind);
    }
}

TEST(fx_support_lut, media_names_raise_the_refresh_and_reload_flags)
{
    struct name_case {
        std::string announced;
        bool refresh;
        bool reload;
    };
    const std::vector<name_case> cases = {
        {"grade.cube", true, true},  {"Grade.cube", true, false}, {"grade.CUBE", true, false},
        {"other.Cube", true, false}, {"grade.cub", false, false}, {"clip.mov", false, false},
        {"a.cube.png", true, false},
    };
    for (const name_case& c : cases) {
        lut_media_watch watch;
        watch.set_lut_media_name("grade.cube");
        watch.check_media_name(c.announced);
        EXPECT_EQ(watch.list_refresh_pending(), c.refresh) << c.announced;
        EXPECT_EQ(watch.reload_pending(), c.reload) << c.announced;
        // The taker clears; a second take finds nothing.
        EXPECT_EQ(watch.take_reload(), c.reload);
        EXPECT_FALSE(watch.take_reload());
    }
    lut_media_watch exact;
    exact.set_lut_media_name("LUT.CUBE");
    exact.check_media_name("LUT.CUBE");
    EXPECT_TRUE(exact.reload_pending()) << "a name in capitals reloads when the effect's name has the same capitals";
}

TEST(fx_support_lut, an_announcement_from_a_worker_returns_at_once_and_runs_on_the_main_thread)
{
    action_queue* queue = action_queue::instance();
    ASSERT_NE(queue, nullptr);
    queue->execute();

    signal<void(const std::string&)> names;
    lut_media_watch watch;
    watch.set_lut_media_name("show.cube");
    watch.connect(names);

    // The worker emits while the main thread is not running its queue: waiting for the main thread here
    // would never end (the check must be posted, not run synchronously).
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        names.emit("show.cube");
        returned = true;
    });
    const bool came_back = test::wait_until([&] { return returned.load(); }, std::chrono::seconds(5));
    if (!came_back)
        queue->execute(); // lets a waiting worker go, so the test can fail instead of hanging
    worker.join();
    ASSERT_TRUE(came_back) << "on_media_name waited for the main thread";

    EXPECT_FALSE(watch.reload_pending()) << "the check runs on the main thread, not on the emitter";
    queue->execute();
    EXPECT_TRUE(watch.reload_pending());
    EXPECT_TRUE(watch.list_refresh_pending());
}

TEST(fx_support_lut, a_watch_destroyed_before_the_main_thread_runs_drops_the_check)
{
    action_queue* queue = action_queue::instance();
    queue->execute();
    signal<void(const std::string&)> names;
    {
        lut_media_watch watch;
        watch.set_lut_media_name("gone.cube");
        watch.connect(names);
        std::thread worker([&] { names.emit("gone.cube"); });
        worker.join();
    }
    queue->execute();        // must not touch the destroyed watch (ASan would report it)
    names.emit("gone.cube"); // the connection went with the watch
    queue->execute();
    SUCCEED();
}

} // namespace
} // namespace vesk::media::fx
