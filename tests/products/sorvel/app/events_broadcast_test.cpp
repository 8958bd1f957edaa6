// The state messages the model sends over a real loopback cluster: the show's throttle and its trailing send,
// the compressed wrapper, compression failures, and the relayed event's raised identifier.

#include "events_test_support.h"

#include "products/sorvel/app/sorvel_model.h"
#include "products/sorvel/project/zlib_utils.h"
#include "tests/support/test_support.h"
#include "vesk/core/config_singleton.h"
#include "vesk/gl/ui/vglui/event.h"
#include "vesk/gl/ui/vglui/vglui_types.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorvel {
namespace {

using events_test::count_log;
using events_test::next_log_id;

// Keeps the configuration's zlib flag as the test found it.
class zlib_flag {
public:
    explicit zlib_flag(bool on) : saved_(vesk::config_singleton::instance()->get_zlib())
    {
        vesk::config_singleton::instance()->set_zlib(on);
    }
    ~zlib_flag() { vesk::config_singleton::instance()->set_zlib(saved_); }

private:
    bool saved_;
};

std::string inflate_text(const std::string& bytes)
{
    std::string out;
    return zlib_utils::decompress(bytes, out) == 0 ? out : "<not a zlib stream>";
}

TEST(events_broadcast, the_show_throttle_sends_the_last_change_once_the_interval_has_passed)
{
    events_test::cluster_pair pair;
    std::string why;
    ASSERT_TRUE(pair.start(why)) << why;
    sorvel_model& a = *pair.a;
    uint64_t now = 100000;
    int change = 0;
    a.set_broadcast_clock([&] { return now; });
    sorvel_model::broadcast_writers writers;
    writers.show = [&](std::ostream& out) { out << "<show> " << change << " </show>"; };
    a.set_broadcast_writers(writers);

    // Each step: the time, whether the show changed (broadcast_show) or only the frame ran (update_broadcasts).
    struct step {
        uint64_t at;
        bool change;
    };
    const std::vector<step> steps = {
        {100000, true},  // the first change only starts the clock
        {100100, true},  // within the interval: held
        {100200, false}, // the frame: still within
        {100301, false}, // the frame after the interval: the last change goes (trailing send)
        {100400, true},  // 99 ms after that send: held
        {100500, false}, //
        {100602, false}, // trailing send
        {101000, true},  // 398 ms after: at once
        {101100, false}, // nothing pending
        {102000, false},
    };
    for (const step& s : steps) {
        now = s.at;
        if (s.change) {
            ++change;
            a.broadcast_show();
        } else {
            a.update_broadcasts();
        }
    }
    const std::vector<std::string> received = events_test::collect_messages(*pair.b, std::chrono::milliseconds(500));
    EXPECT_EQ(received,
              (std::vector<std::string>{"9 <show> 2 </show>\n", "9 <show> 3 </show>\n", "9 <show> 4 </show>\n"}));
}

TEST(events_broadcast, compressible_messages_wrap_in_kind_15_and_a_failed_compression_is_logged_not_sent)
{
    events_test::cluster_pair pair;
    std::string why;
    ASSERT_TRUE(pair.start(why)) << why;
    sorvel_model& a = *pair.a;
    sorvel_model::broadcast_writers writers;
    writers.io_manager = [](std::ostream& out) { out << "<io_module_interface>\n</io_module_interface>\n"; };
    a.set_broadcast_writers(writers);

    {
        zlib_flag off(false);
        a.broadcast_io_manager();
    }
    {
        zlib_flag on(true);
        a.broadcast_io_manager();
    }
    const auto received = events_test::collect_messages(*pair.b, std::chrono::milliseconds(500));
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], "17 <io_module_interface>\n</io_module_interface>\n");
    const std::string prefix = "15 17 ";
    ASSERT_EQ(received[1].rfind(prefix, 0), 0u);
    const size_t blank = received[1].find(' ', prefix.size());
    ASSERT_NE(blank, std::string::npos);
    const size_t length = std::stoul(received[1].substr(prefix.size(), blank - prefix.size()));
    const std::string bytes = received[1].substr(blank + 1);
    EXPECT_EQ(bytes.size(), length);
    EXPECT_EQ(inflate_text(bytes), "<io_module_interface>\n</io_module_interface>\n");

    // Compression fails: nothing goes out, and the log says what was lost.
    zlib_flag on(true);
    a.set_compressor([](const std::string&, std::string&) { return -4; });
    const int64_t since = next_log_id();
    const uint64_t sent = a.broadcast_count();
    a.broadcast_project();
    a.broadcast_io_manager();
    EXPECT_EQ(a.broadcast_count(), sent);
    EXPECT_EQ(a.failed_compression_count(), 2u);
    EXPECT_EQ(count_log("could not be compressed for the other servers (zlib -4)", since), 2);
    EXPECT_TRUE(events_test::collect_messages(*pair.b, std::chrono::milliseconds(300)).empty());
}

TEST(events_broadcast, a_relayed_event_carries_its_raised_identifier)
{
    std::string text;
    int result = 0;
    EXPECT_TRUE(sorvel_model::compose_compressible(0, "project text", false, text, result));
    EXPECT_EQ(text, "0 project text");

    events_test::cluster_pair pair;
    std::string why;
    ASSERT_TRUE(pair.start(why)) << why;
    vesk::vglui::event value(vesk::vglui::event_button_pressed, sorvel_model::relay_offset + 16, 1);
    pair.a->broadcast_event(value);
    const auto received = events_test::collect_messages(*pair.b, std::chrono::milliseconds(500));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].rfind("1\n<vglui_event>", 0), 0u);
    EXPECT_NE(received[0].find("1000000016"), std::string::npos);
}

} // namespace
} // namespace sorvel
