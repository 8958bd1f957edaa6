// Show control's reader: a table row per command word and per malformed form (the reply, the events in the
// order they are applied, the warnings), the envelope's order (reply, log line, event), the maintenance word
// kept out of logs and replies, and the model's step over real loopback sockets.

#include "events_test_support.h"
#include "model_test_support.h"

#include "products/sorvel/app/show_control.h"
#include "products/sorvel/app/sorvel_model.h"
#include "tests/support/test_support.h"
#include "tests/vesk/socket/network_communication_test_support.h"
#include "vesk/core/config_singleton.h"
#include "vesk/core/log_manager.h"
#include "vesk/gl/ui/vglui/event.h"
#include "vesk/socket/hovrane_defs.h"
#include "vesk/socket/socket_layer.h"
#include "vesk/system/registry_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace sorvel {
namespace {

using events_test::count_log;
using events_test::next_log_id;

constexpr const char* word = "3E7A1D5C_B02F_4A96_8C1E_D4F0A27B93E6";

// An applied event, as the test compares it.
struct seen {
    int32_t type;
    int32_t id;
    double d;
    int32_t i;
    bool b;
    bool operator==(const seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const seen& s)
{
    return out << "{" << s.type << ", " << s.id << ", " << s.d << ", " << s.i << ", " << s.b << "}";
}

struct recorder {
    std::vector<std::string> replies;
    std::vector<seen> events;
    std::vector<std::string> order;
    show_control_result run(const std::string& message, const std::string& maintenance = word)
    {
        show_control_hooks hooks;
        hooks.send_reply = [this](const std::string& text) {
            replies.push_back(text);
            order.push_back("reply");
        };
        hooks.apply = [this](vesk::vglui::event& e) {
            events.push_back({e.type, e.id, e.d_value, e.i_value, e.b_value});
            order.push_back("event");
            EXPECT_EQ(e.value_type, vesk::vglui::value_integer);
        };
        hooks.computer_data = [] { return std::string("<computer_data/>"); };
        return run_show_control_message(message, maintenance, hooks);
    }
};

struct row {
    std::string message;
    std::vector<std::string> replies;
    std::vector<seen> events;
    int warnings;
};

TEST(show_control, each_command_word_and_malformed_form)
{
    const std::string w = word;
    const std::vector<row> rows = {
        {"<sorvel> SET_LAYER 2 </sorvel>",
         {"<sorvel_response> SET_LAYER 3 </sorvel_response>"},
         {{4, 20000136, 3, 0, false}},
         0},
        {"<sorvel> SET_TIME_SPEED -1.5 </sorvel>",
         {"<sorvel_response> SET_TIME_SPEED -1.5 </sorvel_response>"},
         {{4, 20001011, -1.5, 0, false}},
         0},
        {"<qel> SET_TIME_PREV </qel>",
         {"<qel_response> SET_TIME_PREV 0 </qel_response>"},
         {{4, 20001042, 0, 0, false}},
         0},
        {"<sorvel> SET_TIME_NEXT </sorvel>",
         {"<sorvel_response> SET_TIME_NEXT 0 </sorvel_response>"},
         {{4, 20001043, 0, 0, false}},
         0},
        {"<sorvel> SET_TIME_SEEK 250 </sorvel>",
         {"<sorvel_response> SET_TIME_SEEK 250 </sorvel_response>"},
         {{4, 20001013, 250, 0, false}},
         0},
        {"<sorvel> SET_TIME_FR 1 </sorvel>",
         {"<sorvel_response> SET_TIME_FR 0 </sorvel_response>"},
         {{3, 20000178, 0, 0, true}},
         0},
        {"<sorvel> SET_TIME_LTC 0 </sorvel>",
         {"<sorvel_response> SET_TIME_LTC 0 </sorvel_response>"},
         {{3, 20001017, 0, 0, false}},
         0},
        {"<sorvel> MEDIA_OPACITY 0.5 </sorvel>",
         {"<sorvel_response> MEDIA_OPACITY 0.5 </sorvel_response>"},
         {{4, 20000140, 0.5, 0, false}},
         0},
        {"<sorvel> MEDIA_MIX_MODE 3 </sorvel>",
         {"<sorvel_response> MEDIA_MIX_MODE 0 </sorvel_response>"},
         {{12, 20000107, 0, 3, false}},
         0},
        {"<sorvel> MEDIA_FB 2 </sorvel>",
         {"<sorvel_response> MEDIA_FB 0 </sorvel_response>"},
         {{3, 20000184, 0, 0, true}},
         0},
        {"<sorvel> MEDIA_POS 0.25 0.5 </sorvel>", {}, {{4, 20000148, 25, 0, false}, {4, 20000149, 50, 0, false}}, 0},
        {"<sorvel> MEDIA_SIZE 1 2 </sorvel>", {}, {{4, 20000150, 100, 0, false}, {4, 20000151, 200, 0, false}}, 0},
        {"<sorvel> MEDIA_VOL 0.5 </murane>",
         {"<sorvel_response> MEDIA_VOL 50 </sorvel_response>"},
         {{4, 20000157, 50, 0, false}},
         0},
        {"<sorvel> SEL_MEDIA_TYPE 10 </sorvel>",
         {"<sorvel_response> SEL_MEDIA_TYPE 0 </sorvel_response>"},
         {{12, 20000206, 0, 10, false}},
         0},
        {"<sorvel> SEL_MEDIA_TYPE 11 </sorvel>", {}, {}, 0},
        {"<sorvel> SEL_MEDIA_ID 7 </sorvel>",
         {"<sorvel_response> SEL_MEDIA_ID 0 </sorvel_response>"},
         {{3, 20024007, 0, 0, true}},
         0},
        {"<sorvel> VIDEO_SPEED 2 </sorvel>",
         {"<sorvel_response> VIDEO_SPEED 2 </sorvel_response>"},
         {{4, 20000192, 2, 0, false}},
         0},
        {"<sorvel> VIDEO_FR 1 </sorvel>",
         {"<sorvel_response> VIDEO_FR 0 </sorvel_response>"},
         {{3, 20000179, 0, 0, true}},
         0},
        {"<sorvel> VIDEO_IN_TIME 1.25 </sorvel>",
         {"<sorvel_response> VIDEO_IN_TIME 1.25 </sorvel_response>"},
         {{4, 20000181, 1.25, 0, false}},
         0},
        {"<sorvel> VIDEO_OUT_TIME 9 </sorvel>",
         {"<sorvel_response> VIDEO_OUT_TIME 9 </sorvel_response>"},
         {{4, 20000185, 9, 0, false}},
         0},
        {"<sorvel> CUE_EXEC 2 </sorvel>",
         {"<sorvel_response> CUE_EXEC 2 </sorvel_response>"},
         {{4, 10003033, 2, 0, false}},
         0},
        {"<sorvel> CUE_EXEC_ID 41 </sorvel>",
         {"<sorvel_response> CUE_EXEC_ID 41 </sorvel_response>"},
         {{4, 10113768, 41, 0, false}},
         0},
        {"<sorvel> GET_SYSTEM_STATE </sorvel>", {"<computer_data/>"}, {}, 0},
        {"<sorvel_layer> 1 MEDIA_OPACITY 0.5 </sorvel_layer>",
         {"<sorvel_response> MEDIA_OPACITY 0.5 </sorvel_response>"},
         {{4, 20000136, 2, 0, false}, {4, 20000140, 0.5, 0, false}},
         0},
        // Maintenance: the reply names "MAINTENANCE", never the word.
        {"<sorvel> " + w + " 1 </sorvel>",
         {"<sorvel_response> MAINTENANCE 1 </sorvel_response>"},
         {{4, 10003024, 1, 0, false}},
         0},
        // Two envelopes, answered in order; "<qel>" keeps the reply kind for the rest of the message.
        {"<qel> SET_TIME_NEXT </qel> <sorvel> SET_LAYER 0 </sorvel>\r\n  ",
         {"<qel_response> SET_TIME_NEXT 0 </qel_response>", "<qel_response> SET_LAYER 1 </qel_response>"},
         {{4, 20001043, 0, 0, false}, {4, 20000136, 1, 0, false}},
         0},
        // Another server's reply: skipped without a word.
        {"<sorvel_response> SET_LAYER 3 </sorvel_response>", {}, {}, 0},
        // Malformed forms: a warning, no reply, no event.
        {"<sorvel> set_layer 1 </sorvel>", {}, {}, 2},
        {"<sorvel> SET_TIME_FR 1.5 </sorvel>", {}, {}, 2},
        {"<sorvel> SET_LAYER </sorvel>", {}, {}, 1},
        {"<sorvel> SET_LAYER 1 <sorvel>", {}, {}, 1},
        {"SET_LAYER 1", {}, {}, 2},
        {"<sorvel> MEDIA_POS 0.25 x </sorvel>", {}, {{4, 20000148, 25, 0, false}}, 1},
        {"<sorvel> MEDIA_VOL 1e308 </sorvel>", {}, {}, 1},
        {"<sorvel> SET_TIME_FR 99999999999999999999 </sorvel>", {}, {}, 1},
        {"<sorvel> MEDIA_MIX_MODE 4294967298 </sorvel>", {}, {}, 1},
        // The list's block only: an entry number that would reach another control (or overflow) is refused.
        {"<sorvel> SEL_MEDIA_ID 1000 </sorvel>", {}, {}, 1},
        {"<sorvel> SEL_MEDIA_ID -1 </sorvel>", {}, {}, 1},
        {"<sorvel> SEL_MEDIA_ID 2147483647 </sorvel>", {}, {}, 1},
        // An error stays for the message; later envelopes are still answered.
        {"<sorvel> NOPE </sorvel> <sorvel> SET_LAYER 4 </sorvel>",
         {"<sorvel_response> SET_LAYER 5 </sorvel_response>"},
         {{4, 20000136, 5, 0, false}},
         2},
        {"", {}, {}, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.message);
        recorder rec;
        const show_control_result result = rec.run(r.message);
        EXPECT_EQ(rec.replies, r.replies);
        EXPECT_EQ(rec.events, r.events);
        EXPECT_EQ(result.warnings, r.warnings);
    }
}

TEST(show_control, reply_then_log_line_then_event)
{
    show_control_hooks hooks;
    std::vector<std::string> order;
    const int64_t since = next_log_id();
    hooks.send_reply = [&](const std::string&) {
        order.push_back("reply:" + std::to_string(count_log("SHOW CONTROL : ", since)));
    };
    hooks.apply = [&](vesk::vglui::event&) {
        order.push_back("event:" + std::to_string(count_log("SHOW CONTROL : ", since)));
    };
    run_show_control_message("<sorvel> SET_LAYER 2 </sorvel>", "", hooks);
    EXPECT_EQ(order, (std::vector<std::string>{"reply:0", "event:1"}));
}

TEST(show_control, maintenance_word_has_no_default_and_never_reaches_the_log)
{
    const std::string message = std::string("<sorvel> ") + word + " 6 </sorvel>";
    // Not configured: the built-in word of old is an unknown command.
    {
        recorder rec;
        const int64_t since = next_log_id();
        EXPECT_EQ(rec.run(message, "").warnings, 2);
        EXPECT_TRUE(rec.events.empty());
        EXPECT_EQ(count_log("Incorrect message received : <sorvel> <maintenance word> 6 </sorvel>", since), 2);
        EXPECT_EQ(count_log(word, since), 0);
    }
    // Configured: applied (quit), and neither the reply nor the information line holds it.
    {
        recorder rec;
        const int64_t since = next_log_id();
        rec.run(message);
        EXPECT_EQ(rec.events, (std::vector<seen>{{4, 242, 0, 0, false}}));
        EXPECT_EQ(rec.replies, (std::vector<std::string>{"<sorvel_response> MAINTENANCE 0 </sorvel_response>"}));
        EXPECT_EQ(count_log("SHOW CONTROL : <sorvel> <maintenance word> 6 </sorvel>", since), 1);
        EXPECT_EQ(count_log(word, since), 0);
    }
    // A wrong word of the same form is unknown, and masked too.
    {
        recorder rec;
        const int64_t since = next_log_id();
        rec.run("<sorvel> 00000000_0000_0000_0000_000000000000 6 </sorvel>");
        EXPECT_TRUE(rec.events.empty());
        EXPECT_EQ(count_log("00000000_0000", since), 0);
    }
    EXPECT_TRUE(is_maintenance_word_form(word));
    EXPECT_FALSE(is_maintenance_word_form("3e7a1d5c_b02f_4a96_8c1e_d4f0a27b93e6"));
    EXPECT_FALSE(is_maintenance_word_form("3E7A1D5C-B02F-4A96-8C1E-D4F0A27B93E6"));
}

TEST(show_control, maintenance_word_from_the_key_store)
{
    events_test::scoped_key_store keys;
    const std::string key = "Software\\Qel\\software\\sorvel";
    EXPECT_EQ(read_maintenance_word(key), "");
    vesk::system::registry_store::create_key(vesk::system::registry_root::local_machine, key + "\\ShowControl");
    vesk::system::registry_store::write_string(vesk::system::registry_root::local_machine, key + "\\ShowControl",
                                               maintenance_word_value, "not-a-word");
    const int64_t since = next_log_id();
    EXPECT_EQ(read_maintenance_word(key), "");
    EXPECT_EQ(count_log("not-a-word", since), 0);
    vesk::system::registry_store::write_string(vesk::system::registry_root::local_machine, key + "\\ShowControl",
                                               maintenance_word_value, word);
    EXPECT_EQ(read_maintenance_word(key), word);
}

// The model's steps over real loopback sockets: a TCP controller, and the Hovrane tool's datagrams.
struct show_control_model : ::testing::Test {
    show_control_model()
    {
        settings = model_test::loopback_model_settings();
        settings.make_monitoring_diagrams = false;
        settings.cluster.hovrane_reply_port = vesk::socket::cluster_test::free_port(SOCK_DGRAM);
        model = std::make_unique<sorvel_model>(settings);
        model->set_maintenance_word("");
        model->start_network(true);
    }
    ~show_control_model() override { vesk::config_singleton::instance()->set_d_show_control(false); }
    // Frames until the condition holds (bounded); the frames run on this thread, as the main loop's do.
    bool frames_until(const std::function<bool()>& condition)
    {
        return vesk::test::wait_until(
            [&] {
                model->timer_update();
                return condition();
            },
            std::chrono::seconds(20), std::chrono::milliseconds(5));
    }
    model_test::private_environment keys;
    sorvel_model_settings settings;
    std::unique_ptr<sorvel_model> model;
};

TEST_F(show_control_model, disabled_show_control_takes_nothing_tcp_included_and_keeps_it_for_later)
{
    vesk::socket::network_communication& network = model->get_network_communication();
    ASSERT_TRUE(vesk::test::wait_until([&] { return network.get_show_control_listening_port() > 0; },
                                       std::chrono::seconds(20), std::chrono::milliseconds(5)));
    vesk::socket::cluster_test::tcp_peer controller("127.0.0.1", network.get_show_control_listening_port());
    ASSERT_TRUE(controller.connected());

    vesk::config_singleton::instance()->set_d_show_control(true);
    const int64_t since = next_log_id();
    ASSERT_TRUE(controller.send("<sorvel> SET_LAYER 2 </sorvel>\n<sorvel> NOPE </sorvel>\n"));
    std::string received;
    for (int frame = 0; frame < 50; ++frame) {
        model->timer_update();
        controller.read_for(received, 4);
    }
    // The server's validity probe (one per second) may come meanwhile on a slow machine: it is no answer.
    const auto without_probes = [](std::string text) {
        const std::string probe = vesk::socket::validity_probe();
        for (size_t at = text.find(probe); at != std::string::npos; at = text.find(probe))
            text.erase(at, probe.size());
        return text;
    };
    EXPECT_EQ(without_probes(received), "");
    EXPECT_EQ(count_log("SHOW CONTROL : ", since), 0);
    EXPECT_EQ(count_log("Incorrect message received", since), 0);

    // Enabled again: the lines that waited are answered, the reply before the event reaches the handler.
    vesk::config_singleton::instance()->set_d_show_control(false);
    ASSERT_TRUE(frames_until([&] {
        controller.read_for(received, 1);
        return received.find("\n") != std::string::npos;
    }));
    EXPECT_EQ(without_probes(received), "<sorvel_response> SET_LAYER 3 </sorvel_response>\n");
    EXPECT_EQ(count_log("SHOW CONTROL : <sorvel> SET_LAYER 2 </sorvel>", since), 1);
    EXPECT_EQ(count_log("Incorrect message received : <sorvel> NOPE </sorvel>", since), 1);
    EXPECT_EQ(model->unbuilt_handler_hits().count("show's controllers"), 1u);
}

TEST_F(show_control_model, the_hovrane_tool_asks_the_program_name_and_quits_through_the_handler)
{
    vesk::socket::network_communication& network = model->get_network_communication();
    // The tool's socket binds at the frame's first read.
    ASSERT_TRUE(frames_until([&] { return network.get_hovrane_bound_port() > 0; }));
    vesk::socket::socket_udp tool(1);
    const int reply_port = settings.cluster.hovrane_reply_port;
    tool.bind(reply_port, "127.0.0.1");
    const auto send = [&](int32_t type) {
        tool.send_string(vesk::socket::write_hovrane_message(type, "", ""), network.get_hovrane_bound_port(),
                         "127.0.0.1");
    };

    send(1);
    std::string answer;
    ASSERT_TRUE(frames_until([&] {
        answer.clear();
        return tool.receive(answer, reply_port, "", 65536, "127.0.0.1") > 0;
    }));
    int32_t type = -1;
    std::string value;
    std::string bin;
    ASSERT_TRUE(vesk::socket::read_hovrane_message(answer, type, value, bin));
    EXPECT_EQ(type, 2);
    EXPECT_EQ(value, "test_sorvel_app");

    const int64_t since = next_log_id();
    send(3);
    ASSERT_TRUE(frames_until([&] { return count_log("Received invalid Hovrane command : 3", since) == 1; }));

    send(7);
    ASSERT_TRUE(frames_until([&] { return model->pending_fade_event().id == 242; }));
}

TEST_F(show_control_model, maintenance_reboot_and_shutdown_never_run_from_a_controller)
{
    // Even where this computer allows its system commands, a controller's maintenance command is a remote
    // event: reboot, shutdown and restart are refused by the handler's origin rule; the reply still goes out.
    vesk::system::registry_store::create_key(vesk::system::registry_root::local_machine, settings.registry_key);
    vesk::system::registry_store::write_dword(vesk::system::registry_root::local_machine, settings.registry_key,
                                              sorvel_model::system_commands_value, 1u);
    std::vector<std::vector<std::string>> commands;
    model->set_system_command_runner([&](const std::vector<std::string>& arguments) {
        commands.push_back(arguments);
        return 0;
    });
    model->set_maintenance_word(word);
    vesk::socket::network_communication& network = model->get_network_communication();
    ASSERT_TRUE(vesk::test::wait_until([&] { return network.get_show_control_listening_port() > 0; },
                                       std::chrono::seconds(20), std::chrono::milliseconds(5)));
    vesk::socket::cluster_test::tcp_peer controller("127.0.0.1", network.get_show_control_listening_port());
    ASSERT_TRUE(controller.connected());
    const uint64_t refused = model->refused_event_count();
    ASSERT_TRUE(controller.send(std::string("<sorvel> ") + word + " 5 </sorvel>\n<sorvel> " + word +
                                " 7 </sorvel>\n<sorvel> " + word + " 4 </sorvel>\n"));
    std::string received;
    ASSERT_TRUE(frames_until([&] {
        controller.read_for(received, 1);
        return std::count(received.begin(), received.end(), '\n') >= 3;
    }));
    EXPECT_EQ(received, "<sorvel_response> MAINTENANCE 0 </sorvel_response>\n"
                        "<sorvel_response> MAINTENANCE 0 </sorvel_response>\n"
                        "<sorvel_response> MAINTENANCE 0 </sorvel_response>\n");
    EXPECT_EQ(model->refused_event_count(), refused + 3);
    for (int frame = 0; frame < 20; ++frame)
        model->timer_update();
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(model->pending_fade_event().id, 0);
}

} // namespace
} // namespace sorvel
