// The model's UI event handler: which origins may raise which events, the relay to the other servers (once,
// over a real loopback cluster), the fade-out gate, the operating-system commands behind the local setting,
// and the support archive's entry names.

#include "events_test_support.h"

#include "products/sorvel/app/sorvel_model.h"
#include "tests/support/test_support.h"
#include "vesk/core/directory_manager.h"
#include "vesk/gl/ui/vglui/event.h"
#include "vesk/gl/ui/vglui/vglui_types.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace sorvel {
namespace {

using events_test::count_log;
using events_test::next_log_id;

namespace vglui = vesk::vglui;
using origin = sorvel_model::event_origin;

constexpr int32_t relay = sorvel_model::relay_offset;
constexpr int32_t interface_lock = 10003024;

// The project folder of a test: the default project and its backup are saved there by the gated actions.
class project_folder {
public:
    project_folder()
    {
        auto* folders = vesk::directory_manager::instance();
        folders->set_directory(vesk::project_directory, dir_.path().string() + "/");
        folders->set_directory(vesk::config_directory, dir_.path().string() + "/config/");
        std::filesystem::create_directories(dir_.path() / "config");
    }
    const vesk::test::temp_dir& dir() const { return dir_; }

private:
    vesk::test::temp_dir dir_;
};

vglui::event make_event(int32_t id, int value = 1)
{
    vglui::event e(vglui::event_button_pressed, id, value);
    return e;
}

TEST(events_router, origins_against_kinds_of_event)
{
    events_test::loopback_adapters adapters;
    sorvel_model model(events_test::loopback_model_settings("node-a"));
    auto& cluster = model.get_network_communication();
    cluster.add_host("stage-b");
    cluster.register_host("stage-b", "10.99.0.7", "stage-b");
    ASSERT_TRUE(cluster.is_trusted_peer("10.99.0.7"));
    ASSERT_FALSE(cluster.is_trusted_peer("10.99.0.9"));

    struct kind {
        const char* name;
        vglui::event value;
    };
    vglui::event path_text = make_event(interface_lock);
    path_text.s_value = "/etc/passwd";
    vglui::event support_archive = make_event(39507);
    support_archive.s_value = "support";
    const std::vector<kind> kinds = {
        {"ordinary", make_event(interface_lock)},
        {"reboot", make_event(274)},
        {"shutdown", make_event(329)},
        {"os command", make_event(279)},
        {"restart", make_event(327)},
        {"path identifier", support_archive},
        {"project chooser path", make_event(342)},
        {"path in its text", path_text},
    };
    struct source_case {
        const char* name;
        sorvel_model::event_source source;
        bool raise; // the identifier comes raised by the relay offset
        bool ordinary_accepted;
        bool others_accepted;
    };
    const std::vector<source_case> sources = {
        {"local", {origin::local, ""}, false, true, true},
        {"cue", {origin::cue, ""}, false, true, true},
        {"remote through the connection's own check", {origin::remote, ""}, false, true, false},
        {"remote on the loopback", {origin::remote, "127.0.0.1"}, false, true, false},
        {"remote from a cluster host", {origin::remote, "10.99.0.7"}, false, true, false},
        {"remote from a stranger", {origin::remote, "10.99.0.9"}, false, false, false},
        {"remote posing as relayed", {origin::remote, "127.0.0.1"}, true, false, false},
        {"relayed from a cluster host", {origin::relayed, "10.99.0.7"}, true, true, false},
        {"relayed on the loopback", {origin::relayed, "127.0.0.2"}, true, true, false},
        {"relayed from a stranger", {origin::relayed, "10.99.0.9"}, true, false, false},
        {"relayed identifier from a local entry", {origin::local, ""}, true, false, false},
    };
    for (const source_case& s : sources) {
        for (const kind& k : kinds) {
            vglui::event value = k.value;
            if (s.raise)
                value.id += relay;
            const bool ordinary = std::string(k.name) == "ordinary";
            // A cluster host's project choice reaches the chooser's rows, which take one folder name only.
            const bool project_choice =
                std::string(k.name) == "project chooser path" && s.source.origin == origin::relayed;
            const bool expected = ordinary || project_choice ? s.ordinary_accepted : s.others_accepted;
            EXPECT_EQ(model.event_refusal(value, s.source).empty(), expected) << s.name << " / " << k.name;
        }
    }
    // The entry's flags: the remote connection marks what it hands in, a cue marks its own.
    vglui::event remote = make_event(interface_lock);
    remote.remote_event = true;
    EXPECT_EQ(sorvel_model::source_of(remote).origin, origin::remote);
    vglui::event cue = make_event(interface_lock);
    cue.cue_trigger = true;
    EXPECT_EQ(sorvel_model::source_of(cue).origin, origin::cue);
    EXPECT_EQ(sorvel_model::source_of(make_event(interface_lock)).origin, origin::local);

    // A refused event changes nothing; an accepted one acts.
    const uint64_t refused = model.refused_event_count();
    vglui::event stranger = make_event(interface_lock, 2);
    model.process_event(stranger, {origin::remote, "10.99.0.9"});
    EXPECT_EQ(model.interface_lock_mode(), 0);
    EXPECT_EQ(model.refused_event_count(), refused + 1);
    vglui::event known = make_event(interface_lock, 2);
    model.process_event(known, {origin::remote, "10.99.0.7"});
    EXPECT_EQ(model.interface_lock_mode(), 2);
    EXPECT_EQ(model.refused_event_count(), refused + 1);
}

TEST(events_router, a_local_event_is_relayed_exactly_once_and_applied_by_the_receiver)
{
    events_test::cluster_pair pair;
    std::string why;
    ASSERT_TRUE(pair.start(why)) << why;
    sorvel_model& a = *pair.a;
    sorvel_model& b = *pair.b;

    vglui::event lock = make_event(interface_lock, 2);
    a.on_event(lock);
    EXPECT_EQ(a.interface_lock_mode(), 2);
    std::vector<std::string> at_b;
    ASSERT_TRUE(vesk::test::wait_until([&] {
        for (auto& message : events_test::take_messages(b))
            at_b.push_back(message);
        return !at_b.empty();
    }));
    ASSERT_EQ(at_b.size(), 1u);
    ASSERT_EQ(at_b[0].rfind("1\n", 0), 0u) << at_b[0];
    vglui::event relayed;
    ASSERT_TRUE(vglui::from_text(at_b[0].substr(2), relayed, vglui::event_source::network));
    EXPECT_EQ(relayed.id, relay + interface_lock);

    // The receiver applies it as an event of another server and sends nothing on.
    const uint64_t sent_by_b = b.broadcast_count();
    b.process_event(relayed, {origin::relayed, "127.0.0.1"});
    EXPECT_EQ(b.interface_lock_mode(), 2);
    EXPECT_TRUE(relayed.network_event);
    EXPECT_EQ(b.broadcast_count(), sent_by_b);
    EXPECT_TRUE(events_test::collect_messages(a, std::chrono::milliseconds(300)).empty());

    // Not relayed: a negative identifier, a cue's event, and an identifier cleared by its action (42003).
    const uint64_t sent_by_a = a.broadcast_count();
    vglui::event ignored = make_event(-1);
    a.on_event(ignored);
    vglui::event cue = make_event(interface_lock, 1);
    cue.cue_trigger = true;
    a.on_event(cue);
    EXPECT_EQ(a.interface_lock_mode(), 1);
    EXPECT_EQ(a.broadcast_count(), sent_by_a);
    EXPECT_TRUE(events_test::collect_messages(b, std::chrono::milliseconds(300)).empty());

    // "Show/Hide UI" relayed from another server does nothing here (local only) and goes no further.
    vglui::event hide = make_event(relay + 16);
    b.process_event(hide, {origin::relayed, "127.0.0.1"});
    EXPECT_EQ(hide.id, 16);
    EXPECT_EQ(b.broadcast_count(), sent_by_b);

    // A change of the show's structure is not relayed as an event: the whole show follows instead, once the
    // throttle's interval has passed. The show's own controllers are not built yet: said once, however often.
    uint64_t now = 5000;
    a.set_broadcast_clock([&] { return now; });
    sorvel_model::broadcast_writers writers;
    writers.show = [](std::ostream& out) { out << "<show/>"; };
    a.set_broadcast_writers(writers);
    const int64_t since = next_log_id();
    for (int i = 0; i < 2; ++i) {
        vglui::event structure = make_event(20000119);
        a.on_event(structure);
        EXPECT_EQ(structure.id, vglui::invalid_id);
    }
    EXPECT_EQ(a.unbuilt_handler_hits().at("show's controllers"), 2u);
    EXPECT_EQ(count_log("belongs to the show's controllers", since), 1);
    now += 301;
    a.update_broadcasts();
    EXPECT_EQ(events_test::collect_messages(b, std::chrono::milliseconds(300)),
              (std::vector<std::string>{"9 <show/>\n"}));
}

TEST(events_router, reboot_passes_the_fade_gate_is_relayed_once_and_runs_only_where_allowed)
{
    events_test::scoped_key_store keys;
    project_folder project;
    events_test::cluster_pair pair;
    std::string why;
    ASSERT_TRUE(pair.start(why)) << why;
    sorvel_model& a = *pair.a;
    sorvel_model& b = *pair.b;
    std::vector<std::vector<std::string>> commands;
    a.set_system_command_runner([&](const std::vector<std::string>& arguments) {
        commands.push_back(arguments);
        return 0;
    });

    // First request: held back, the windows fade out, the event goes to the other servers.
    vglui::event reboot = make_event(274);
    a.on_event(reboot);
    EXPECT_EQ(a.pending_fade_event().id, 274);
    EXPECT_TRUE(a.is_fade_running());
    std::vector<std::string> at_b;
    ASSERT_TRUE(vesk::test::wait_until([&] {
        for (auto& message : events_test::take_messages(b))
            at_b.push_back(message);
        return !at_b.empty();
    }));
    ASSERT_EQ(at_b.size(), 1u);
    vglui::event relayed;
    ASSERT_TRUE(vglui::from_text(at_b[0].substr(2), relayed, vglui::event_source::network));
    EXPECT_EQ(relayed.id, relay + 274);

    // Another server may not reboot this one.
    const uint64_t refused = b.refused_event_count();
    b.process_event(relayed, {origin::relayed, "127.0.0.1"});
    EXPECT_EQ(b.refused_event_count(), refused + 1);
    EXPECT_EQ(b.pending_fade_event().id, 0);

    // The frame hands the held event back once the fade ended: the action runs, and goes nowhere else. The
    // machine does not allow system commands: saved, logged, not run, the windows come back.
    const int64_t since = next_log_id();
    const uint64_t sent = a.broadcast_count();
    vglui::event held = a.pending_fade_event();
    a.on_event(held);
    EXPECT_EQ(a.pending_fade_event().id, 0);
    EXPECT_EQ(held.id, vglui::invalid_id);
    EXPECT_EQ(a.broadcast_count(), sent);
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(count_log("reboot of this computer was asked for", since), 1);
    EXPECT_TRUE(std::filesystem::exists(project.dir().path() / "config" / "default_save.sdx"));
    EXPECT_TRUE(std::filesystem::exists(project.dir().path() / "config" / "default_save_backup_pre_restart.sdx"));
    EXPECT_TRUE(events_test::collect_messages(b, std::chrono::milliseconds(300)).empty());

    // Allowed on this machine: the command runs once the gate lets the request through.
    keys.allow_system_commands(true);
    vglui::event shutdown = make_event(329);
    a.on_event(shutdown);
    EXPECT_TRUE(commands.empty());
    vglui::event again = a.pending_fade_event();
    a.on_event(again);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0], (std::vector<std::string>{"shutdown", "-h", "now"}));
}

