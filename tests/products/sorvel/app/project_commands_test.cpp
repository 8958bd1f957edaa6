// The project commands, the project chooser, the server display settings and the network actions, through
// the model's one handler, locally and as events relayed by another server: relayed paths and project names
// stay under this server's folders, a cancelled or failed load changes nothing (files compared with cmp), the
// chooser records the project in the key store and restarts through a launcher of the test's own, toggles
// relay the state they set, relayed numbers are range-checked, and "GL Sync Outputs" switches a running
// window to its render thread.

#include "events_test_support.h"
#include "tests/products/sorvel/app/views_fixture.h"

#include "products/sorvel/app/project_chooser.h"
#include "products/sorvel/app/sorvel_model.h"
#include "products/sorvel/project/data.h"
#include "products/sorvel/project/sorvel_data.h"
#include "tests/support/test_support.h"
#include "vesk/core/directory_manager.h"
#include "vesk/core/log_manager.h"
#include "vesk/gl/ui/vglui/combo.h"
#include "vesk/gl/ui/vglui/event.h"
#include "vesk/gl/ui/vglui/label.h"
#include "vesk/gl/ui/vglui/vglui.h"
#include "vesk/gl/ui/vglui/vglui_types.h"
#include "vesk/system/registry_store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace sorvel {
namespace {

namespace fs = std::filesystem;
namespace vglui = vesk::vglui;
using events_test::count_log;
using events_test::next_log_id;
using origin = sorvel_model::event_origin;

constexpr int32_t relay = sorvel_model::relay_offset;
const sorvel_model::event_source from_cluster{origin::relayed, "127.0.0.1"};

vglui::event make_event(int32_t id, const std::string& text = "", int32_t i_value = 0, bool b_value = false)
{
    vglui::event e(vglui::event_button_pressed, id, i_value);
    e.s_value = text;
    e.b_value = b_value;
    return e;
}

bool same_bytes(const fs::path& a, const fs::path& b)
{
    return std::system(("cmp -s '" + a.string() + "' '" + b.string() + "'").c_str()) == 0;
}

// A project folder of the test's own, the directory manager pointing at it.
class project_folder {
public:
    project_folder()
    {
        auto* folders = vesk::directory_manager::instance();
        folders->set_directory(vesk::project_directory, dir_.path().string() + "/");
        folders->set_directory(vesk::config_directory, dir_.path().string() + "/config/");
        fs::create_directories(dir_.path() / "config");
    }
    ~project_folder()
    {
        auto* folders = vesk::directory_manager::instance();
        folders->set_directory(vesk::project_directory, "");
        folders->set_directory(vesk::config_directory, "");
    }
    fs::path path() const { return dir_.path(); }

private:
    vesk::test::temp_dir dir_;
};

TEST(project_paths, relayed_paths_and_project_names_stay_in_their_folders)
{
    const struct {
        const char* path;
        const char* resolved; // "" refused
    } paths[] = {
        {"config/show.sdx", "/p/config/show.sdx"},
        {"show.sdx", "/p/show.sdx"},
        {"config\\show.sdx", "/p/config/show.sdx"},
        {"config//show.sdx", "/p/config/show.sdx"},
        {"", ""},
        {"/etc/passwd", ""},
        {"\\etc\\passwd", ""},
        {"~/show.sdx", ""},
        {"C:\\shows\\show.sdx", ""},
        {"../show.sdx", ""},
        {"config/../../show.sdx", ""},
        {"./show.sdx", ""},
        {"config/..", ""},
        {"//", ""},
    };
    for (const auto& c : paths) {
        std::string why;
        EXPECT_EQ(sorvel_model::relayed_project_path(c.path, "/p", why), c.resolved) << c.path;
        EXPECT_EQ(why.empty(), std::string(c.resolved).size() > 0) << c.path;
    }

    const struct {
        const char* name;
        bool single;
        bool full;
    } names[] = {{"expo", true, false},        {"Tour 2024", true, false},
                 {"a/b", false, false},        {"..", false, false},
                 {".", false, false},          {"", false, false},
                 {"/shows/tour", false, true}, {"D:\\shows\\tour", false, true},
                 {"a\\b", false, false}};
    for (const auto& c : names) {
        EXPECT_EQ(is_single_project_name(c.name), c.single) << c.name;
        EXPECT_EQ(is_full_project_path(c.name), c.full) << c.name;
    }
    EXPECT_EQ(project_folder_of("expo", "/projects"), "/projects/expo");
    EXPECT_EQ(project_folder_of("/shows/tour", "/projects"), "/shows/tour");
    EXPECT_EQ(restart_arguments_without_project({"-project", "/old", "-verbose", "-project"}),
              (std::vector<std::string>{"-verbose"}));
}

class project_commands_test : public ::testing::Test {
protected:
    project_commands_test() : model_(events_test::loopback_model_settings("node-a")) {}

