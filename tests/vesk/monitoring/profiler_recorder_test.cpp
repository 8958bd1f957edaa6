#include "tests/support/test_support.h"
#include "tests/vesk/monitoring/monitoring_test_support.h"
#include "vesk/core/directory_manager.h"
#include "vesk/monitoring/profiler_recorder.h"
#include "vesk/monitoring/profiler_repository_v2.h"
#include "vesk/timing/clock/clocks.h"
#include "vesk/timing/time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace vesk::monitoring {
namespace {

// Recordings go to a monitoring folder inside a private project folder.
class recorder_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_folder = directory_manager::instance()->get_directory(monitoring_directory);
        folder = project.file("monitoring") + "/";
        directory_manager::instance()->set_directory(monitoring_directory, folder);
    }
    void TearDown() override { directory_manager::instance()->set_directory(monitoring_directory, saved_folder); }

    test::temp_dir project;
    std::string folder;
    std::string saved_folder;
    // root -> thread "77" -> "render" -> "upload"
    test::fake_item root{"", 0, nullptr};
    test::fake_item thread{"77", 1, &root};
    test::fake_item render{"render", 2, &thread};
    test::fake_item upload{"upload", 3, &render};
};

TEST_F(recorder_test, a_recording_writes_records_and_a_header_that_load_back)
{
    profiler_recorder recorder;
    EXPECT_FALSE(recorder.stop());
    ASSERT_TRUE(recorder.start());
    EXPECT_FALSE(recorder.start()); // already recording: the open session stays
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    const std::string name = std::filesystem::path(recorder.data_path()).stem().string();
    EXPECT_EQ(name.rfind("profiler_session_", 0), 0u);
    EXPECT_EQ(recorder.header_path(), folder + name + ".pmr");

    recorder.record(upload, {3, 0.5f, 1.25f, 2.0f, 2});
    recorder.record(render, {2, 1.0f, 4.0f, 5.0f, 1});
    recorder.record(upload, {3, 9.0f, 9.0f, 9.0f, 9}); // the same section twice in a frame: the first wins
    recorder.end_frame();
    recorder.end_frame(); // a frame without records
    recorder.record(render, {2, 0.1234567f, 0.2f, 0.3f, 4});
    recorder.end_frame();
    ASSERT_TRUE(recorder.stop());
    EXPECT_FALSE(recorder.stop());
    recorder.record(render, {2, 1, 1, 1, 1}); // not recording: nothing written

    EXPECT_EQ(test::read_file(recorder.data_path()),
              "0\n3\n0.5\n1.25\n2\n2\n0\n2\n1\n4\n5\n1\n0\n3\n9\n9\n9\n9\n2\n2\n0.123457\n0.2\n0.3\n4\n");
    // The header, read by python: the tree holds each recorded section once, under its ancestors.
    VESK_REQUIRE_TOOL(test::missing_program("python3", "python3"));
    test::write_file(project.file("check.py"),
                     "import json, sys\nh = json.load(open(sys.argv[1]))\n"
                     "print(h['s'], len(h['t']), h['r']['h'] == '', h['r']['j'][0]['h'], h['r']['j'][0]['j'][0]['h'],"
                     " h['r']['j'][0]['j'][0]['j'][0]['h'], h['r']['j'][0]['j'][0]['j'][0]['j'] == '')\n");
    EXPECT_EQ(test::command_output("python3 " + project.file("check.py") + " " + recorder.header_path()),
              "3 8 True 77 render upload True\n");

    recording_header header;
    recording_frames frames;
    ASSERT_TRUE(profiler_recorder::load(recorder.header_path(), header, frames));
    EXPECT_EQ(header.frame_count_, 3);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].size(), 2u);
    EXPECT_EQ(frames[0].at(3).count, 2);
    EXPECT_FLOAT_EQ(frames[0].at(3).max, 1.25f);
    EXPECT_TRUE(frames[1].empty());
    EXPECT_FLOAT_EQ(frames[2].at(2).min, 0.123457f);
}

