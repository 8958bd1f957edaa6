// The model's load and save of a project path: what a refused file leaves, and the exit save that must not
// replace a project whose load failed.
#include "tests/products/sorvel/app/model_test_support.h"

#include "products/sorvel/project/data.h"
#include "vesk/show/sequence.h"
#include "vesk/show/show_interface.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace sorvel {
namespace {

struct model_project_file_fixture : ::testing::Test {
    model_project_file_fixture()
    {
        sorvel_model_settings settings = model_test::loopback_model_settings();
        settings.make_monitoring_diagrams = false;
        model = std::make_unique<sorvel_model>(settings);
    }
    std::string whole_project_text()
    {
        const std::string path = keys.dir().file("whole.sdx");
        EXPECT_TRUE(model->save(path));
        return vesk::test::read_file(path);
    }
    model_test::private_environment keys;
    std::unique_ptr<sorvel_model> model;
};

TEST_F(model_project_file_fixture, a_refused_project_is_left_alone_and_never_saved_over_at_exit)
{
    const std::string whole = whole_project_text();
    ASSERT_NE(whole.find("<data>"), std::string::npos);
    const std::string inside_data =
        whole.substr(0, whole.find("<data>") + 6 + (whole.size() - whole.find("<data>")) / 2);
    const std::string magic = std::string(data::magic) + "\n";

    struct row {
        const char* name;
        const char* file;
        std::string content; // for ".sdz": the text compressed, then cut by the tool
        bool compress_and_cut;
    };
    const row rows[] = {
        {"text ending inside <data>", "default_save.sdx", inside_data, false},
        {"no <data> at all", "default_save.sdx", magic + "nothing here\n" + magic, false},
        {"cut .sdz", "default_save.sdz", whole, true},
    };
    for (const row& r : rows) {
        const std::string folder = keys.dir().file(std::string("case_") + std::to_string(&r - rows));
        std::filesystem::create_directories(folder + "/config");
        const std::string path = folder + "/config/" + r.file;
        vesk::test::write_file(path, r.content);
        if (r.compress_and_cut) {
            ASSERT_EQ(
                vesk::test::run_command("python3 -c \"import zlib,sys; p=sys.argv[1]; d=zlib.compress(open(p,'rb')"
                                        ".read()); open(p,'wb').write(d[:len(d)//2])\" '" +
                                        path + "'"),
                0);
        }
        const std::string before = vesk::test::read_file(path);

        model->get_data().settings().autosave_frequency = 7.5f;
        const int64_t since = model_test::next_log_id();
        EXPECT_FALSE(model->load(path)) << r.name;
        EXPECT_EQ(model->last_load_status().result, project_status::code::damaged) << r.name;
        EXPECT_GE(model_test::count_log(path, since, vesk::log_level::error), 1) << r.name;
        // The project is as it was.
        EXPECT_FLOAT_EQ(model->get_data().settings().autosave_frequency, 7.5f) << r.name;
        EXPECT_NE(model->get_data().get_local_sorvel_data(), nullptr) << r.name;

        // The exit save refuses, says why, and the file stays byte for byte.
        EXPECT_TRUE(model->is_save_blocked(path)) << r.name;
        EXPECT_FALSE(model->save_at_exit(path)) << r.name;
        EXPECT_EQ(model_test::count_log("Exit save of \"" + path + "\" skipped", since, vesk::log_level::error), 1)
            << r.name;
        EXPECT_EQ(vesk::test::read_file(path), before) << r.name;
    }
}

TEST_F(model_project_file_fixture, a_missing_project_is_not_damage_and_the_exit_save_writes_it)
{
    const std::string path = keys.dir().file("config/default_save.sdx");
    std::filesystem::create_directories(keys.dir().file("config"));
    EXPECT_FALSE(model->load(path));
    EXPECT_EQ(model->last_load_status().result, project_status::code::missing);
    EXPECT_FALSE(model->is_save_blocked(path));
    model->get_data().settings().autosave_frequency = 3.0f;
    EXPECT_TRUE(model->save_at_exit(path));
    model->get_data().settings().autosave_frequency = 9.0f;
    EXPECT_TRUE(model->load(path));
    EXPECT_FLOAT_EQ(model->get_data().settings().autosave_frequency, 3.0f);
}

TEST_F(model_project_file_fixture, an_explicit_save_or_a_good_load_lifts_the_block)
{
    const std::string path = keys.dir().file("show.sdx");
    vesk::test::write_file(path, std::string(data::magic) + "\n<data>\n");
    EXPECT_FALSE(model->load(path));
    EXPECT_TRUE(model->is_save_blocked(path));
    // The user saves there on purpose: the file is theirs to replace.
    EXPECT_TRUE(model->save(path));
    EXPECT_FALSE(model->is_save_blocked(path));
    EXPECT_TRUE(model->load(path));
    EXPECT_TRUE(model->save_at_exit(path));
}

TEST_F(model_project_file_fixture, an_empty_path_is_refused_and_touches_nothing)
{
    const int64_t since = model_test::next_log_id();
    EXPECT_FALSE(model->save(""));
    EXPECT_EQ(model_test::count_log("Sorvel_model - Cannot write to output file : file path is empty", since), 1);
    EXPECT_FALSE(model->load(""));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(keys.dir().path()))
        EXPECT_EQ(entry.path().filename(), "registry.xml") << entry.path();
}

TEST_F(model_project_file_fixture, the_show_and_colour_correction_travel_in_their_own_sections)
{
    vesk::show::show_interface& show = *model->get_show();
    show.data().sequences.sequences.at(0)->name = "Opening Night";
    const std::string saved = whole_project_text();
    // The frame's tag, then the show's own root tag: twice, as older servers read it.
    EXPECT_NE(saved.find("\n<show_interface>\n<show_interface>"), std::string::npos);
    EXPECT_NE(saved.find("Opening Night"), std::string::npos);
    EXPECT_NE(saved.find("<data_cc_interface>\n<cci>"), std::string::npos);

    show.data().sequences.sequences.at(0)->name = "Changed";
    const std::string path = keys.dir().file("whole.sdx");
    ASSERT_TRUE(model->load(path));
    EXPECT_EQ(show.data().sequences.sequences.at(0)->name, "Opening Night");

    // A damaged show document: the show keeps what it had, the sections after it still load.
    std::string damaged = saved;
    const size_t size_at = damaged.find("<ssd_size>");
    ASSERT_NE(size_at, std::string::npos);
    damaged.insert(size_at + std::string("<ssd_size>").size(), " x");
    const std::string damaged_path = keys.dir().file("damaged.sdx");
    vesk::test::write_file(damaged_path, damaged);
    show.data().sequences.sequences.at(0)->name = "Kept";
    EXPECT_TRUE(model->load(damaged_path));
    EXPECT_EQ(show.data().sequences.sequences.at(0)->name, "Kept");
}

} // namespace
} // namespace sorvel
