#include "vesk/core/assert.h"
#include "vesk/core/log_manager.h"
#include "vesk/core/log_stream.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

namespace vesk {
namespace {

log_entry last_entry()
{
    auto all = log_manager::instance()->messages();
    return all.empty() ? log_entry{} : all.back();
}

TEST(log_stream, messages_of_two_threads_never_mix)
{
    log_info << "a";
    std::thread other([] { log_info << "b" << log_end(); });
    other.join();
    EXPECT_EQ(last_entry().text, "b");
    log_info << log_end();
    EXPECT_EQ(last_entry().text, "a");
}

TEST(log_stream, module_manipulator_flushes_and_is_forgotten_after_end)
{
    log_warning << log_module("x") << "one" << log_module("y") << "two" << log_end();
    auto all = log_manager::instance()->messages();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[all.size() - 2].text, "one");
    EXPECT_EQ(all[all.size() - 2].module, "global.x");
    EXPECT_EQ(all.back().module, "global.y");
    log_warning << "three" << log_end();
    EXPECT_EQ(last_entry().module, "global");
}

TEST(log_stream, numbers_use_default_formatting)
{
    log_info << 1.0 / 3.0 << ' ' << -7 << ' ' << 18446744073709551615ull << ' '
             << math::vector<3, double>{{1.5, std::numeric_limits<double>::infinity(), 2}} << log_end();
    EXPECT_EQ(last_entry().text, "0.333333 -7 18446744073709551615 1.5 0 2");
}

TEST(log_call, module_names_are_rooted)
{
    const std::pair<const char*, const char*> cases[] = {{"", "global"},
                                                         {"global", "global"},
                                                         {"globalx", "globalx"},
                                                         {"glo", "global.glo"},
                                                         {"network.socket", "global.network.socket"},
                                                         {"global.io", "global.io"}};
    for (const auto& [module, expected] : cases) {
        int32_t level = log_level::info;
        log_manager::instance()->log("m", level, module, timing::date_time::now());
        EXPECT_EQ(last_entry().module, expected) << module;
    }
}

TEST(log_call, drops_debug_and_out_of_range_levels_keeps_android)
{
    const auto before = log_manager::instance()->messages().size();
    for (int32_t level : {3, 5, -1}) {
        log_manager::instance()->log("dropped", level, "", timing::date_time::now());
    }
    log_debug << "dropped" << log_end();
    EXPECT_EQ(log_manager::instance()->messages().size(), before);
    int32_t android = 4;
    log_manager::instance()->log("kept", android, "", timing::date_time::now());
    EXPECT_EQ(last_entry().text, "kept");
    EXPECT_EQ(log_manager::level_name(last_entry().level), "ANDROID");
}

TEST(log_call, parent_modules_are_known_and_sorted)
{
    log_info << log_module("a") << "x" << log_end();
    log_info << log_module("a.b.c") << "x" << log_end();
    auto modules = log_manager::instance()->known_modules();
    EXPECT_TRUE(std::is_sorted(modules.begin(), modules.end()));
    EXPECT_TRUE(log_manager::instance()->is_known_module("global.a.b"));
    EXPECT_TRUE(log_manager::instance()->is_known_module("global.a.b.c"));
}

TEST(log_call, each_level_keeps_its_newest_500_on_screen)
{
    const int before = log_manager::instance()->level_counts()[log_level::error];
    for (int i = 0; i < 600; ++i)
        log_error << log_module("flood") << "e" << i << log_end();
    auto all = log_manager::instance()->messages();
    int errors = 0;
    std::string first_error;
    for (const auto& e : all) {
        if (e.level == log_level::error) {
            if (errors++ == 0)
                first_error = e.text;
        }
    }
    EXPECT_EQ(errors, 500);
    EXPECT_EQ(first_error, "e100");
    EXPECT_EQ(log_manager::instance()->level_counts()[log_level::error], before + 600);
}

TEST(assert_check, reports_a_failed_check_and_continues)
{
    EXPECT_TRUE(VESK_ASSERT(1 + 1 == 2));
    const int line = __LINE__ + 1;
    EXPECT_FALSE(VESK_ASSERT(line < 0, "bad x"));
    const auto entry = last_entry();
    EXPECT_EQ(entry.level, log_level::error);
    EXPECT_EQ(entry.text, std::string("VESK_ASSERT\nFile: ") + __FILE__ + "\nLine: " + std::to_string(line) +
                              "\nAssertion: line < 0\nMsg: bad x\n");
    EXPECT_FALSE(VESK_ASSERT(false));
    EXPECT_EQ(last_entry().text.find("Msg:"), std::string::npos);
}

TEST(log_repeated, once_and_every_limit_reports)
{
    const auto count_text = [](const std::string& text) {
        int n = 0;
        for (const auto& e : log_manager::instance()->messages())
            n += e.text == text + repeated_report_note;
        return n;
    };
    for (int i = 0; i < 5; ++i)
        VESK_LOG_ONCE(log_level::warning, "test", "once");
    EXPECT_EQ(count_text("once"), 1);
    for (int i = 0; i < 5; ++i)
        VESK_LOG_EVERY(1000, log_level::warning, "test", "every");
    EXPECT_EQ(count_text("every"), 1);
}

} // namespace
} // namespace vesk