TEST(events_router, operating_system_commands_run_only_behind_the_setting_and_failures_are_logged)
{
    events_test::scoped_key_store keys;
    events_test::loopback_adapters adapters;
    sorvel_model model(events_test::loopback_model_settings("node-a"));
    std::vector<std::vector<std::string>> commands;
    int answer = 0;
    model.set_system_command_runner([&](const std::vector<std::string>& arguments) {
        commands.push_back(arguments);
        return answer;
    });
    struct row {
        int32_t id;
        std::string program;
    };
    const std::vector<row> rows = {
        {279, "nm-connection-editor"}, {280, "nvidia-settings"},           {281, "arandr"},
        {282, "pavucontrol"},          {10003113, "gnome-control-center"}, {10003114, "gnome-system-monitor"}};
    for (const row& r : rows) {
        const int64_t since = next_log_id();
        vglui::event value = make_event(r.id);
        model.on_event(value);
        EXPECT_TRUE(commands.empty()) << r.id;
        EXPECT_EQ(count_log("was asked for and not run", since), 1) << r.id;
        EXPECT_EQ(value.id, vglui::invalid_id) << r.id << ": an OS command is never relayed";
    }
    keys.allow_system_commands(true);
    for (const int status : {0, 3, -1}) {
        answer = status;
        for (const row& r : rows) {
            commands.clear();
            const int64_t since = next_log_id();
            vglui::event value = make_event(r.id);
            model.on_event(value);
            ASSERT_EQ(commands.size(), 1u) << r.id;
            EXPECT_EQ(commands[0].front(), r.program);
            EXPECT_EQ(count_log("command (\"" + r.program, since), status == 0 ? 0 : 1) << r.id << " " << status;
        }
    }
    // A real program that fails is reported by the default runner too.
    model.set_system_command_runner(nullptr);
    const int64_t since = next_log_id();
    vglui::event commit = make_event(39221);
    model.on_event(commit);
    EXPECT_TRUE(vesk::test::wait_until([&] { return count_log("commit", since) >= 1; }));
}