    fs::path config(const std::string& name) const { return folder_.path() / "config" / name; }

    events_test::loopback_adapters adapters_;
    events_test::scoped_key_store keys_;
    project_folder folder_;
    sorvel_model model_;
};

TEST_F(project_commands_test, file_commands_locally_and_relayed)
{
    model_.get_data().settings().autosave_frequency = 7.0f;
    const fs::path outside = folder_.path().parent_path() / ("outside_" + folder_.path().filename().string() + ".sdx");
    const struct {
        const char* name;
        int32_t id;
        std::string text;
        bool relayed;
        bool b_value;
        fs::path written; // empty: nothing may be written anywhere the case names
    } cases[] = {
        {"local save by path", 130001008, config("local.sdx").string(), false, false, config("local.sdx")},
        {"relayed save by path", 130001008, "config/relayed.sdx", true, false, config("relayed.sdx")},
        {"relayed save dialog answer", 130001012, "config/answer.sdx", true, true, config("answer.sdx")},
        {"relayed save climbing out", 130001008, "../" + outside.filename().string(), true, false, {}},
        {"relayed save absolute", 130001012, outside.string(), true, true, {}},
        {"relayed save default", 130001007, "", true, false, config("default_save.sdx")},
        {"relayed autosave", 130001014, "", true, false, {}},
    };
    for (const auto& c : cases) {
        vglui::event e = make_event(c.relayed ? c.id + relay : c.id, c.text, 0, c.b_value);
        model_.process_event(e, c.relayed ? from_cluster : sorvel_model::event_source{});
        if (!c.written.empty()) {
            EXPECT_TRUE(fs::exists(c.written)) << c.name;
        }
        EXPECT_FALSE(fs::exists(outside)) << c.name;
    }
    // The relayed autosave wrote nothing: the config folder holds only what the table wrote.
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(folder_.path() / "config"))
        files += entry.path().extension() == ".sdx";
    EXPECT_EQ(files, 4u);

    // A local answer of the save dialog: ".sdx" appended, and the relayed copy carries the final path.
    vglui::event answer = make_event(130001012, config("named").string(), 0, true);
    model_.on_event(answer);
    EXPECT_TRUE(fs::exists(config("named.sdx")));
    EXPECT_EQ(answer.s_value, config("named.sdx").string());
    EXPECT_EQ(answer.id, 130001012 + relay);

    // Local open of a project through the components box's "OK": the project is read.
    model_.get_data().settings().autosave_frequency = 3.0f;
    vglui::event open = make_event(130001011, config("local.sdx").string(), 1, true);
    model_.on_event(open);
    EXPECT_FLOAT_EQ(model_.get_data().settings().autosave_frequency, 7.0f);

    // "Save Incremental": config/<project>_<date>_<time>.sdx.
    vglui::event incremental = make_event(130001013);
    model_.on_event(incremental);
    const std::regex incremental_name(model_.get_current_project() + "_[0-9]{8}_[0-9]{6}\\.sdx");
    size_t incremental_files = 0;
    for (const auto& entry : fs::directory_iterator(folder_.path() / "config"))
        incremental_files += std::regex_match(entry.path().filename().string(), incremental_name);
    EXPECT_EQ(incremental_files, 1u);
}