TEST_F(recorder_test, sessions_started_together_never_share_or_overwrite_files)
{
    // A file already where this moment's first name would put the data: it must stay as it is.
    std::filesystem::create_directories(folder);
    std::string clock_text = timing::time(static_cast<double>(timing::get_time_ms())).to_string();
    std::replace(clock_text.begin(), clock_text.end(), ':', '_');
    const std::string taken = folder + "profiler_session_" + clock_text + ".pmrd";
    test::write_file(taken, "an earlier recording\n");

    profiler_recorder first;
    profiler_recorder second;
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(second.start());
    EXPECT_NE(first.data_path(), second.data_path());
    EXPECT_NE(first.data_path(), taken);
    EXPECT_NE(second.data_path(), taken);
    first.record(render, {2, 1, 1, 1, 1});
    second.record(upload, {3, 2, 2, 2, 2});
    first.end_frame();
    second.end_frame();
    ASSERT_TRUE(first.stop());
    ASSERT_TRUE(second.stop());
    EXPECT_EQ(test::read_file(taken), "an earlier recording\n");
    EXPECT_EQ(test::read_file(first.data_path()), "0\n2\n1\n1\n1\n1\n");
    EXPECT_EQ(test::read_file(second.data_path()), "0\n3\n2\n2\n2\n2\n");

    // A third session after the first two stopped still gets names of its own.
    profiler_recorder third;
    ASSERT_TRUE(third.start());
    EXPECT_NE(third.header_path(), first.header_path());
    EXPECT_NE(third.header_path(), second.header_path());
    third.stop();
}

TEST_F(recorder_test, a_recording_without_data_has_empty_frames)
{
    profiler_recorder recorder;
    ASSERT_TRUE(recorder.start());
    recorder.end_frame();
    recorder.end_frame();
    ASSERT_TRUE(recorder.stop());
    EXPECT_NE(test::read_file(recorder.header_path()).find("\"s\":\"2\",\"r\":{\"h\":\"\",\"j\":\"\"}"),
              std::string::npos);
    recording_header header;
    recording_frames frames;
    ASSERT_TRUE(profiler_recorder::load(recorder.header_path(), header, frames));
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_TRUE(frames[0].empty() && frames[1].empty());
}

TEST_F(recorder_test, damaged_recordings_are_refused_or_loaded_as_far_as_they_are_sound)
{
    std::filesystem::create_directories(folder);
    const std::string header_text = "{\"t\":\"1\",\"u\":\"2\",\"s\":\"2\",\"r\":{\"h\":\"\",\"j\":\"\"}}\n";
    struct case_row {
        const char* what;
        std::string header;
        std::string data;
        bool loads;
        size_t records_in_frame_0;
    };
    const case_row rows[] = {
        {"no frames", "{\"t\":\"1\",\"u\":\"2\",\"s\":\"0\",\"r\":\"\"}", "", false, 0},
        {"negative frames", "{\"t\":\"1\",\"u\":\"2\",\"s\":\"-4\",\"r\":\"\"}", "", false, 0},
        {"absurd frame count", "{\"t\":\"1\",\"u\":\"2\",\"s\":\"99999999999999\",\"r\":\"\"}", "", false, 0},
        {"malformed header", "{\"t\":", "", false, 0},
        {"record cut short", header_text, "0\n5\n1\n1\n", false, 0},
        {"frame index outside the header", header_text, "7\n5\n1\n1\n1\n1\n-1\n5\n1\n1\n1\n1\n0\n6\n1\n1\n1\n1\n", true,
         1},
        {"a line without a number reads 0", header_text, "0\nabc\n1\n1\n1\n1\n", true, 1},
        {"no data file", header_text, "<none>", true, 0},
    };
    int index = 0;
    for (const case_row& row : rows) {
        const std::string base = folder + "case" + std::to_string(index++);
        test::write_file(base + ".pmr", row.header);
        if (row.data != "<none>")
            test::write_file(base + ".pmrd", row.data);
        recording_header header;
        recording_frames frames;
        EXPECT_EQ(profiler_recorder::load(base + ".pmr", header, frames), row.loads) << row.what;
        if (row.loads) {
            ASSERT_EQ(frames.size(), 2u) << row.what;
            EXPECT_EQ(frames[0].size(), row.records_in_frame_0) << row.what;
        }
    }
    recording_header header;
    recording_frames frames;
    EXPECT_FALSE(profiler_recorder::load(folder + "missing.pmr", header, frames));
}

TEST_F(recorder_test, switching_version_2_off_stops_the_recording)
{
    profiler_repository_v2 repository;
    repository.set_enabled(true);
    ASSERT_TRUE(repository.recorder()->start());
    repository.set_enabled(false);
    EXPECT_FALSE(repository.recorder()->is_recording());
    EXPECT_TRUE(std::filesystem::exists(repository.recorder()->header_path()));
}

TEST_F(recorder_test, without_a_monitoring_folder_nothing_starts)
{
    directory_manager::instance()->set_directory(monitoring_directory, project.file("missing/monitoring") + "/");
    profiler_recorder recorder;
    EXPECT_FALSE(recorder.start());
    EXPECT_FALSE(recorder.is_recording());
}

} // namespace
} // namespace vesk::monitoring