TEST(events_router, the_fade_gate_holds_the_first_request_and_lets_the_next_through)
{
    events_test::loopback_adapters adapters;
    sorvel_model model(events_test::loopback_model_settings("node-a"));
    const vglui::event quit = make_event(242);
    EXPECT_FALSE(model.fade_out_gate(quit));
    EXPECT_EQ(model.pending_fade_event().id, 242);
    EXPECT_TRUE(model.is_fade_running());
    // A second request while one is held acts at once.
    EXPECT_TRUE(model.fade_out_gate(make_event(327)));
    EXPECT_EQ(model.pending_fade_event().id, 242);
}

TEST(events_router, support_archive_names_strip_the_project_folder_only_as_a_prefix)
{
    const std::string project = "/show/Project/";
    struct row {
        std::string path;
        std::string name;
    };
    const std::vector<row> rows = {
        {"/show/Project/config/a.sdx", "config/a.sdx"},
        {"/SHOW/project/logs/x.log", "logs/x.log"},                  // compared without case
        {"/show/Project2/b.txt", "show/Project2/b.txt"},             // a sibling folder, not inside
        {"/backup/show/Project/c.txt", "backup/show/Project/c.txt"}, // the folder's text elsewhere in the path
        {"/tmp/d.txt", "tmp/d.txt"},
    };
    std::string list;
    for (const row& r : rows)
        list += r.path + "||";
    const auto entries = sorvel_model::support_archive_entries({list, "", "|/show/Project/e.txt"}, project);
    ASSERT_EQ(entries.size(), rows.size() + 1);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(entries[i].first, rows[i].name) << rows[i].path;
        EXPECT_EQ(entries[i].second, rows[i].path);
    }
    EXPECT_EQ(entries.back().first, "e.txt");
}