TEST(project_commands, synchronize_sends_at_most_once_a_second_and_only_from_here)
{
    events_test::loopback_adapters adapters;
    uint64_t now = 10000;
    sorvel_model_settings settings = events_test::loopback_model_settings("node-a");
    settings.clock = [&now] { return now; };
    sorvel_model model(settings);
    const struct {
        uint64_t at;
        bool relayed;
        uint64_t sent; // the project sends (the I/O manager has nothing to send yet)
    } steps[] = {{10000, false, 1}, {10500, false, 0}, {11000, false, 0}, {11001, false, 1}, {13000, true, 0}};
    for (const auto& step : steps) {
        now = step.at;
        vglui::event e = make_event(step.relayed ? 130001001 + relay : 130001001);
        const uint64_t before = model.broadcast_count();
        model.process_event(e, step.relayed ? from_cluster : sorvel_model::event_source{});
        // A local command is relayed too (1 more); the relayed copy does nothing here.
        EXPECT_EQ(model.broadcast_count() - before, step.sent + (step.relayed ? 0 : 1)) << step.at;
    }
}

TEST_F(project_commands_test, a_cancel_or_a_failed_load_changes_nothing)
{
    // The log's list of cluster clients is saved with the project: the model's cluster publishes it on a
    // timer of its own, so the comparisons start once it holds this model alone.
    ASSERT_TRUE(vesk::test::wait_until([] {
        const auto clients = vesk::log_manager::instance()->active_clients();
        return clients.size() == 1 && clients.count("node-a") == 1;
    }));
    model_.get_data().settings().autosave_frequency = 9.0f;
    ASSERT_TRUE(model_.save(config("before.sdx").string()));
    // A damaged project: its first line is the magic, the rest is cut off.
    {
        std::ofstream damaged(config("damaged.sdx"));
        damaged << data::magic << "\n<data>\n<autosave_frequency>\n1\n";
    }
    fs::copy_file(config("damaged.sdx"), config("damaged_copy.sdx"));

    const struct {
        const char* name;
        vglui::event event;
        bool relayed;
    } cases[] = {
        {"dialog cancelled", make_event(130001011, config("damaged.sdx").string(), 0, false), false},
        {"components box cancelled", make_event(130001005, config("damaged.sdx").string(), 0), false},
        {"open answer with no file", make_event(130001011, "", 0, true), false},
        {"damaged file opened", make_event(130001011, config("damaged.sdx").string(), 1, true), false},
        {"damaged file opened by a relayed command", make_event(130001005 + relay, "config/damaged.sdx", 1), true},
        {"relayed open outside the project", make_event(130001005 + relay, "../before.sdx", 1), true},
    };
    for (const auto& c : cases) {
        vglui::event e = c.event;
        model_.process_event(e, c.relayed ? from_cluster : sorvel_model::event_source{});
        ASSERT_TRUE(model_.save(config("after.sdx").string())) << c.name;
        EXPECT_TRUE(same_bytes(config("before.sdx"), config("after.sdx")))
            << c.name
            << vesk::test::command_output("diff '" + config("before.sdx").string() + "' '" +
                                          config("after.sdx").string() + "'");
        EXPECT_TRUE(same_bytes(config("damaged.sdx"), config("damaged_copy.sdx"))) << c.name;
    }
    // An empty answer clears the event: nothing is relayed for a cancelled choice.
    vglui::event empty = make_event(130001011, "", 0, true);
    model_.on_event(empty);
    EXPECT_EQ(empty.id, vglui::invalid_id);
}

// A restart launcher of the test's own: it records the arguments it was started with.
fs::path write_launcher(const fs::path& folder)
{
    const fs::path script = folder / "launcher.sh";
    std::ofstream out(script);
    out << "#!/bin/sh\necho \"$@\" > '" << (folder / "launched.txt").string() << ".part'\nmv '"
        << (folder / "launched.txt").string() << ".part' '" << (folder / "launched.txt").string() << "'\n";
    out.close();
    fs::permissions(script, fs::perms::owner_all);
    return script;
}

