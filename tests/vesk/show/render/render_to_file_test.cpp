// Render to file on real GL: a show whose screen holds one coloured layer is rendered frame by frame into a VCI
// recording (read back by the clip reader and by ffmpeg) or an MP4 file (checked by ffprobe, decoded by
// ffmpeg); the job steps the show one frame per written frame and ends "Ready " past its time out, and a
// missing screen or a file that cannot be written ends it with "An error occurred ".

#include "tests/support/gl_test_support.h"
#include "tests/support/test_support.h"

#include "vesk/core/directory_manager.h"
#include "vesk/media/fx/transform_fx.h"
#include "vesk/media/media_system.h"
#include "vesk/show/layer_editing.h"
#include "vesk/show/show_interface.h"
#include "vesk/show/still_picture_player.h"
#include "vesk/timing/frame_rate.h"
#include "vesk/video/vci_frame_reader.h"
#include "vesk/video/vci_info.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace vesk::show {
namespace {

constexpr int width = 64;
constexpr int height = 32;
constexpr int frames = 5; // time in 0 to time out at frame 4, both written
// R, G, B of the layer's picture: its top half, then its bottom half (an upside-down frame shows).
constexpr uint8_t top_colour[3] = {20, 220, 120};
constexpr uint8_t bottom_colour[3] = {200, 40, 60};

// Whether every pixel of RGB24 pictures (top row first) lies within tolerance of the layer's colours; a lossy
// check (tolerance above 0) leaves out four rows either side of the edge.
::testing::AssertionResult all_coloured(const std::string& rgb, int tolerance)
{
    if (rgb.empty())
        return ::testing::AssertionFailure() << "no pixels";
    for (size_t i = 0; i < rgb.size(); ++i) {
        const size_t row = (i / 3 / width) % height;
        // A lossy picture blurs the rows next to the edge between the halves (chroma is shared by row pairs
        // and blocks are filtered): those are not compared.
        if (tolerance > 0 && row + 4 >= height / 2 && row < height / 2 + 4)
            continue;
        const uint8_t* colour = row < height / 2 ? top_colour : bottom_colour;
        const int got = static_cast<uint8_t>(rgb[i]);
        if (std::abs(got - colour[i % 3]) > tolerance)
            return ::testing::AssertionFailure()
                   << "byte " << i << " (row " << row << ") is " << got << ", expected " << int(colour[i % 3]);
    }
    return ::testing::AssertionSuccess();
}

class render_to_file_test : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (IsSkipped())
            return;
        saved_rate = timing::get_frame_rate();
        timing::set_frame_rate(30000);
        install_still_picture_player();
        media::fx::transform_fx::register_fx();
        directory_manager::instance()->set_directory(0, folder.path().string());
    }
    void TearDown() override
    {
        show.set_media_system(nullptr);
        set_player_factory({});
        timing::set_frame_rate(saved_rate);
        test::gl_test::TearDown();
    }

    int64_t saved_rate = 30000;
    test::temp_dir folder;
    media::media_system system;
    show_interface show;
};