TEST(events_router, the_support_archive_is_written_with_those_names)
{
    VESK_REQUIRE_TOOL(vesk::test::missing_program("unzip", "unzip"));
    events_test::loopback_adapters adapters;
    project_folder project;
    vesk::test::temp_dir outside;
    std::filesystem::create_directories(project.dir().path() / "logs");
    vesk::test::write_file((project.dir().path() / "logs" / "run.log").string(), "log text\n");
    vesk::test::write_file(outside.file("notes.txt"), "notes\n");
    sorvel_model model(events_test::loopback_model_settings("node-a"));

    vglui::event add = make_event(39504);
    add.s_value = (project.dir().path() / "logs" / "run.log").string() + "|" + outside.file("notes.txt");
    model.on_event(add);
    ASSERT_EQ(model.support_file_list().size(), 1u);
    vglui::event create = make_event(39507);
    create.s_value = outside.file("support.ZIP");
    model.on_event(create);
    // The extension is compared exactly: ".ZIP" gets ".zip" appended.
    const std::string archive = outside.file("support.ZIP.zip");
    ASSERT_TRUE(std::filesystem::exists(archive));
    const std::string listing = vesk::test::command_output("unzip -l '" + archive + "'");
    EXPECT_NE(listing.find(" logs/run.log"), std::string::npos) << listing;
    const std::string outside_name = outside.file("notes.txt").substr(1);
    EXPECT_NE(listing.find(" " + outside_name), std::string::npos) << listing;
    EXPECT_EQ(vesk::test::command_output("unzip -p '" + archive + "' logs/run.log"), "log text\n");
}

} // namespace
} // namespace sorvel