TEST_F(project_commands_test, the_chooser_records_the_project_and_restarts_through_the_launcher)
{
    using vesk::system::registry_root;
    using vesk::system::registry_store;
    const std::string key = "Software\\Qel\\software\\sorvel";
    vesk::test::temp_dir projects;
    vesk::test::temp_dir launcher_folder;
    const fs::path launched = launcher_folder.path() / "launched.txt";
    model_.set_restart_launcher(write_launcher(launcher_folder.path()).string());
    const auto current = [&] {
        return registry_store::read_string(registry_root::local_machine, key, "CurrentProject").value_or("(none)");
    };

    // Without "ProjectsDir" nothing is recorded and nothing restarts.
    vglui::event name = make_event(352, "expo");
    model_.on_event(name);
    vglui::event apply = make_event(354);
    model_.on_event(apply);
    EXPECT_EQ(current(), "(none)");
    EXPECT_FALSE(fs::exists(launched));

    ASSERT_TRUE(
        registry_store::write_string(registry_root::local_machine, key, "ProjectsDir", projects.path().string()));
    // Relayed names and applies: refused while "Apply On Connected Systems" is off here, and, when it is on,
    // refused unless they are one folder name below "ProjectsDir".
    const struct {
        const char* name;
        bool apply_on_connected;
        std::string project;
        bool recorded;
    } relayed[] = {
        {"switch off here", false, "tour", false}, {"two components", true, "shows/tour", false},
        {"parent folder", true, "..", false},      {"climbing out", true, "../../tmp/evil", false},
        {"absolute", true, "/tmp/evil", false},    {"one name", true, "tour", true},
    };
    for (const auto& c : relayed) {
        vglui::event flag = make_event(343, "", 0, c.apply_on_connected);
        model_.on_event(flag);
        vglui::event relayed_apply = make_event(335 + relay, c.project);
        model_.process_event(relayed_apply, from_cluster);
        EXPECT_EQ(current() == c.project, c.recorded) << c.name;
        if (c.recorded) {
            EXPECT_TRUE(vesk::test::wait_until([&] { return fs::exists(launched); })) << c.name;
        } else {
            EXPECT_FALSE(fs::exists(launched)) << c.name;
        }
    }
    EXPECT_TRUE(fs::is_directory(projects.path() / "tour"));
    EXPECT_FALSE(fs::exists("/tmp/evil"));
    ASSERT_TRUE(vesk::test::wait_until([&] { return fs::exists(launched); }));
    std::ifstream words(launched);
    std::string pid;
    words >> pid;
    EXPECT_EQ(pid, std::to_string(::getpid()));
    fs::remove(launched);

    // "Cancel" puts the recorded project back into the name being chosen.
    vglui::event other = make_event(334, "other");
    model_.on_event(other);
    EXPECT_EQ(model_.chosen_project(), "other");
    vglui::event cancel = make_event(336);
    model_.on_event(cancel);
    EXPECT_EQ(model_.chosen_project(), "tour");

    // A local choice by name, and a local "Browse..." full path, are taken as they are.
    const fs::path browsed = projects.path() / "browsed" / "show";
    fs::create_directories(browsed.parent_path());
    for (const std::string& project : {std::string("expo"), browsed.string()}) {
        vglui::event flag = make_event(343, "", 0, false);
        model_.on_event(flag);
        vglui::event chosen = make_event(334, project);
        model_.on_event(chosen);
        vglui::event local_apply = make_event(335);
        model_.on_event(local_apply);
        EXPECT_EQ(local_apply.id, vglui::invalid_id) << project;
        EXPECT_EQ(current(), project);
        EXPECT_TRUE(fs::is_directory(project_folder_of(project, projects.path().string()))) << project;
        ASSERT_TRUE(vesk::test::wait_until([&] { return fs::exists(launched); })) << project;
        fs::remove(launched);
    }
}

