// Every kind of clip file, played through a show layer: the composed picture must show the frame the layer's
// time, play mode, in and out points and direction ask for. Frame n of every fixture is a uniform grey of level
// 20 + 8 n, so the level read back names the frame (and a blend of two frames names the point between them).

#include "tests/vesk/show/render/compose_test_support.h"

#include "vesk/gl/cuda/cuvid_decoder_manager.h"
#include "vesk/media/fx/transform_fx.h"
#include "vesk/show/media_decoders.h"
#include "vesk/show/media_player_adapter.h"
#include "vesk/timing/frame_rate.h"
#include "vesk/video/h264_hw_decoder_record.h"
#include "vesk/video/uncompressed_vci_encoder.h"
#include "vesk/video/vci_info.h"

#include <GL/glew.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vesk::show {
namespace {

using namespace compose_test;

constexpr int side = 64;
constexpr int frames = 12;
constexpr double frame_us = 40000.0; // the show and every clip run at 25 frames per second

int level_of(int frame)
{
    return 20 + 8 * frame;
}

// How the decoder of a kind takes the layer's frames.
enum kind_group : unsigned {
    movie = 1, // frame-pulled: the layer seeks it and it decodes one frame per render while playing
    clip = 2,  // the system's own clips: any frame, through the play mode, in and out points, either way
    tiles = 4, // VC4: any frame (wrapped to the clip), drawn one render after it was asked for
};

// The raw grey frames, 8-bit RGB, for ffmpeg.
std::string make_raw_frames(const test::temp_dir& folder)
{
    const std::string raw = folder.file("grey.rgb");
    const std::string script = "import sys\nout = bytearray()\nfor n in range(" + std::to_string(frames) +
                               "):\n    out += bytes([20 + 8 * n]) * (" + std::to_string(side * side * 3) +
                               ")\nopen(sys.argv[1], 'wb').write(out)\n";
    test::write_file(folder.file("raw.py"), script);
    EXPECT_EQ(test::run_command("python3 " + folder.file("raw.py") + " " + raw), 0);
    return raw;
}

std::string ffmpeg_from_raw(const std::string& raw, const std::string& options, const std::string& path)
{
    const std::string command = "ffmpeg -v error -y -f rawvideo -pix_fmt rgb24 -s " + std::to_string(side) + "x" +
                                std::to_string(side) + " -r 25 -i '" + raw + "' " + options + " '" + path + "'";
    return test::run_command(command) == 0 ? path : std::string();
}

// A recorded VCI clip of BGRA frames (whole sectors: read unbuffered where the disk allows).
std::string make_vci(const test::temp_dir& folder)
{
    const std::string path = folder.file("grey.vci");
    video::uncompressed_vci_encoder encoder;
    if (!encoder.open(path, static_cast<int32_t>(media::pixel_format::bgra)))
        return {};
    encoder.frame_rate_ = 25;
    encoder.expected_frame_count_ = frames;
    for (int n = 0; n < frames; ++n) {
        std::vector<uint8_t> picture(side * side * 4, static_cast<uint8_t>(level_of(n)));
        for (size_t i = 3; i < picture.size(); i += 4)
            picture[i] = 255;
        if (!encoder.write_frame(side, side, picture.data(), 0, false))
            return {};
    }
    encoder.stop();
    encoder.close();
    return path;
}

// An H.264 clip: intra libx264 pictures turned into frame records as the conversion helper writes them.
std::string make_h264_records(const test::temp_dir& folder, const std::string& raw)
{
    const std::string stream = ffmpeg_from_raw(
        raw, "-c:v libx264 -pix_fmt yuv420p -x264-params keyint=1:scenecut=0 -bf 0 -f h264", folder.file("grey.h264"));
    if (stream.empty())
        return {};
    const char* root = std::getenv("VESK_SOURCE_DIR");
    const std::string writer = std::string(root != nullptr ? root : ".") + "/tests/vesk/video/h264_record_writer.py";
    const std::string listing = folder.file("offsets.txt");
    if (test::run_command("python3 '" + writer + "' '" + stream + "' '" + folder.file("records0.vcd") + "' '" +
                          listing + "'") != 0)
        return {};
    video::h264_format_block format;
    format.frame_rate_numerator = 25;
    format.frame_rate_denominator = 1;
    format.coded_width = side;
    format.coded_height = side;
    format.display_right = side;
    format.display_bottom = side;
    auto record = std::make_shared<video::vci_h264_info>();
    record->format = format.to_bytes();
    std::istringstream lines(test::read_file(listing));
    for (uint64_t offset = 0; lines >> offset;)
        record->frame_offsets.push_back(offset);
    video::vci_info info;
    info.vci_type = static_cast<int32_t>(video::vci_type::h264);
    info.vcd_count = 1;
    info.frame_rate = 25;
    info.original_video_width = side;
    info.original_video_height = side;
    info.set_h264_info(record);
    const std::string path = folder.file("records.vci");
    std::ofstream out(path, std::ios::binary);
    info.write(out);
    return out ? path : std::string();
}

// A VC4 clip of RGB tiles (2 x 2 tiles of 128, the smallest tile, one level), written by python3 struct.
std::string make_vc4(const test::temp_dir& folder)
{
    const std::string path = folder.file("grey.vc4");
    const std::string script = R"(import struct, sys
B, W, N = 128, 256, int(sys.argv[2])
head = struct.pack('<III8I8I8I8IIIIQIIQ', 1, B, 1, *([W] + [0] * 7), *([W] + [0] * 7), *([W] + [0] * 7),
                   *([W] + [0] * 7), 9, 24, 0, W * W * 3, 25000, 0, N)
out = bytearray(b'VC4 MEDIA FILE' + struct.pack('<I', 4096) + head)
out += b'\0' * (4096 - len(out))
for n in range(N):
    out += bytes([20 + 8 * n]) * (W * W * 3)
open(sys.argv[1], 'wb').write(out)
)";
    test::write_file(folder.file("vc4.py"), script);
    return test::run_command("python3 " + folder.file("vc4.py") + " " + path + " " + std::to_string(frames)) == 0
               ? path
               : std::string();
}

