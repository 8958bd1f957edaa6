#include "vesk/core/log_entry.h"
#include "vesk/core/log_manager.h"
#include "vesk/show/network_time_sync.h"
#include "vesk/timing/clock/clocks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>

namespace vesk::show {
namespace {

using namespace std::string_literals;

TEST(sync_message, the_wire_text_is_the_line_peers_speak)
{
    sync_message m;
    m.id = 23;
    m.sender_clock_ms = 5000;
    m.show_time_us = 30e6;
    m.speed = 1;
    EXPECT_EQ(format_sync_message(m), "ID 23 ST 5000 TC 30000000 SP 1 GR 0 GRT 0\n");
    m.speed = 0.5;
    m.show_time_us = 1234567.25;
    m.anchor_frame_count = 4294967295u;
    m.frame_base_time_us = 1e20;
    m.has_free_run = true;
    m.free_run = {{0, 1500}, {3, -1}};
    EXPECT_EQ(format_sync_message(m), "ID 23 ST 5000 TC 1234567.25 SP 0.5 GR 4294967295 GRT 1e+20 FRS 2 0 1500 3 -1\n");

    sync_message back;
    ASSERT_TRUE(parse_sync_message(format_sync_message(m), back));
    EXPECT_EQ(back.id, 23);
    EXPECT_EQ(back.anchor_frame_count, 4294967295u);
    EXPECT_DOUBLE_EQ(back.show_time_us, 1234567.25);
    EXPECT_EQ(back.free_run, m.free_run);
}

// The date and time are 14 raw bytes after exactly one blank; blanks and line feeds among them are data.
TEST(sync_message, system_time_bytes_holding_blanks_and_line_feeds_read_back)
{
    sync_message m;
    m.id = 4;
    m.sender_clock_ms = 1;
    m.has_system_time = true;
    m.system_time = timing::date_time(2026, 0x0a20, 0x200a, 3, 10, 32, 10, 0x0a0a);
    const std::string text = format_sync_message(m);
    EXPECT_EQ(text.substr(0, 42), "ID 4 ST 1 TC 0 SP 1 GR 0 GRT 0 SYST \xea\x07\x20\x0a\x0a\x20"s);
    sync_message back;
    ASSERT_TRUE(parse_sync_message(text, back));
    ASSERT_TRUE(back.has_system_time);
    EXPECT_EQ(back.system_time.month, 0x0a20);
    EXPECT_EQ(back.system_time.day, 0x200a);
    EXPECT_EQ(back.system_time.minute, 32);
    EXPECT_EQ(back.system_time.millisecond, 0x0a0a);
}

TEST(sync_message, announced_entries_are_bounded_by_the_datagram_and_negative_layers_dropped)
{
    sync_message back;
    ASSERT_TRUE(parse_sync_message("ID 1 ST 1 TC 0 SP 1 GR 0 GRT 0 FRS 2 0 1500 -1 7\n", back));
    EXPECT_EQ(back.free_run, (std::vector<std::pair<int32_t, int64_t>>{{0, 1500}}));
    // A count far beyond what is present reads what is there and reserves nothing for the rest.
    ASSERT_TRUE(parse_sync_message("ID 1 ST 1 TC 0 SP 1 GR 0 GRT 0 FRS 2000000000 4 9\n", back));
    EXPECT_EQ(back.free_run, (std::vector<std::pair<int32_t, int64_t>>{{4, 9}}));
}

TEST(sync_message, damaged_datagrams_are_refused_whole)
{
    const std::string good = "ID 5 ST 100 TC 2000000 SP 1 GR 0 GRT 0";
    const std::string cases[] = {
        "",
        "\n",
        "XD 5 ST 100 TC 2000000 SP 1 GR 0 GRT 0\n",
        "ID 5",
        "ID 5 ST 100 TC 2000000 SP 1 GR 0",
        "ID  5 ST 100 TC 2000000 SP 1 GR 0 GRT 0",
        "ID 5 ST 100 TC nan SP 1 GR 0 GRT 0",
        "ID 5 ST 100 TC 1e999 SP 1 GR 0 GRT 0",
        "ID 5 ST 100 TC 2000000 SP inf GR 0 GRT 0",
        "ID 99999999999 ST 100 TC 2000000 SP 1 GR 0 GRT 0",
        "ID 5 ST 100 TC 2000000 SP 1 GR -1 GRT 0",
        "ID 5 ST 100 TC 2000000 SP 1 XX 0 GRT 0",
        good + " FRS x",
        good + " FRS -3",
        good + " FRS 1 0 x",
        good + " FRS 1 99999999999 1",
        good + " SYST 1234",
        good + " trailing",
        good + "\n\n",
        good + std::string(1, '\0'),
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        sync_message out;
        EXPECT_FALSE(parse_sync_message(text, out));
    }
    sync_message out;
    EXPECT_TRUE(parse_sync_message(good, out));
    EXPECT_TRUE(parse_sync_message(good + "\n", out));
}

// --- applying datagrams: the election, trust and following, without sockets ---

int sync_log_count(const std::string& text)
{
    log_manager::instance()->flush();
    int count = 0;
    for (const log_entry& entry : log_manager::instance()->messages())
        if (entry.text == text)
            ++count;
    return count;
}

std::string sync_line(int id, double tc_us, double speed = 1, const std::string& tail = "")
{
    sync_message m;
    m.id = id;
    m.sender_clock_ms = 1000;
    m.show_time_us = tc_us;
    m.speed = speed;
    std::string text = format_sync_message(m);
    if (!tail.empty())
        text.insert(text.size() - 1, tail);
    return text;
}

// One server's master clock and its synchronisation, knowing the cluster directory's hosts.
struct sync_server {
    explicit sync_server(const std::string& own, std::set<std::string> known = {})
        : hosts(std::move(known)), sync(engine, [this](const std::string& a) { return hosts.count(a) != 0; })
    {
        sync.set_identity_for_test(own);
    }
    std::set<std::string> hosts;
    time_engine engine{30000, true};
    network_time_sync sync;
};

// Arrival times far from the process start, so that the 5 s time-out can be walked through.
const double sync_t0_us = 1e12;

TEST(network_time_sync, the_lowest_id_leads_and_the_next_takes_over_after_five_silent_seconds)
{
    sync_server s("10.0.0.30", {"10.0.0.12"});
    const int logged_before = sync_log_count("New sync master : 30");

    EXPECT_TRUE(s.sync.apply_datagram(sync_line(30, 1e6), "10.0.0.30", sync_t0_us));
    EXPECT_TRUE(s.sync.is_sync_master());
    EXPECT_TRUE(s.sync.apply_datagram(sync_line(12, 5e6), "10.0.0.12", sync_t0_us + 10e3));
    EXPECT_EQ(s.sync.get_master_id(), 12);
    EXPECT_FALSE(s.sync.is_sync_master());
    EXPECT_NEAR(s.engine.get_current_time_at_us(sync_t0_us + 10e3), 5e6, 1);
    // Its own datagrams are ignored while 12 keeps sending.
    EXPECT_FALSE(s.sync.apply_datagram(sync_line(30, 9e6), "10.0.0.30", sync_t0_us + 20e3));
    EXPECT_FALSE(s.sync.is_sync_master());
    EXPECT_FALSE(s.sync.apply_datagram(sync_line(30, 9e6), "10.0.0.30", sync_t0_us + 10e3 + 5000e3));
    EXPECT_EQ(s.sync.get_master_id(), 12);
    // 5001 ms after 12 was last heard, the next datagram of 30 makes it the master.
    EXPECT_TRUE(s.sync.apply_datagram(sync_line(30, 9e6), "10.0.0.30", sync_t0_us + 10e3 + 5001e3));
    EXPECT_EQ(s.sync.get_master_id(), 30);
    EXPECT_TRUE(s.sync.is_sync_master());
    EXPECT_EQ(sync_log_count("New sync master : 30"), logged_before + 2);
}

// The wire id is only the last octet: two subnets' hosts .5 are different servers. The server's own
// address says which datagrams are its own, and equal ids are ordered by address, so exactly one of the
// two leads (by id alone both took the other's datagram for their own and both claimed master).
TEST(network_time_sync, equal_ids_on_two_subnets_elect_one_master_by_address)
{
    sync_server low("10.0.1.5", {"10.0.2.5"});
    sync_server high("10.0.2.5", {"10.0.1.5"});
    const auto from_low = sync_line(5, 1e6);
    const auto from_high = sync_line(5, 7e6);
    for (sync_server* s : {&low, &high}) {
        s->sync.apply_datagram(from_high, "10.0.2.5", sync_t0_us);
        s->sync.apply_datagram(from_low, "10.0.1.5", sync_t0_us + 1e3);
        s->sync.apply_datagram(from_high, "10.0.2.5", sync_t0_us + 2e3);
    }
    EXPECT_TRUE(low.sync.is_sync_master());
    EXPECT_FALSE(high.sync.is_sync_master());
    EXPECT_EQ(high.sync.get_master_address(), "10.0.1.5");
    EXPECT_NEAR(high.engine.get_current_time_at_us(sync_t0_us + 1e3), 1e6, 1);
}

// A host outside the cluster directory cannot seize show time, however low its id; a damaged datagram
// from a known host changes nothing either.
TEST(network_time_sync, strangers_and_damaged_datagrams_never_move_show_time)
{
    sync_server s("10.0.0.30", {"10.0.0.12"});
    ASSERT_TRUE(s.sync.apply_datagram(sync_line(12, 5e6, 1, " FRS 1 0 1500"), "10.0.0.12", sync_t0_us));
    s.engine.set_frame_count(0);
    const double before = s.engine.get_current_time_at_us(sync_t0_us + 50e3);
    const std::string damaged[] = {sync_line(1, 99e6).substr(0, 20), "ID 1 ST 1 TC 99000000 SP 4 GRT 5\n",
                                   sync_line(1, 99e6, 4, " FRS 1 0 x"), "ID 1 ST 1 TC 99000000 SP 4 GR 0 GRT 0 Z\n"};
    for (const std::string& text : damaged)
        EXPECT_FALSE(s.sync.apply_datagram(text, "10.0.0.12", sync_t0_us + 20e3));
    EXPECT_FALSE(s.sync.apply_datagram(sync_line(1, 99e6, 4, " FRS 1 0 9"), "192.168.7.1", sync_t0_us + 30e3));
    EXPECT_FALSE(s.sync.apply_datagram(sync_line(1, 99e6, 4), "10.0.0.1", sync_t0_us + 40e3));

    EXPECT_EQ(s.sync.get_master_id(), 12);
    EXPECT_EQ(s.sync.get_master_address(), "10.0.0.12");
    EXPECT_EQ(s.engine.get_speed(), 1);
    EXPECT_EQ(s.engine.get_current_time_at_us(sync_t0_us + 50e3), before);
    EXPECT_EQ(s.engine.take_free_run_sync_entries(), (std::map<int32_t, int64_t>{{0, 1500}}));
    EXPECT_EQ(s.sync.get_untrusted_count(), 2u);
    EXPECT_EQ(s.sync.get_malformed_count(), 4u);
}

// The follower's guard against needless seeks: a difference of at least the frame tolerance (0.5 frames at
// 30 fps: 16.67 ms) re-anchors at once; smaller ones only when the window's mean stands out of its spread.
TEST(network_time_sync, a_follower_reanchors_only_beyond_the_tolerances)
{
    const struct {
        std::vector<int> differences_ms; // master minus follower, after a clear
        std::vector<bool> reanchors;
    } cases[] = {
        {{17}, {true}},
        {{-17}, {true}},
        {{16, 16}, {true, true}}, // a single sample stands out (deviation 0)
        {{5}, {true}},
        {{0}, {false}},
        {{0, 10, 0}, {false, false, false}}, // mean 5 = deviation 5, then 3.33 < 4.71
        {{0, 0, 0, 1}, {false, false, false, false}},
    };
    for (const auto& c : cases) {
        sync_server s("10.0.0.30", {"10.0.0.12"});
        // The first datagram starts the follower's clock at 10 s as of its arrival (and clears the window).
        ASSERT_TRUE(s.sync.apply_datagram(sync_line(12, 10e6), "10.0.0.12", sync_t0_us));
        ASSERT_EQ(s.sync.get_reanchor_count(), 1u);
        for (size_t i = 0; i < c.differences_ms.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "case starting " << c.differences_ms[0] << ", step " << i);
            const uint64_t count = s.sync.get_reanchor_count();
            const double arrival = sync_t0_us + 100e3 * double(i + 1);
            const double follower = s.engine.get_current_time_at_us(arrival);
            const double master = follower + c.differences_ms[i] * 1000.0;
            ASSERT_TRUE(s.sync.apply_datagram(sync_line(12, master), "10.0.0.12", arrival));
            EXPECT_EQ(s.sync.get_reanchor_count() > count, c.reanchors[i]);
            if (c.reanchors[i]) {
                EXPECT_DOUBLE_EQ(s.engine.get_current_time_at_us(arrival), master);
            }
        }
    }
}

TEST(network_time_sync, a_follower_takes_the_masters_speed_frame_anchor_and_date_at_once)
{
    sync_server s("10.0.0.30", {"10.0.0.12"});
    ASSERT_TRUE(s.sync.apply_datagram(sync_line(12, 10e6), "10.0.0.12", sync_t0_us));
    sync_message m;
    m.id = 12;
    m.sender_clock_ms = 1;
    m.show_time_us = 10e6;
    m.speed = 0.5;
    m.anchor_frame_count = 777;
    m.frame_base_time_us = 3e6;
    m.has_system_time = true;
    m.system_time = timing::date_time(2026, 12, 17, 0, 20, 15, 30, 250);
    ASSERT_TRUE(s.sync.apply_datagram(format_sync_message(m), "10.0.0.12", sync_t0_us));
    EXPECT_EQ(s.engine.get_speed(), 0.5);
    EXPECT_EQ(s.engine.get_anchor_frame_count(), 777u);
    EXPECT_EQ(s.engine.get_frame_base_time(), 3e6);
    EXPECT_EQ(s.engine.get_date_time().minute, 15);
    EXPECT_EQ(s.engine.get_date_time().millisecond, 250);
}

// The master clock serves three threads at once: the sync step applies datagrams and takes the free-run
// entries to send, the render thread reads the time and hands over the frame counter, the main thread
// changes speed and writes free-run entries. (Run under ThreadSanitizer by scripts/run_tsan.sh.)
TEST(network_time_sync, the_clock_serves_the_main_render_and_sync_threads_at_once)
{
    sync_server s("10.0.0.30", {"10.0.0.12"});
    std::atomic<bool> stop{false};
    std::thread sync_thread([&] {
        for (int i = 0; i < 2000; ++i) {
            s.sync.apply_datagram(sync_line(12, 10e6 + i * 5000.0, 1, " FRS 1 0 " + std::to_string(i)), "10.0.0.12",
                                  sync_t0_us + i * 5000.0);
            s.engine.take_free_run_sync_entries();
        }
        stop = true;
    });
    std::thread render_thread([&] {
        for (uint32_t frame = 1; !stop; ++frame) {
            EXPECT_GE(s.engine.get_current_time(), 0);
            s.engine.set_refresh_rate(60);
            s.engine.set_frame_count(frame % 3 == 0 ? 0 : frame);
        }
    });
    for (int i = 0; !stop; ++i) {
        s.engine.set_free_run_sync_entry(i % 4, i);
        s.engine.set_send_system_time(i % 2 == 0);
        const int32_t master = s.sync.get_master_id();
        EXPECT_TRUE(master == -1 || master == 12) << master;
        std::this_thread::yield();
    }
    sync_thread.join();
    render_thread.join();
    EXPECT_FALSE(s.sync.is_sync_master());
}

} // namespace
} // namespace vesk::show