TEST_F(project_commands_test, display_toggles_relay_the_state_they_set)
{
    // "GL Sync Outputs" pressed here: the new state goes out with the event.
    for (const bool before : {false, true}) {
        model_.get_data().settings().gl_threaded = before;
        vglui::event press = make_event(10113751, "", 0, before); // the event's own value is not used
        model_.on_event(press);
        EXPECT_EQ(model_.get_display_options().gl_threaded, !before);
        EXPECT_EQ(press.id, 10113751 + relay);
        EXPECT_EQ(press.b_value, !before);
        // A server whose flag differed takes the same state, never the inverse of its own.
        for (const bool receiver_before : {false, true}) {
            model_.get_data().settings().gl_threaded = receiver_before;
            vglui::event copy = press;
            model_.process_event(copy, from_cluster);
            EXPECT_EQ(model_.get_display_options().gl_threaded, !before) << before << receiver_before;
        }
    }
    const struct {
        int32_t id;
        bool sorvel_model::display_options::*flag;
    } flags[] = {{10113752, &sorvel_model::display_options::gsync_time},
                 {10113753, &sorvel_model::display_options::gsync_flash},
                 {10113755, &sorvel_model::display_options::alt_tab_fix},
                 {10113756, &sorvel_model::display_options::genlock_no_framelock}};
    for (const auto& f : flags)
        for (const bool value : {true, false}) {
            vglui::event e = make_event(f.id + relay, "", 0, value);
            model_.process_event(e, from_cluster);
            EXPECT_EQ(model_.get_display_options().*f.flag, value) << f.id;
        }
}

TEST(display_settings, gl_sync_outputs_reaches_a_second_server_as_the_state_it_set)
{
    events_test::cluster_pair pair;
    std::string why;
    ASSERT_TRUE(pair.start(why)) << why;
    // The two servers disagree before the press; after it both have the state the press set.
    pair.a->get_data().settings().gl_threaded = false;
    pair.b->get_data().settings().gl_threaded = true;
    vglui::event press = make_event(10113751);
    pair.a->on_event(press);
    std::vector<std::string> at_b;
    ASSERT_TRUE(vesk::test::wait_until([&] {
        for (auto& message : events_test::take_messages(*pair.b))
            at_b.push_back(message);
        return !at_b.empty();
    }));
    ASSERT_EQ(at_b.size(), 1u);
    ASSERT_EQ(at_b[0].rfind("1\n", 0), 0u) << at_b[0];
    vglui::event relayed;
    ASSERT_TRUE(vglui::from_text(at_b[0].substr(2), relayed, vglui::event_source::network));
    pair.b->process_event(relayed, {origin::relayed, "127.0.0.1"});
    EXPECT_TRUE(pair.a->get_display_options().gl_threaded);
    EXPECT_TRUE(pair.b->get_display_options().gl_threaded);
}

TEST(project_commands, a_save_reaches_a_second_server_under_its_own_project_folder)
{
    events_test::cluster_pair pair;
    std::string why;
    ASSERT_TRUE(pair.start(why)) << why;
    events_test::scoped_key_store keys;
    project_folder folder;
    vesk::test::temp_dir elsewhere;
    // The program runs in its project folder: the dialog's answer is made relative to it.
    struct working_directory {
        fs::path saved = fs::current_path();
        ~working_directory() { fs::current_path(saved); }
    } restore;
    fs::current_path(folder.path());
    const auto receive = [&](sorvel_model& node) {
        std::vector<std::string> messages;
        vesk::test::wait_until([&] {
            for (auto& message : events_test::take_messages(node))
                messages.push_back(message);
            return !messages.empty();
        });
        return messages;
    };
    const struct {
        const char* name;
        std::string answer;  // the save dialog's answer on the first server
        fs::path written;    // the file the second server writes
        std::string relayed; // the path the relayed copy carries
    } cases[] = {
        {"inside the project", (folder.path() / "config" / "show").string(), folder.path() / "config" / "show.sdx",
         "config/show.sdx"},
        {"outside the project", (elsewhere.path() / "show").string(), {}, (elsewhere.path() / "show.sdx").string()},
    };
    for (const auto& c : cases) {
        vglui::event answer = make_event(130001012, c.answer, 0, true);
        pair.a->on_event(answer);
        const std::vector<std::string> at_b = receive(*pair.b);
        ASSERT_EQ(at_b.size(), 1u) << c.name;
        vglui::event relayed;
        ASSERT_TRUE(vglui::from_text(at_b[0].substr(2), relayed, vglui::event_source::network)) << c.name;
        EXPECT_EQ(relayed.s_value, c.relayed) << c.name;
        // The second server writes its own project: remove what the first one wrote.
        fs::remove(folder.path() / c.relayed);
        fs::remove(c.relayed);
        const int64_t since = next_log_id();
        pair.b->process_event(relayed, {origin::relayed, "127.0.0.1"});
        if (!c.written.empty()) {
            EXPECT_TRUE(fs::exists(c.written)) << c.name;
        } else {
            EXPECT_FALSE(fs::exists(c.relayed)) << c.name;
            EXPECT_EQ(count_log("names a path outside the project", since), 1) << c.name;
        }
    }
}

