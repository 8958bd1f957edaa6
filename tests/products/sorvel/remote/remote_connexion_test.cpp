#include "products/sorvel/remote/remote_connexion.h"
#include "products/sorvel/remote/remote_event_policy.h"
#include "tests/products/sorvel/remote/remote_test_support.h"
#include "vesk/core/config_singleton.h"
#include "vesk/gl/ui/vglui/event.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

namespace sorvel {
namespace {

using test::count_log;
using test::framed_client;
using test::next_log_id;
using test::run_frames_until;
using test::wait_until;

std::string hex_of(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

// What a handler saw.
struct handler_call {
    remote_request kind = remote_request::none;
    std::string message;
    int index = 0;
};

// The kinds whose handlers reply (the rest act and send nothing).
bool is_reply_kind(remote_request kind)
{
    return kind >= remote_request::scene_graph && kind <= remote_request::fixture_info;
}

std::string reply_for(remote_request kind, int index)
{
    return std::string("reply of ") + remote_request_name(kind) + " " + std::to_string(index);
}

class remote_connexion_test : public ::testing::Test {
protected:
    void SetUp() override { vesk::config_singleton::instance()->set_zlib(false); }
    void TearDown() override
    {
        connexion_.reset();
        vesk::config_singleton::instance()->set_zlib(false);
    }

    // A connection on a free loopback port with a recording cluster sender and, unless told otherwise, a
    // recording handler for every kind.
    remote_connexion& make(remote_connexion_settings settings = {}, bool with_handlers = true)
    {
        settings.port = 0;
        settings.local_address = "127.0.0.1";
        connexion_ = std::make_unique<remote_connexion>(std::move(settings));
        connexion_->set_cluster_sender([this](const std::string& text) { sequence_.push_back("cluster " + text); });
        if (with_handlers)
            for (int k = 1; k < static_cast<int>(remote_request::count); ++k)
                register_recorder(static_cast<remote_request>(k));
        return *connexion_;
    }
    void register_recorder(remote_request kind)
    {
        connexion_->set_handler(kind, [this, kind](const remote_request_args& args) -> std::optional<std::string> {
            calls_.push_back({kind, args.message, args.index});
            sequence_.push_back(std::string("handler ") + remote_request_name(kind));
            if (is_reply_kind(kind))
                return reply_for(kind, args.index);
            return std::nullopt;
        });
    }
    int port() const { return connexion_->listening_port(); }

    std::unique_ptr<remote_connexion> connexion_;
    std::vector<handler_call> calls_;
    std::vector<std::string> sequence_;
};

// Every request word of the protocol over a real connection: which handler it reaches with what, what
// goes back to the client, what is printed, and what the cluster is sent. Each row is followed by the
// same marker request, so "no reply" is seen as the marker's reply coming first.
TEST_F(remote_connexion_test, each_request_reaches_its_handler_and_replies_as_its_kind_does)
{
    struct row {
        std::string request;
        remote_request kind; // none: no handler runs
        std::string message; // what the handler gets ("" when kind is none)
        int index;
        std::string printed;     // standard output line ("... length " gets the reply's size), "" for none
        std::string logged = {}; // a piece of a log line the request makes, "" for none
    };
    const std::string dml_update = "<fixture> <id> 4 </id> <pan> 0.5 </pan> </fixture>";
    const row rows[] = {
        {"</get_scene_graph>", remote_request::scene_graph, "", 0, "Scene Graph length "},
        {"</get_scene_graph>\n", remote_request::none, "", 0, ""},
        {"<get_output_data> <projector_id> 3 </projector_id>", remote_request::get_output_data,
         "<get_output_data> <projector_id> 3 </projector_id>", 0, ""},
        {"x y <update_output_data> <sg_id> 2 </sg_id>", remote_request::update_output_data,
         "<update_output_data> <sg_id> 2 </sg_id>", 0, ""},
        {"</get_preset_info> <projector_id> 3 </projector_id>", remote_request::get_preset_info,
         "</get_preset_info> <projector_id> 3 </projector_id>", 0, ""},
        {"</get_outputs_info>", remote_request::outputs_info, "", 0, "Outputs_Info length "},
        {"11 </get_outputs_info>", remote_request::outputs_info, "", 0, "Outputs_Info length "},
        {"</set_no_registration_mode>", remote_request::registration_mode, "", 0, ""},
        {"</set_normal_registration_mode>", remote_request::registration_mode, "", 2, ""},
        {"</set_silent_registration_mode>", remote_request::registration_mode, "", 1, ""},
        {"</toggle_display_tex_grid>", remote_request::toggle_display_tex_grid, "</toggle_display_tex_grid>", 0, ""},
        {"</toggle_draw_calib_lines>", remote_request::toggle_draw_calib_lines, "</toggle_draw_calib_lines>", 0, ""},
        {"</increase_pixels_size>", remote_request::increase_pixels_size, "</increase_pixels_size>", 0, ""},
        {"</decrease_pixels_size>", remote_request::decrease_pixels_size, "</decrease_pixels_size>", 0, ""},
        {"</compute_blending>", remote_request::none, "", 0, ""},
        {"</toggle_enable_blending>", remote_request::toggle_enable_blending, "</toggle_enable_blending>", 0, ""},
        {"</get_layer_list>", remote_request::layer_list, "", 0, ""},
        {"</get_media_list>", remote_request::media_list, "", 0, ""},
        {"</get_cue_list>", remote_request::cue_list, "", 0, "Cue List length "},
        {"</get_thumb_list>", remote_request::none, "", 0, ""},
        {"<save_artnet_preset>", remote_request::save_artnet_preset, "<save_artnet_preset>", 0, ""},
        {"<set_artnet_preset> 2 </set_artnet_preset>", remote_request::set_artnet_preset,
         "<set_artnet_preset> 2 </set_artnet_preset>", 2, "Preset select : 2\n"},
        {"<set_artnet_preset> two </set_artnet_preset>", remote_request::set_artnet_preset,
         "<set_artnet_preset> two </set_artnet_preset>", 0, "Preset select : 0\n", "token == \"</set_artnet_preset>\""},
        {"</get_dml_infos>", remote_request::fixture_info, "", 0, ""},
        {"<get_dml_infos> 3 </get_dml_infos>", remote_request::fixture_info, "", 3, ""},
        {"<get_dml_infos> 3 </get_dml_info>", remote_request::none, "", 0, "", "token == \"</get_dml_infos>\""},
        {dml_update, remote_request::update_fixture, dml_update, 0, ""},
        {"<barco_dml_1200> <id> 1 </id>", remote_request::update_fixture, "<barco_dml_1200> <id> 1 </id>", 0, ""},
        {"<load_default_project>", remote_request::load_default_project, "<load_default_project>", 0, ""},
        {"<save_default_project>", remote_request::save_default_project, "<save_default_project>", 0, ""},
        {"<save_default_project> now", remote_request::none, "", 0, ""},
        {"hello", remote_request::none, "", 0, ""},
    };
    const std::string marker = "</get_artnet_presets>";
    make();
    framed_client client(port());
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(run_frames_until(*connexion_, [&] { return connexion_->client_count() == 1; }));

    for (const row& r : rows) {
        SCOPED_TRACE(r.request);
        calls_.clear();
        sequence_.clear();
        const int64_t since = next_log_id();
        testing::internal::CaptureStdout();
        ASSERT_TRUE(client.send_request(r.request));
        ASSERT_TRUE(client.send_request(marker));
        const bool answered = run_frames_until(*connexion_, [&] {
            client.poll_frames();
            return !client.frames().empty() && client.frames().back() == reply_for(remote_request::artnet_presets, 0);
        });
        const std::string printed = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(answered);
        std::vector<std::string> frames = client.take_frames();
        frames.pop_back(); // the marker's reply
        ASSERT_FALSE(calls_.empty());
        calls_.pop_back(); // the marker's call

        // Forwarded first, then handled here, request by request.
        ASSERT_GE(sequence_.size(), 2u);
        EXPECT_EQ(sequence_.front(), "cluster 11 " + r.request);

        if (r.kind == remote_request::none) {
            EXPECT_TRUE(calls_.empty());
            EXPECT_TRUE(frames.empty());
        } else {
            ASSERT_EQ(calls_.size(), 1u);
            EXPECT_EQ(calls_[0].kind, r.kind);
            EXPECT_EQ(calls_[0].index, r.index);
            if (!r.message.empty()) {
                EXPECT_EQ(calls_[0].message, r.message);
            }
            if (is_reply_kind(r.kind))
                EXPECT_EQ(frames, std::vector<std::string>{reply_for(r.kind, r.index)});
            else
                EXPECT_TRUE(frames.empty());
        }
        std::string expected_print = r.printed;
        if (expected_print.ends_with("length "))
            expected_print += std::to_string(reply_for(r.kind, r.index).size()) + "\n";
        EXPECT_EQ(printed, expected_print);
        if (!r.logged.empty()) {
            EXPECT_EQ(count_log(r.logged, since), 1);
        }
    }
}

// The wire form as a plain Python client sees it: requests and replies framed by the delimiter, and with
// the zlib option on "<zlib> " + the compressed length + " " + a zlib stream (level 1) of the payload.
TEST_F(remote_connexion_test, replies_reach_a_python_client_plain_or_as_a_zlib_stream)
{
    VESK_REQUIRE_TOOL(vesk::test::missing_program("python3", "python3"));
    const std::string client_script = R"(
import socket, sys, zlib
port, delim, expect = int(sys.argv[1]), sys.argv[2].encode(), int(sys.argv[3])
s = socket.create_connection(("127.0.0.1", port), timeout=20)
s.sendall(b"".join(r.encode() + delim for r in sys.argv[4:]))
buf, frames = b"", []
while len(frames) < expect:
    chunk = s.recv(65536)
    if not chunk:
        break
    buf += chunk
    while delim in buf:
        frame, buf = buf.split(delim, 1)
        if frame != b"?":
            frames.append(frame)
for frame in frames:
    if frame.startswith(b"<zlib> "):
        tag, length, data = frame.split(b" ", 2)
        print("zlib", int(length) == len(data), data[:2].hex(), zlib.decompress(data).hex())
    else:
        print("plain", frame.hex())
)";
    const std::string scene(100, 's'); // the reply of a hundred bytes
    make();
    connexion_->set_handler(remote_request::scene_graph,
                            [&](const remote_request_args&) -> std::optional<std::string> { return scene; });
    const auto run_client = [&](const std::string& requests, int expect) {
        const std::string command = "python3 -c '" + client_script + "' " + std::to_string(port()) + " " +
                                    vesk::socket::validity_token + " " + std::to_string(expect) + " " + requests;
        auto output = std::async(std::launch::async, [command] { return vesk::test::command_output(command); });
        EXPECT_TRUE(run_frames_until(
            *connexion_, [&] { return output.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        return output.get();
    };

    EXPECT_EQ(run_client("\"</get_scene_graph>\" \"</get_cue_list>\"", 2),
              "plain " + hex_of(scene) + "\nplain " + hex_of(reply_for(remote_request::cue_list, 0)) + "\n");

    vesk::config_singleton::instance()->set_zlib(true);
    // "7801": a zlib stream written at level 1.
    EXPECT_EQ(run_client("\"</get_scene_graph>\"", 1), "zlib True 7801 " + hex_of(scene) + "\n");
}

vesk::vglui::event event_with(int id, const std::string& s_value = "", const std::string& string_id = "")
{
    vesk::vglui::event event(0, id);
    event.s_value = s_value;
    event.string_id = string_id;
    return event;
}

// UI events from remote clients reach the model's callback marked as remote; the ones that would run a
// system command, choose a file, name a path outside the project or pose as relayed never do, and the
// refusals are logged once per period.
TEST_F(remote_connexion_test, remote_events_are_marked_and_the_dangerous_ones_refused)
{
    struct row {
        vesk::vglui::event event;
        bool accepted;
        std::string why; // a piece of the refusal
    };
    vesk::vglui::event with_bad_undo = event_with(16);
    // The text form carries undo and redo only as a pair.
    with_bad_undo.undo_event = std::make_unique<vesk::vglui::event>(event_with(329));
    with_bad_undo.redo_event = std::make_unique<vesk::vglui::event>(event_with(16));
    vesk::vglui::event model_refuses = event_with(4242);
    std::vector<row> rows;
    rows.push_back({event_with(16), true, ""});
    rows.push_back({event_with(242), true, ""}); // quit: a remote quit is the cluster tools' own command
    rows.push_back({event_with(334, "show_2"), false, "chooses a file or folder"});
    rows.push_back({event_with(130001012, "config/x.sdx"), false, "chooses a file or folder"});
    rows.push_back({event_with(274), false, "operating-system command"});
    rows.push_back({event_with(327), false, "operating-system command"});
    rows.push_back({event_with(10003114), false, "operating-system command"});
    rows.push_back({event_with(1000000016), false, "relayed by another server"});
    rows.push_back({event_with(20001001, "/etc/passwd"), false, "string value names a path"});
    rows.push_back({event_with(20001001, "media/../../secret"), false, "string value names a path"});
    rows.push_back({event_with(20001001, "", "C:\\Windows"), false, "string id names a path"});
    rows.push_back({event_with(20001001, "clips/intro.mov", "layer 1/2"), true, ""});
    rows.push_back({std::move(with_bad_undo), false, "undo or redo event"});
    rows.push_back({std::move(model_refuses), false, "application does not take it"});

    make();
    std::vector<vesk::vglui::event> received;
    connexion_->set_event_callback([&](vesk::vglui::event& event) { received.push_back(event); });
    connexion_->set_event_check([](const vesk::vglui::event& event) { return event.id != 4242; });
    framed_client client(port());
    ASSERT_TRUE(client.connected());

    for (const row& r : rows) {
        SCOPED_TRACE(r.event.id);
        received.clear();
        const int64_t since = next_log_id();
        const uint64_t refused_before = connexion_->refused_event_count();
        ASSERT_TRUE(client.send_request("<event> " + vesk::vglui::to_text(r.event)));
        ASSERT_TRUE(client.send_request("</get_media_list>"));
        ASSERT_TRUE(run_frames_until(*connexion_, [&] {
            client.poll_frames();
            return !client.take_frames().empty();
        }));
        const std::string refusal = remote_event_refusal(r.event);
        if (r.accepted || r.event.id == 4242)
            EXPECT_EQ(refusal, "");
        else
            EXPECT_NE(refusal.find(r.why), std::string::npos) << refusal;
        if (r.accepted) {
            ASSERT_EQ(received.size(), 1u);
            EXPECT_EQ(received[0].id, r.event.id);
            EXPECT_TRUE(received[0].remote_event);
            EXPECT_TRUE(received[0].network_event);
            EXPECT_EQ(received[0].s_value, r.event.s_value);
        } else {
            EXPECT_TRUE(received.empty());
            EXPECT_EQ(connexion_->refused_event_count(), refused_before + 1);
            // The first refusal of the period is logged with its reason; later ones are counted.
            if (refused_before == 0)
                EXPECT_EQ(count_log(r.why, since), 1);
            else
                EXPECT_EQ(count_log("Remote connection : refused", since), 0);
        }
    }

    // An event forwarded by another server carries "11" as its first word: it was applied where it arrived.
    received.clear();
    connexion_->process_message("11 <event> " + vesk::vglui::to_text(event_with(16)));
    EXPECT_TRUE(received.empty());
}

// Only trusted peers are served: the host check the model supplies sees each peer's address, and a refused
// peer's requests never reach a handler.
TEST_F(remote_connexion_test, a_peer_the_host_check_refuses_is_closed_unserved)
{
    std::atomic<bool> trusted{false};
    std::mutex seen_mutex;
    std::vector<std::string> seen;
    remote_connexion_settings settings;
    settings.host_check = [&](const std::string& address) {
        std::lock_guard<std::mutex> lock(seen_mutex);
        seen.push_back(address);
        return trusted.load();
    };
    make(settings);
    const int64_t since = next_log_id();
    for (int i = 0; i < 2; ++i) {
        framed_client refused(port());
        ASSERT_TRUE(refused.connected());
        refused.send_request("<save_default_project>");
        ASSERT_TRUE(run_frames_until(*connexion_, [&] {
            refused.poll_frames();
            return refused.closed();
        }));
    }
    for (int i = 0; i < 5; ++i)
        connexion_->update();
    EXPECT_TRUE(calls_.empty());
    EXPECT_EQ(connexion_->refused_host_count(), 2u);
    EXPECT_EQ(connexion_->client_count(), 0);
    EXPECT_EQ(count_log("not a trusted host", since), 1); // once per period
    {
        std::lock_guard<std::mutex> lock(seen_mutex);
        EXPECT_EQ(seen, (std::vector<std::string>{"127.0.0.1", "127.0.0.1"}));
    }

    trusted = true;
    framed_client accepted(port());
    accepted.send_request("</get_cue_list>");
    EXPECT_TRUE(run_frames_until(*connexion_, [&] {
        accepted.poll_frames();
        return !accepted.frames().empty();
    }));
}

// Without a host check from the model only loopback peers are served. The test runs in a network
// namespace of its own (its thread's), where the loopback interface also carries 10.213.0.1: a peer
// connecting from there is not loopback.
TEST(remote_connexion_hosts, the_default_check_refuses_a_peer_from_another_address)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a network namespace of the test's own needs root";
    std::vector<std::string> failures;
    std::thread in_namespace([&] {
        if (::unshare(CLONE_NEWNET) != 0) {
            failures.push_back(std::string("unshare(CLONE_NEWNET): ") + std::strerror(errno));
            return;
        }
        if (vesk::test::run_command("ip link set lo up && ip addr add 10.213.0.1/32 dev lo") != 0) {
            failures.push_back("ip could not set up the namespace's loopback interface");
            return;
        }
        remote_connexion_settings settings;
        settings.port = 0;
        remote_connexion connexion(settings);
        connexion.set_cluster_sender([](const std::string&) {});
        connexion.set_handler(remote_request::cue_list,
                              [](const remote_request_args&) { return std::optional<std::string>("cues"); });
        framed_client outside(connexion.listening_port(), "10.213.0.1");
        framed_client local(connexion.listening_port());
        if (!outside.connected() || !local.connected()) {
            failures.push_back("the clients could not connect");
            return;
        }
        outside.send_request("</get_cue_list>");
        local.send_request("</get_cue_list>");
        const bool done = run_frames_until(connexion, [&] {
            outside.poll_frames();
            local.poll_frames();
            return outside.closed() && !local.frames().empty();
        });
        if (!done || connexion.refused_host_count() != 1 || !outside.frames().empty() ||
            local.frames() != std::vector<std::string>{"cues"})
            failures.push_back("the peer from 10.213.0.1 was served, or the loopback peer was not");
    });
    in_namespace.join();
    EXPECT_EQ(failures, std::vector<std::string>{});
}

TEST(remote_connexion_hosts, the_default_check_takes_loopback_peers_only)
{
    struct row {
        const char* address;
        bool loopback;
    };
    const row rows[] = {{"127.0.0.1", true},  {"127.3.2.1", true}, {"10.0.0.1", false},  {"192.168.1.20", false},
                        {"128.0.0.1", false}, {"", false},         {"localhost", false}, {"::1", false}};
    for (const row& r : rows)
        EXPECT_EQ(is_loopback_address(r.address), r.loopback) << r.address;
}

// Bounds on what outside clients cost: a client cap, an idle time-out that also ends a half-sent request,
// and a request size.
TEST_F(remote_connexion_test, clients_past_the_cap_are_closed_and_the_others_served)
{
    remote_connexion_settings settings;
    settings.max_clients = 2;
    make(settings);
    framed_client first(port());
    framed_client second(port());
    ASSERT_TRUE(run_frames_until(*connexion_, [&] { return connexion_->client_count() == 2; }));
    framed_client third(port());
    ASSERT_TRUE(run_frames_until(*connexion_, [&] {
        third.poll_frames();
        return third.closed();
    }));
    EXPECT_EQ(connexion_->server().get_refused_count(), 1u);
    EXPECT_EQ(connexion_->client_count(), 2);
    first.send_request("</get_cue_list>");
    EXPECT_TRUE(run_frames_until(*connexion_, [&] {
        first.poll_frames();
        second.poll_frames();
        return first.frames().size() == 1 && second.frames().size() == 1;
    }));
}

TEST_F(remote_connexion_test, silent_clients_and_half_sent_requests_are_timed_out)
{
    remote_connexion_settings settings;
    settings.idle_timeout_ms = 400;
    make(settings);
    framed_client half(port());
    framed_client silent(port());
    framed_client talking(port());
    ASSERT_TRUE(run_frames_until(*connexion_, [&] { return connexion_->client_count() == 3; }));
    half.send_raw("</get_scene_graph>" + std::string(vesk::socket::validity_token).substr(0, 10));
    // The talking client sends a request that does nothing every frame turn, well inside the time-out.
    ASSERT_TRUE(run_frames_until(*connexion_, [&] {
        talking.send_request("</get_thumb_list>");
        half.poll_frames();
        silent.poll_frames();
        return half.closed() && silent.closed();
    }));
    talking.poll_frames();
    EXPECT_FALSE(talking.closed());
    EXPECT_EQ(connexion_->server().get_idle_closed_count(), 2u);
    for (int i = 0; i < 5; ++i)
        connexion_->update();
    EXPECT_TRUE(calls_.empty()); // the half request was never taken for one
}

TEST_F(remote_connexion_test, an_over_long_request_is_dropped_and_the_next_one_served)
{
    remote_connexion_settings settings;
    settings.max_request_bytes = 1024;
    make(settings);
    framed_client client(port());
    client.send_request("<fixture> " + std::string(4000, 'x'));
    client.send_request("</get_cue_list>");
    ASSERT_TRUE(run_frames_until(*connexion_, [&] {
        client.poll_frames();
        return !client.frames().empty();
    }));
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].kind, remote_request::cue_list);
}

// The default project is loaded and saved by the handlers the model registers (here, a file in a
// folder of the test); without them the requests do nothing and each kind is reported once.
TEST_F(remote_connexion_test, default_project_requests_go_through_registered_handlers)
{
    vesk::test::temp_dir folder;
    const std::string project_file = folder.file("default_save.sdx");
    make({}, false);
    framed_client client(port());
    const int64_t since = next_log_id();
    for (int i = 0; i < 2; ++i) {
        client.send_request("<save_default_project>");
        client.send_request("<load_default_project>");
    }
    ASSERT_TRUE(run_frames_until(*connexion_, [&] { return count_log("<load_default_project>", since) == 1; }));
    for (int i = 0; i < 5; ++i)
        connexion_->update();
    EXPECT_EQ(count_log("\"<save_default_project>\" is not served", since), 1);
    EXPECT_EQ(count_log("\"<load_default_project>\" is not served", since), 1);
    EXPECT_FALSE(std::filesystem::exists(project_file));

    std::string project = "project as saved";
    std::string loaded;
    connexion_->set_handler(remote_request::save_default_project, [&](const remote_request_args&) {
        vesk::test::write_file(project_file, project);
        return std::optional<std::string>();
    });
    connexion_->set_handler(remote_request::load_default_project, [&](const remote_request_args&) {
        loaded = vesk::test::read_file(project_file);
        return std::optional<std::string>();
    });
    client.send_request("<save_default_project>");
    ASSERT_TRUE(run_frames_until(*connexion_, [&] { return std::filesystem::exists(project_file); }));
    EXPECT_EQ(vesk::test::read_file(project_file), project);
    // The same request forwarded by another server.
    connexion_->process_message("11 <load_default_project>");
    EXPECT_EQ(loaded, project);
}

// A reply that cannot be compressed is dropped with one line per period, and the others still go out.
TEST_F(remote_connexion_test, compression_failures_are_logged_and_the_reply_dropped)
{
    remote_connexion_settings settings;
    settings.compressor = [](const std::string& payload, std::string& compressed) {
        if (payload.find("cue_list") != std::string::npos)
            return -2; // Z_STREAM_ERROR
        compressed = "packed " + payload;
        return 0;
    };
    make(settings);
    vesk::config_singleton::instance()->set_zlib(true);
    framed_client client(port());
    const int64_t since = next_log_id();
    for (int i = 0; i < 3; ++i)
        client.send_request("</get_cue_list>");
    client.send_request("</get_media_list>");
    ASSERT_TRUE(run_frames_until(*connexion_, [&] {
        client.poll_frames();
        return !client.frames().empty();
    }));
    const std::string media = "packed " + reply_for(remote_request::media_list, 0);
    EXPECT_EQ(client.frames(), std::vector<std::string>{"<zlib> " + std::to_string(media.size()) + " " + media});
    EXPECT_EQ(count_log("could not be compressed", since), 1);
    EXPECT_EQ(count_log("zlib error -2", since), 1);
}

// Requests wait in the server until the model has given the cluster sender; each then goes to the
// cluster before it is handled here.
TEST_F(remote_connexion_test, requests_wait_for_the_cluster_sender)
{
    remote_connexion_settings settings;
    settings.port = 0;
    settings.local_address = "127.0.0.1";
    connexion_ = std::make_unique<remote_connexion>(settings);
    register_recorder(remote_request::outputs_info);
    framed_client client(port());
    ASSERT_TRUE(wait_until([&] { return connexion_->client_count() == 1; }));
    client.send_request("</get_outputs_info>");
    const int64_t since = next_log_id();
    for (int i = 0; i < 3; ++i)
        connexion_->update();
    EXPECT_TRUE(calls_.empty());
    EXPECT_EQ(count_log("no cluster sender set", since), 1);

    connexion_->set_cluster_sender([this](const std::string& text) { sequence_.push_back("cluster " + text); });
    ASSERT_TRUE(run_frames_until(*connexion_, [&] { return !calls_.empty(); }));
    EXPECT_EQ(sequence_, (std::vector<std::string>{"cluster 11 </get_outputs_info>", "handler </get_outputs_info>"}));
}

TEST_F(remote_connexion_test, remote_marks_expire_after_their_lifetime_at_the_next_update)
{
    uint64_t now = 10000;
    remote_connexion_settings settings;
    settings.clock = [&] { return now; };
    make(settings);
    std::vector<int> expired;
    connexion_->set_mark_expiry([&](int id) { expired.push_back(id); });
    connexion_->mark_remote(7);
    now += 1000;
    connexion_->mark_remote(3);
    connexion_->mark_remote(7); // refreshed
    now += 5000;
    connexion_->update();
    EXPECT_TRUE(expired.empty()); // exactly the lifetime: kept
    now += 1;
    connexion_->update();
    EXPECT_EQ(expired, (std::vector<int>{3, 7}));
    EXPECT_TRUE(connexion_->remote_marks().empty());
}

TEST(remote_connexion_pixels, the_point_size_moves_by_steps_and_stays_positive)
{
    double size = 1.0;
    for (int i = 0; i < 3; ++i)
        size = next_p2d_size(size, p2d_size_step);
    EXPECT_NEAR(size, 1.6, 1e-12);
    for (int i = 0; i < 20; ++i)
        size = next_p2d_size(size, -p2d_size_step);
    EXPECT_DOUBLE_EQ(size, min_p2d_size);
    EXPECT_DOUBLE_EQ(next_p2d_size(std::numeric_limits<double>::quiet_NaN(), p2d_size_step), min_p2d_size);
}

TEST(remote_event_policy, paths_outside_the_project_are_told_apart_from_names)
{
    struct row {
        const char* text;
        bool outside;
    };
    const row rows[] = {
        {"", false},
        {"intro.mov", false},
        {"media/intro.mov", false},
        {"1 2 3", false},
        {"a..b", false},
        {"/etc/passwd", true},
        {"\\\\server\\share", true},
        {"~/x", true},
        {"c:\\x", true},
        {"D:", true},
        {"..", true},
        {"media/../x", true},
        {"media\\..\\x", true},
        {"x/..", true},
    };
    for (const row& r : rows)
        EXPECT_EQ(names_outside_path(r.text), r.outside) << r.text;
    EXPECT_TRUE(names_outside_path(std::string("a\0b", 3)));
}

} // namespace
} // namespace sorvel