namespace vesk {
namespace {

TEST(log_stream, doubles_read_as_a_default_string_stream_writes_them)
{
    const double values[] = {0.0,
                             -0.0,
                             0.1,
                             1.0 / 3.0,
                             2.5,
                             100000.0,
                             1e6,
                             1e-5,
                             123456789.,
                             0.000123456,
                             -42.125,
                             1e300,
                             5e-324,
                             1234567.0,
                             999999.5,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    for (double value : values) {
        std::ostringstream expected;
        expected << value;
        log_info << value << log_end();
        EXPECT_EQ(last_entry().text, expected.str()) << expected.str();
    }
    log_info << static_cast<float>(0.1f) << ' ' << -7L << ' ' << 42u << ' ' << true << ' ' << 'c' << log_end();
    EXPECT_EQ(last_entry().text, "0.1 -7 42 1 c");
}

TEST(log_stream, a_pending_message_survives_many_other_threads)
{
    log_info << "kept across ";
    for (int round = 0; round < 3; ++round) {
        std::vector<std::thread> others;
        for (int i = 0; i < 120; ++i)
            others.emplace_back([i] { log_info << "other " << i << log_end(); });
        for (auto& t : others)
            t.join();
    }
    log_info << "threads" << log_end();
    EXPECT_EQ(last_entry().text, "kept across threads");
}

TEST(log_stream, a_pending_message_survives_many_other_streams)
{
    // More streams than a thread keeps slots for: the slots of finished messages make room, the
    // unfinished one stays.
    std::vector<std::unique_ptr<log_stream>> streams;
    for (int i = 0; i < 60; ++i)
        streams.push_back(std::make_unique<log_stream>(log_level::info));
    log_stream& kept = *streams[30];
    kept << "kept across ";
    for (int i = 0; i < 60; ++i) {
        if (i != 30)
            *streams[static_cast<size_t>(i)] << "other " << i << log_end();
    }
    kept << "streams" << log_end();
    EXPECT_EQ(last_entry().text, "kept across streams");

    // A stream's unfinished message is not inherited by a later stream, wherever that one lies.
    for (int i = 0; i < 3; ++i) {
        auto left = std::make_unique<log_stream>(log_level::info);
        *left << "left unfinished ";
        left.reset();
        auto next = std::make_unique<log_stream>(log_level::info);
        *next << "fresh" << log_end();
        EXPECT_EQ(last_entry().text, "fresh");
    }
}

} // namespace
} // namespace vesk