TEST_F(project_commands_test, a_relayed_paste_takes_the_source_server_of_the_sender)
{
    data& project = model_.get_data();
    sorvel_data* source = project.get_or_create_sorvel_data("source");
    sorvel_data* target = project.get_or_create_sorvel_data("target");
    project.get_or_create_sorvel_data("elsewhere")->add_output(true);
    for (int i = 0; i < 2; ++i) {
        sorvel_output* output = source->add_output(true);
        output->c_width = 800 + i;
        output->o_x = 10 * i;
        output->linked_output = 40 + i;
    }
    project.set_selected_name("source");
    vglui::event copy = make_event(347);
    model_.on_event(copy);
    EXPECT_EQ(
        model_.copied_outputs_text(),
        "<server_outputs_config>\n<selected_sorvel_id>\nsource\n</selected_sorvel_id>\n\n</server_outputs_config>\n");

    // Here the paste names the source it took from this server's copy ...
    project.set_selected_name("target");
    vglui::event paste = make_event(349, "", 1);
    model_.on_event(paste);
    EXPECT_EQ(paste.caller_string_id, "source");
    ASSERT_EQ(target->output_count(), 2);
    EXPECT_EQ(target->get_output(1)->c_width, 801);
    EXPECT_EQ(target->get_output(1)->linked_output, 41);

    // ... and a receiver whose own copy names another server pastes the sender's source all the same;
    // without links when "No" was answered.
    project.set_selected_name("elsewhere");
    vglui::event own_copy = make_event(347);
    model_.on_event(own_copy);
    project.set_selected_name("target");
    vglui::event relayed = paste;
    relayed.i_value = 0;
    model_.process_event(relayed, from_cluster);
    ASSERT_EQ(target->output_count(), 4);
    EXPECT_EQ(target->get_output(3)->c_width, 801);
    EXPECT_EQ(target->get_output(3)->linked_output, -1);

    // An output added on another server is added here at once; the answer of the "Create Display" box too.
    for (const int32_t id : {10003017, 10003400}) {
        vglui::event add = make_event(id + relay);
        add.string_id = "target";
        const int before = target->output_count();
        model_.process_event(add, from_cluster);
        EXPECT_EQ(target->output_count(), before + 1) << id;
    }
}