class media_player_kinds : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (IsSkipped())
            return;
        if (test::gl_core_profile())
            GTEST_SKIP() << "frames are composed with the fixed-function texture draw: compatibility only";
        VESK_REQUIRE_TOOL(test::missing_program("python3", "python3"));
        VESK_REQUIRE_TOOL(test::missing_ffmpeg_encoder("prores_ks", "ffmpeg"));
        VESK_REQUIRE_TOOL(test::missing_ffmpeg_encoder("cfhd", "ffmpeg"));
        VESK_REQUIRE_TOOL(test::missing_ffmpeg_encoder("libx264", "ffmpeg"));
        glDisable(GL_DEPTH_TEST);
    }
    void TearDown() override
    {
        set_player_factory({});
        media::set_decoder_makers({});
        if (gl::cuda::cuvid_decoder_manager::exists())
            gl::cuda::cuvid_decoder_manager::destroy();
        if (!IsSkipped()) {
            EXPECT_EQ(test::take_gl_errors(), "");
        }
        test::gl_test::TearDown();
    }
};

TEST_F(media_player_kinds, a_show_layer_shows_each_kind_at_the_frame_its_time_and_play_settings_ask_for)
{
    media::fx::transform_fx::register_fx();
    timing::set_frame_rate(25000);
    install_media_decoders();
    test::temp_dir folder;
    const std::string raw = make_raw_frames(folder);

    const struct {
        const char* name;
        std::string path;
        unsigned group;
    } kinds[] = {
        {"ProRes", ffmpeg_from_raw(raw, "-c:v prores_ks -pix_fmt yuv422p10le", folder.file("prores.mov")), movie},
        {"CineForm", ffmpeg_from_raw(raw, "-c:v cfhd -pix_fmt yuv422p10le", folder.file("cineform.mov")), movie},
        {"Animation", ffmpeg_from_raw(raw, "-c:v qtrle -g 1", folder.file("animation.mov")), movie},
        {"H.264 movie", ffmpeg_from_raw(raw, "-c:v libx264 -pix_fmt yuv420p -g 1", folder.file("h264.mp4")), movie},
        {"VCI", make_vci(folder), clip},
        {"H.264 records", make_h264_records(folder, raw), clip},
        {"VC4", make_vc4(folder), tiles},
    };

    struct step {
        double time;  // of the layer, in frames from the clip's start
        double shown; // the frame the picture shows (a fraction: the blend of two frames)
    };
    const struct {
        const char* name;
        unsigned groups;
        bool paused;
        double speed;
        int play_mode; // 0 loop, 1 once, 2 ping-pong
        int in, out;   // frames; out 0: none given
        bool blending;
        std::vector<step> steps;
    } walks[] = {
        {"seeks while paused", movie | clip | tiles, true, 1, 0, 0, 0, false, {{7, 7}, {2, 2}, {10, 10}}},
        {"plays forward", movie | clip | tiles, false, 1, 0, 0, 0, false, {{4, 4}, {5, 5}, {6, 6}}},
        {"from an in point", movie | clip, true, 1, 0, 3, 0, false, {{5, 8}, {1, 4}}},
        {"loops between in and out", clip, false, 1, 0, 2, 5, false, {{0, 2}, {3, 5}, {4, 2}, {5, 3}}},
        {"plays once and holds the out point", clip, false, 1, 1, 2, 5, false, {{0, 2}, {2, 4}, {9, 5}}},
        {"ping-pongs between in and out", clip, false, 1, 2, 2, 5, false, {{3, 5}, {4, 5}, {6, 3}, {8, 2}}},
        {"plays in reverse from the end", clip | tiles, false, -1, 0, 0, 11, false, {{0, 11}, {1, 10}, {5, 6}}},
        {"plays in reverse from the out point", clip, false, -1, 0, 2, 5, false, {{0, 5}, {1, 4}, {4, 5}}},
        {"goes forward, then back", clip | tiles, true, 1, 0, 0, 0, false, {{4, 4}, {5, 5}, {6, 6}, {5, 5}, {4, 4}}},
        {"wraps past the last frame", tiles, false, 1, 0, 0, 0, false, {{13, 1}, {23, 11}}},
        {"blends neighbouring frames", clip, false, 1, 0, 0, 0, true, {{3, 3}, {3.5, 3.5}, {3.75, 3.75}, {4.25, 4.25}}},
    };

    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        ASSERT_FALSE(kind.path.empty()) << "the fixture could not be made";
        for (const auto& walk : walks) {
            if ((walk.groups & kind.group) == 0)
                continue;
            SCOPED_TRACE(walk.name);
            std::unique_ptr<player> made = make_player();
            ASSERT_TRUE(made->open(kind.path, false, true));
            ASSERT_FALSE(static_cast<media_player_adapter&>(*made).playing_still());
            ASSERT_EQ(static_cast<media_player_adapter&>(*made).media_player().get_frame_count(), frames);

            layer owner("clip", nullptr);
            const std::shared_ptr<layer_container> c = add_current_clip(owner, clip_type_media);
            c->speed = walk.speed;
            c->play_mode = walk.play_mode;
            c->frame_blending = walk.blending;
            c->state.offset_start = timing::time(walk.in * frame_us);
            c->state.offset_end = timing::time(walk.out * frame_us);
            owner.paused = walk.paused;
            owner.time_invalid = false;
            owner.players[0] = std::move(made);
            for (const step& s : walk.steps) {
                SCOPED_TRACE(s.time);
                owner.time = timing::time(s.time * frame_us);
                // A VC4 clip draws the frame asked for by the render before.
                for (int render = 0; render < (kind.group == tiles ? 2 : 1); ++render)
                    owner.render(8, 8, 1.0, nullptr, nullptr, -1, math::quad());
                ASSERT_TRUE(owner.picture_present);
                test::gl_test_target target(8, 8);
                pixel_projection(8, 8);
                glClearColor(0, 0, 0, 0);
                glClear(GL_COLOR_BUFFER_BIT);
                owner.compose(8, 8, false, nullptr, nullptr, 1.0);
                const test::rgba8 pixel = target.pixel(4, 4);
                EXPECT_NEAR((pixel.r - 20) / 8.0, s.shown, 0.3) << pixel;
                EXPECT_NEAR(pixel.g, pixel.r, 3) << pixel;
                EXPECT_EQ(pixel.a, 255);
            }
        }
    }
}

} // namespace
} // namespace vesk::show