TEST_F(render_to_file_test, a_job_writes_each_frame_of_its_time_range_and_ends_with_its_status)
{
    for (const char* tool : {"convert", "ffmpeg", "ffprobe"})
        VESK_REQUIRE_TOOL(test::missing_program(tool, std::string(tool) == "convert" ? "imagemagick" : "ffmpeg"));
    ASSERT_EQ(test::run_command("convert -size 64x16 xc:'rgb(20,220,120)' xc:'rgb(200,40,60)' -append PNG24:'" +
                                folder.file("layer.png") + "'"),
              0);
    media::media record;
    ASSERT_TRUE(record.set_file_properties(0, "layer.png"));
    system.get_library().set_media(record);
    show.set_media_system(&system);

    sequence_interface& sequences = show.data().sequences;
    sequences.restart_cross_fade = false;
    sequence& current = *sequences.get_current_sequence();
    current.resolutions[-1] = {width, height};
    sub_sequence* screen = current.get_master_sub_sequence();
    layer* shown = insert_layer(*screen, false);
    ASSERT_NE(shown, nullptr);
    auto clip = screen->add_container(shown->id, timing::time(), clip_type_media);
    ASSERT_TRUE(clip);
    clip->state.media_name = "layer.png";
    clip->duration = timing::time(60e6);

    struct job_case {
        const char* name;
        int32_t format;
        int32_t msaa;
        std::string file; // inside the test folder
        bool screen_exists;
        bool starts;    // the writer opens
        int32_t status; // when the job has ended
    };
    const job_case cases[] = {
        {"VCI recording", 1, 0, "render.vci", true, true, 0},
        {"MP4 file, multisampled", 2, 4, "render.mp4", true, true, 0},
        {"missing sub-sequence", 1, 0, "missing.vci", false, true, 4},
        {"unopenable VCI path", 1, 0, "no/such/folder/render.vci", true, true, 4},
        {"unopenable MP4 path", 2, 0, "no/such/folder/render.mp4", true, false, 4},
    };
    rendering_interface& job = show.controller().rendering_interface;
    for (const job_case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            time_engine& clock = show.data().show_clock;
            time_engine_lock lock(clock.mutex());
            // Paused: only the job's own seeks move the show, one frame per written frame.
            clock.set_current_time(0);
            clock.set_speed(0.0);
        }
        job.render.output_width = width;
        job.render.output_height = height;
        job.render.time_in = timing::time();
        job.render.time_out.set_frames(frames - 1);
        job.render.output_video_format = c.format;
        job.render.msaa = c.msaa;
        job.render.frame_rate = 30000;
        job.render.rendering_mode = 0;
        job.render.sequence_id = current.id;
        job.render.sub_sequence_id = c.screen_exists ? screen->id : 999;
        job.render.file_name = folder.file(c.file);

        EXPECT_EQ(job.start(), c.starts);
        EXPECT_EQ(job.is_rendering(), c.starts);
        int rendered = 0;
        while (job.is_rendering() && rendered < 3 * frames) {
            show.render(false);
            ++rendered;
        }
        EXPECT_FALSE(job.is_rendering());
        EXPECT_STREQ(rendering_interface::status_text(job.status_index),
                     c.status == 0 ? "Ready " : "An error occurred ");
        EXPECT_EQ(job.frame_count, 0);
        EXPECT_EQ(job.progress, 0.0);
        if (c.status != 0)
            continue;
        // One frame per render, then one render that finds the time out passed.
        EXPECT_EQ(rendered, frames + 1);

        const std::string path = folder.file(c.file);
        std::string data_file = path;
        std::string input_options;
        if (c.format == 1) {
            video::vci_info info;
            std::ifstream in(path, std::ios::in | std::ios::binary);
            ASSERT_TRUE(in.good());
            info.read(in);
            ASSERT_EQ(info.get_frame_count(), frames);
            ASSERT_EQ(info.get_video_width(), width);
            ASSERT_EQ(info.get_video_height(), height);
            video::vci_clip_layout layout;
            layout.info_path = path;
            layout.data_file_name = [&](int32_t index) { return video::vci_data_file_path(path, index); };
            layout.pixel_format = info.video_format;
            layout.width = info.get_video_width();
            layout.height = info.get_video_height();
            layout.frame_count = info.get_frame_count();
            layout.frames_per_file = info.get_video_max_block_length();
            video::vci_frame_reader reader;
            ASSERT_TRUE(reader.open(layout, true, false));
            video::vci_play_state state;
            state.out_point = frames - 1;
            for (int n : {0, frames - 1}) {
                video::mem_buffer* buffer = reader.acquire_frame_buffer(n, state);
                ASSERT_NE(buffer, nullptr) << "frame " << n;
                // The clip holds B, G, R.
                std::string rgb(width * height * 3, '\0');
                const auto* bgr = static_cast<const uint8_t*>(buffer->frame_data());
                for (size_t i = 0; i < rgb.size(); i += 3) {
                    rgb[i] = char(bgr[i + 2]);
                    rgb[i + 1] = char(bgr[i + 1]);
                    rgb[i + 2] = char(bgr[i]);
                }
                EXPECT_TRUE(all_coloured(rgb, 0)) << "frame " << n;
                reader.release(buffer);
            }
            reader.close();
            data_file = video::vci_data_file_path(path, 0);
            input_options = "-f rawvideo -pixel_format bgr24 -video_size 64x32 -framerate 30 ";
        } else {
            const std::string probe =
                test::command_output("ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                                     "stream=codec_name,width,height,r_frame_rate,nb_read_frames -of default=nw=1 '" +
                                     path + "'");
            EXPECT_NE(probe.find("codec_name=h264"), std::string::npos) << probe;
            EXPECT_NE(probe.find("width=64\n"), std::string::npos) << probe;
            EXPECT_NE(probe.find("height=32\n"), std::string::npos) << probe;
            EXPECT_NE(probe.find("r_frame_rate=30/1"), std::string::npos) << probe;
            EXPECT_NE(probe.find("nb_read_frames=5"), std::string::npos) << probe;
        }
        const std::string decoded = test::command_output("ffmpeg -v error " + input_options + "-i '" + data_file +
                                                         "' -f rawvideo -pix_fmt rgb24 - 2>/dev/null");
        EXPECT_EQ(decoded.size(), size_t(frames) * width * height * 3);
        // x264's 4:2:0 at the encoder's quality moves a flat colour by a few levels at most.
        EXPECT_TRUE(all_coloured(decoded, c.format == 1 ? 0 : 6));
    }
}

} // namespace
} // namespace vesk::show