TEST_F(project_commands_test, relayed_numbers_are_range_checked_before_they_become_ints)
{
    data& project = model_.get_data();
    sorvel_data* server = project.get_or_create_sorvel_data("stage");
    const struct {
        const char* text;
        int32_t expected;
    } widths[] = {{"1024", 1024},
                  {"100", 128},
                  {"20000", 16384},
                  {"99999999999999999999999", 16384},
                  {"-99999999999999999999", 16384},
                  {"wide", 16384},
                  {"", 16384}};
    for (const auto& w : widths) {
        vglui::event e = make_event(40019 + relay, w.text);
        e.string_id = "stage";
        model_.process_event(e, from_cluster);
        EXPECT_EQ(server->ui_options.projector_resolution_x, w.expected) << w.text;
    }
    const struct {
        double value;
        int32_t expected;
    } canvases[] = {{1921.7, 1920},
                    {std::nan(""), 1920},
                    {std::numeric_limits<double>::infinity(), 1920},
                    {1e300, 1 << 20},
                    {-5.0, 0}};
    for (const auto& c : canvases) {
        vglui::event e = make_event(10003085 + relay);
        e.string_id = "stage";
        e.d_value = c.value;
        model_.process_event(e, from_cluster);
        EXPECT_EQ(server->canvas_width, c.expected) << c.value;
    }

    // Ports: 5000 ... 65534, nothing else, and a refused text is not relayed.
    auto& cluster = model_.get_network_communication();
    const int32_t before = cluster.get_udp_port();
    const struct {
        const char* text;
        int32_t expected;
    } ports[] = {{"4999", before}, {"65535", before}, {"99999999999999999999", before},
                 {"port", before}, {"5000", 5000},    {"65534", 65534}};
    for (const auto& p : ports) {
        vglui::event e = make_event(319 + relay, p.text);
        e.event_type = 7;
        model_.process_event(e, from_cluster);
        EXPECT_EQ(cluster.get_udp_port(), p.expected) << p.text;
        EXPECT_EQ(e.id, vglui::invalid_id) << p.text;
    }

    // The load test's size and count stay bounded.
    const struct {
        int32_t id;
        double value;
        int32_t expected;
    } floods[] = {{297, 1e18, sorvel_model::max_flood_mib},   {297, std::nan(""), 1}, {297, -3.0, 1}, {297, 2.9, 2},
                  {298, 1e18, sorvel_model::max_flood_count}, {298, 12.0, 12}};
    for (const auto& f : floods) {
        vglui::event e = make_event(f.id + relay);
        e.d_value = f.value;
        model_.process_event(e, from_cluster);
        EXPECT_EQ(f.id == 297 ? model_.flood_payload_mib() : model_.flood_packet_count(), f.expected) << f.value;
    }
    // The test itself sends the bounded count, from this server only.
    vglui::event size = make_event(297);
    size.d_value = 1.0;
    model_.on_event(size);
    vglui::event count = make_event(298);
    count.d_value = 3.0;
    model_.on_event(count);
    const uint64_t sent = model_.broadcast_count();
    vglui::event relayed_flood = make_event(299 + relay);
    model_.process_event(relayed_flood, from_cluster);
    EXPECT_EQ(model_.broadcast_count(), sent);
    vglui::event flood = make_event(299);
    testing::internal::CaptureStdout();
    model_.on_event(flood);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("NETWORK FLOOOOOOOD Test : 3packets x 1MBytes"), std::string::npos) << printed;
    EXPECT_EQ(model_.broadcast_count(), sent + 3 + 1); // the three messages and the relayed command
}

TEST_F(project_commands_test, the_hovrane_tool_is_started_from_its_install_folder_or_the_log_says_why)
{
    using vesk::system::registry_root;
    using vesk::system::registry_store;
    std::vector<std::string> started;
    model_.set_system_command_runner([&](const std::vector<std::string>& arguments) {
        started.push_back(arguments.front());
        return 0;
    });
    ASSERT_FALSE(sorvel_model::is_hovrane_running());

    int64_t since = next_log_id();
    vglui::event launch = make_event(307);
    model_.on_event(launch);
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(count_log("the key store has no \"InstallDir\"", since), 1);

    vesk::test::temp_dir install;
    ASSERT_TRUE(registry_store::create_key(registry_root::local_machine, sorvel_model::hovrane_key));
    ASSERT_TRUE(registry_store::write_string(registry_root::local_machine, sorvel_model::hovrane_key, "InstallDir",
                                             install.path().string()));
    since = next_log_id();
    launch = make_event(307);
    model_.on_event(launch);
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(count_log("is missing or cannot be run", since), 1);

    const fs::path program = install.path() / "hovrane";
    fs::copy_file("/bin/sleep", program);
    launch = make_event(307);
    model_.on_event(launch);
    EXPECT_EQ(started, (std::vector<std::string>{program.string()}));

    // Once a process named hovrane runs, nothing more is started.
    const std::string seconds = "30";
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(seconds.c_str()), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
    EXPECT_TRUE(vesk::test::wait_until([] { return sorvel_model::is_hovrane_running(); }));
    launch = make_event(307);
    model_.on_event(launch);
    EXPECT_EQ(started.size(), 1u);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// "GL Sync Outputs" in the running program: the views read the model's option each frame.
class gl_sync_outputs_test : public test::views_test {};

TEST_F(gl_sync_outputs_test, the_toggle_switches_a_running_window_to_threaded_drawing)
{
    events_test::loopback_adapters adapters;
    sorvel_model model(events_test::loopback_model_settings("node-a"));
    views running;
    running.set_render_thread_settings({10000, 10});
    running.set_controller(&controller_);
    running.set_model(&model);
    sorvel_data& local = model.local_data();
    local.auto_window_creation = false;
    local.ui_options.controller_resolution_x = 200;
    local.ui_options.controller_resolution_y = 150;
    running.init(false);
    running.reset_dialogs(false);
    running.show_dialogs(true);
    running.set_fade(1.0);
    sorvel_dialog& window = *running.get_dialog(0);

    // The Alt-Tab fix keeps a window that is not in front on the main thread; Xvfb has no window manager to
    // put it there.
    vglui::event alt_tab = make_event(10113755, "", 0, false);
    model.on_event(alt_tab);
    running.update_views();
    EXPECT_FALSE(window.is_threaded_draw());
    for (const bool threaded : {true, false, true}) {
        vglui::event press = make_event(10113751);
        model.on_event(press);
        for (int frame = 0; frame < 2; ++frame) {
            running.update_views();
            EXPECT_EQ(window.is_threaded_draw(), threaded);
        }
    }
    window.set_threaded_draw(false);
}

} // namespace
} // namespace sorvel

namespace sorvel {
namespace {

// The chooser's window on a real UI toolkit: which entry the project list selects and when the name row shows.
class project_chooser_window_test : public vesk::test::gl_test {
protected:
    void SetUp() override
    {
        vesk::test::gl_test::SetUp();
        if (IsSkipped())
            return;
        ui_ = vglui::vglui_interface::instance();
        vglui::item_host::install(ui_);
        ui_->resize(1280, 720);
    }
    void TearDown() override
    {
        if (IsSkipped())
            return;
        vglui::vglui_interface::destroy();
        vglui::item_host::install(nullptr);
        vesk::test::gl_test::TearDown();
    }

    vglui::vglui_interface* ui_ = nullptr;
};

TEST_F(project_chooser_window_test, the_list_selects_the_current_project)
{
    using vesk::system::registry_root;
    using vesk::system::registry_store;
    events_test::loopback_adapters adapters;
    events_test::scoped_key_store keys;
    const std::string key = "Software\\Qel\\software\\sorvel";
    vesk::test::temp_dir projects;
    fs::create_directories(projects.path() / "expo");
    fs::create_directories(projects.path() / "tour");

    // Without "ProjectsDir" the window says so.
    {
        sorvel_model model(events_test::loopback_model_settings("node-a"));
        vglui::event open = make_event(275);
        model.on_event(open);
        vglui::container* window = ui_->get_container(332);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->visible_flag());
        EXPECT_EQ(ui_->get_item(333, vglui::type_combo), nullptr);
    }
    vglui::vglui_interface::destroy();
    ui_ = vglui::vglui_interface::instance();
    vglui::item_host::install(ui_);
    ui_->resize(1280, 720);

    ASSERT_TRUE(
        registry_store::write_string(registry_root::local_machine, key, "ProjectsDir", projects.path().string()));
    const struct {
        const char* current;
        int32_t selected;
        bool name_row;
    } cases[] = {{"Tour", 1, false},
                 {"expo", 0, false},
                 {"/shows/tour", -2, true},
                 {"D:\\shows\\tour", -2, true},
                 {"missing", -1, true}};
    for (const auto& c : cases) {
        ASSERT_TRUE(registry_store::write_string(registry_root::local_machine, key, "CurrentProject", c.current));
        sorvel_model model(events_test::loopback_model_settings("node-a"));
        vglui::event open = make_event(275);
        model.on_event(open);
        auto* list = dynamic_cast<vglui::combo*>(ui_->get_item(333, vglui::type_combo));
        ASSERT_NE(list, nullptr) << c.current;
        EXPECT_EQ(list->get_selected_value(), c.selected) << c.current;
        auto* name = dynamic_cast<vglui::label*>(ui_->get_item(334, vglui::type_label));
        EXPECT_EQ(name != nullptr, c.name_row) << c.current;
        if (name) {
            EXPECT_EQ(name->text(), c.current);
        }
        // "New..." empties the name and shows the row for it.
        vglui::event fresh = make_event(333, "", -1);
        model.on_event(fresh);
        EXPECT_EQ(model.chosen_project(), "");
        EXPECT_NE(ui_->get_item(334, vglui::type_label), nullptr) << c.current;
    }
}

} // namespace
} // namespace sorvel
