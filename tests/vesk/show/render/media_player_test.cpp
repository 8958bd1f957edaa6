#include "tests/vesk/show/render/compose_test_support.h"

#include "vesk/media/fx/transform_fx.h"
#include "vesk/media/player.h"
#include "vesk/show/media_decoders.h"
#include "vesk/show/media_player_adapter.h"
#include "vesk/timing/frame_rate.h"
#include "vesk/video/uncompressed_vci_encoder.h"

#include <GL/glew.h>

#include <cmath>
#include <vector>

namespace vesk::show {
namespace {

using namespace compose_test;

constexpr int32_t frame_size = 4;

// The grey level frame n shows: far enough apart that a mixture is told from either frame.
int grey_of(int frame)
{
    return 20 + frame * 7;
}

// A VCI-typed decoder of 30 frames, frame n a uniform grey (grey_of(n)); records every frame it loads.
class grey_clip_decoder : public media::media_file_decoder {
public:
    explicit grey_clip_decoder(int pixel_format) : pixel_format_(pixel_format) {}
    int get_type() const override { return static_cast<int>(media::decoder_type::vci); }
    bool open_file(const std::string&) override { return open_ = true; }
    bool is_open() const override { return open_; }
    bool has_video() const override { return true; }
    int get_frame_count() const override { return 30; }
    double get_frame_rate() const override { return 25.0; }
    int get_width() const override { return frame_size; }
    int get_height() const override { return frame_size; }
    int get_pixel_format() const override { return pixel_format_; }
    int64_t get_frame(bool) const override { return frame; }
    double get_frame_phase() const override { return phase; }
    int64_t get_display_frame(int64_t f, bool) const override { return std::clamp<int64_t>(f, 0, 29); }
    bool get_frame_texture(gl::texture_rectangle& target, int f, bool) override
    {
        loads.push_back(f);
        const int shown = static_cast<int>(get_display_frame(f, false));
        const std::vector<uint8_t> pixels(frame_size * frame_size * 4, static_cast<uint8_t>(grey_of(shown)));
        std::vector<uint8_t> opaque = pixels;
        for (size_t i = 3; i < opaque.size(); i += 4)
            opaque[i] = 255;
        target.put_data(frame_size, frame_size, opaque.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
        return true;
    }

    std::vector<int> loads;
    int64_t frame = 0;
    double phase = 0.0;

private:
    int pixel_format_;
    bool open_ = false;
};

// The red sample of a rectangle texture's first pixel (GL's own read-back).
int texture_grey(gl::texture_rectangle& texture)
{
    if (!texture.is_valid())
        return -1;
    std::vector<uint8_t> pixels(static_cast<size_t>(texture.width()) * texture.height() * 4);
    texture.bind();
    glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    texture.unbind();
    return pixels[0];
}

class media_player_test : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (IsSkipped())
            return;
        if (test::gl_core_profile())
            GTEST_SKIP() << "frames are composed with the fixed-function texture draw: compatibility only";
        glDisable(GL_DEPTH_TEST);
    }
    void TearDown() override
    {
        media::set_decoder_makers({});
        if (!IsSkipped()) {
            EXPECT_EQ(test::take_gl_errors(), "");
        }
        test::gl_test::TearDown();
    }
    // Installs the grey clip as the VCI decoder and gives a file for it.
    std::string install_grey_clip(int pixel_format)
    {
        media::decoder_makers makers;
        makers.vci = [this, pixel_format] {
            auto made = std::make_shared<grey_clip_decoder>(pixel_format);
            decoder = made.get();
            return made;
        };
        media::set_decoder_makers(std::move(makers));
        const std::string path = folder.file("clip.vci");
        test::write_file(path, "clip");
        return path;
    }

    test::temp_dir folder;
    grey_clip_decoder* decoder = nullptr;
};

TEST_F(media_player_test, frame_blending_mixes_the_neighbours_of_the_play_position)
{
    struct step {
        int frame;
        double phase;
        double shown;            // grey expected in the target
        std::vector<int> loaded; // frames loaded by this render
        bool composed = true;    // false: the decoder delivered straight into the target
    };
    const auto g = [](int frame) { return static_cast<double>(grey_of(frame)); };
    const struct {
        const char* name;
        std::vector<step> steps;
    } walks[] = {
        {"forward",
         {{10, 0.25, g(10), {10}}, // the first render counts as a jump from 0: unblended
          {10, 0.5, 0.5 * g(10) + 0.5 * g(11), {11}},
          {10, 0.75, 0.25 * g(10) + 0.75 * g(11), {}},
          {10, 0.75, 0.25 * g(10) + 0.75 * g(11), {}}}}, // step 0 repeats the last mixture
        {"reversal",
         {{10, 0.5, g(10), {10}},
          {10, 0.75, 0.25 * g(10) + 0.75 * g(11), {11}},
          {10, 0.0, g(11), {11}}, // reversed: both forgotten, frame 11 loaded again and shown alone
          {9, 0.6, g(10), {10}},
          {9, 0.4, 0.6 * g(9) + 0.4 * g(10), {9}}}},
        {"jump",
         {{10, 0.5, g(10), {10}}, {14, 0.5, g(14), {14}}}}, // more than a frame per render: the new frame unblended
        {"once end",
         {{28, 0.5, g(28), {28}},
          {29, 0.25, g(29), {29}}, // 29 and 30 show the same picture: delivered straight
          {29, 0.5, g(29), {29}, false}}},
    };
    for (int pixel_format : {9, 12}) { // without and with alpha: the two blend setups
        for (const auto& walk : walks) {
            SCOPED_TRACE(std::string(walk.name) + (pixel_format == 12 ? " (alpha)" : ""));
            const std::string path = install_grey_clip(pixel_format);
            media::player p;
            ASSERT_TRUE(p.open(path, false, false));
            gl::texture_rectangle target;
            for (const step& s : walk.steps) {
                SCOPED_TRACE(s.frame + s.phase);
                decoder->loads.clear();
                ASSERT_TRUE(p.render_frame(target, s.frame, s.phase));
                EXPECT_EQ(decoder->loads, s.loaded);
                EXPECT_NEAR(texture_grey(target), s.shown, 1.01);
                if (s.composed) {
                    EXPECT_EQ(target.get_internal_format(), pixel_format == 12 ? GL_RGBA : GL_RGB8);
                }
            }
        }
    }
}

TEST_F(media_player_test, without_blending_every_render_goes_to_the_decoder)
{
    const std::string path = install_grey_clip(9);
    media::player p;
    ASSERT_TRUE(p.open(path, false, false));
    gl::texture_rectangle target;
    p.set_frame_blending(false);
    for (double position : {10.25, 10.5, 10.75}) {
        decoder->loads.clear();
        ASSERT_TRUE(p.render_frame(target, static_cast<int>(position), position - 10));
        EXPECT_EQ(decoder->loads, std::vector<int>{10});
        EXPECT_EQ(texture_grey(target), grey_of(10));
        EXPECT_EQ(p.newest_frame(), -1);
        EXPECT_EQ(p.previous_frame(), -1);
    }

    // Turning blending on forgets the frames; setting the same value again keeps them.
    p.set_frame_blending(true);
    ASSERT_TRUE(p.render_frame(target, 10, 0.5));
    ASSERT_TRUE(p.render_frame(target, 10, 0.75));
    EXPECT_EQ(p.newest_frame(), 11);
    p.set_frame_blending(true);
    decoder->loads.clear();
    ASSERT_TRUE(p.render_frame(target, 10, 0.8));
    EXPECT_TRUE(decoder->loads.empty());
    p.set_frame_blending(false);
    p.set_frame_blending(true);
    ASSERT_TRUE(p.render_frame(target, 10, 0.9));
    EXPECT_EQ(p.newest_frame(), 10) << "the toggle forgot both frames: the render counts as a jump";

    // The current frame comes from the decoder's clock.
    decoder->frame = 12;
    decoder->phase = 0.0;
    decoder->loads.clear();
    ASSERT_TRUE(p.render_current_frame(target));
    EXPECT_EQ(texture_grey(target), grey_of(12));

    p.close();
    EXPECT_FALSE(p.render_current_frame(target));
    EXPECT_FALSE(p.get_frame_texture(target, 3, false));
}

TEST_F(media_player_test, a_disabled_player_renders_nothing)
{
    const std::string path = install_grey_clip(9);
    media::player p(false);
    ASSERT_TRUE(p.open(path, false, false));
    gl::texture_rectangle target;
    EXPECT_FALSE(p.render_frame(target, 3, 0.0));
    EXPECT_FALSE(p.get_frame_texture(target, 3, true));
    EXPECT_TRUE(decoder->loads.empty());
}

TEST_F(media_player_test, a_show_layer_plays_a_clip_through_the_media_player)
{
    media::fx::transform_fx::register_fx();
    timing::set_frame_rate(25000);
    const std::string path = install_grey_clip(9);

    std::unique_ptr<player> made = make_player();
    auto* adapter = dynamic_cast<media_player_adapter*>(made.get());
    ASSERT_NE(adapter, nullptr) << "layers get the media player by default";
    ASSERT_TRUE(made->open(path, false, true));
    EXPECT_FALSE(adapter->playing_still());
    EXPECT_EQ(made->get_decoder_type(), 0);
    EXPECT_EQ(made->get_decoded_region(), (decoded_region{frame_size, frame_size, frame_size, frame_size, 0, 0}));

    layer owner("clip", nullptr);
    const std::shared_ptr<layer_container> clip = add_current_clip(owner, clip_type_media);
    owner.time = timing::time(7 * 40000.0); // show frame 7 of the clip
    owner.time_invalid = false;
    owner.players[0] = std::move(made);

    owner.render(8, 8, 1.0, nullptr, nullptr, -1, math::quad());
    ASSERT_TRUE(owner.picture_present);
    ASSERT_FALSE(decoder->loads.empty());
    const int shown = decoder->loads.back();
    test::gl_test_target target(8, 8);
    pixel_projection(8, 8);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    owner.compose(8, 8, false, nullptr, nullptr, 1.0);
    const test::rgba8 pixel = target.pixel(4, 4);
    EXPECT_EQ(pixel.r, grey_of(shown));
    EXPECT_EQ(pixel.a, 255);
}

TEST_F(media_player_test, stills_play_without_an_image_decoder_and_other_files_need_theirs)
{
    VESK_REQUIRE_TOOL(test::missing_program("convert", "imagemagick"));
    const std::string png = folder.file("red.png");
    ASSERT_EQ(test::run_command("convert -size 2x2 xc:red " + png), 0);
    const std::string movie = folder.file("clip.mov");
    test::write_file(movie, "not decoded here");

    media_player_adapter adapter;
    ASSERT_TRUE(adapter.open(png, false, true));
    EXPECT_TRUE(adapter.playing_still());
    EXPECT_TRUE(adapter.has_picture());
    gl::texture_rectangle target;
    ASSERT_TRUE(adapter.render_current_frame(target));
    EXPECT_EQ(texture_grey(target), 255);

    EXPECT_FALSE(adapter.open(movie, false, true)) << "no movie decoder is installed";
    EXPECT_FALSE(adapter.is_open());
    EXPECT_FALSE(adapter.playing_still());
}

TEST_F(media_player_test, a_show_layer_shows_real_movies_and_pictures_through_the_installed_decoders)
{
    VESK_REQUIRE_TOOL(test::missing_program("ffmpeg", "ffmpeg"));
    VESK_REQUIRE_TOOL(test::missing_program("convert", "imagemagick"));
    media::fx::transform_fx::register_fx();
    timing::set_frame_rate(25000);
    install_media_decoders();

    const struct {
        const char* name;
        std::string command; // makes the file at {}
        test::rgba8 colour;
        int tolerance;
    } cases[] = {
        {"animation.mov",
         "ffmpeg -v error -f lavfi -i color=c=red:s=16x16:r=25 -frames:v 3 -c:v qtrle {}",
         {255, 0, 0, 255},
         3}, // ffmpeg's colour source passes through YUV: 253 red
        {"h264.mp4",
         "ffmpeg -v error -f lavfi -i color=c=blue:s=16x16:r=25 -frames:v 3 -c:v libx264 -pix_fmt yuv420p {}",
         {0, 0, 255, 255},
         12},
        {"still.png", "convert -size 4x4 xc:lime {}", {0, 255, 0, 255}, 0},
        {"still.tga", "convert -size 4x4 xc:yellow {}", {255, 255, 0, 255}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file(c.name);
        std::string command = c.command;
        command.replace(command.find("{}"), 2, path);
        ASSERT_EQ(test::run_command(command), 0) << command;

        std::unique_ptr<player> made = make_player();
        ASSERT_TRUE(made->open(path, false, true));
        EXPECT_FALSE(static_cast<media_player_adapter&>(*made).playing_still()) << "a decoder opened it";
        EXPECT_TRUE(made->has_picture());

        layer owner("clip", nullptr);
        add_current_clip(owner, clip_type_media);
        owner.time_invalid = false;
        owner.players[0] = std::move(made);
        owner.render(8, 8, 1.0, nullptr, nullptr, -1, math::quad());
        ASSERT_TRUE(owner.picture_present);
        test::gl_test_target target(8, 8);
        pixel_projection(8, 8);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        owner.compose(8, 8, false, nullptr, nullptr, 1.0);
        const test::rgba8 pixel = target.pixel(4, 4);
        EXPECT_NEAR(pixel.r, c.colour.r, c.tolerance) << pixel;
        EXPECT_NEAR(pixel.g, c.colour.g, c.tolerance) << pixel;
        EXPECT_NEAR(pixel.b, c.colour.b, c.tolerance) << pixel;
        EXPECT_EQ(pixel.a, 255);
    }

    // An audio file opens with sound and no picture.
    const std::string song = folder.file("tone.wav");
    ASSERT_EQ(test::run_command("ffmpeg -v error -f lavfi -i sine=frequency=440:duration=0.2 " + song), 0);
    std::unique_ptr<player> audio = make_player();
    ASSERT_TRUE(audio->open(song, false, true));
    EXPECT_TRUE(audio->has_audio());
    EXPECT_FALSE(audio->has_picture());
    audio->close();
    set_player_factory({});
}

TEST_F(media_player_test, a_recorded_vci_clip_blends_its_frames_around_the_play_position)
{
    install_media_decoders();
    // 32 x 32 BGRA frames (whole sectors), frame n a uniform grey.
    constexpr int32_t side = 32;
    constexpr int frames = 8;
    const std::string path = folder.file("grey.vci");
    {
        video::uncompressed_vci_encoder encoder;
        ASSERT_TRUE(encoder.open(path, static_cast<int32_t>(media::pixel_format::bgra)));
        encoder.frame_rate_ = 25;
        encoder.expected_frame_count_ = frames;
        for (int n = 0; n < frames; ++n) {
            std::vector<uint8_t> picture(side * side * 4, static_cast<uint8_t>(grey_of(n)));
            for (size_t i = 3; i < picture.size(); i += 4)
                picture[i] = 255;
            ASSERT_TRUE(encoder.write_frame(side, side, picture.data(), 0, false));
        }
        encoder.stop();
        encoder.close();
    }

    std::unique_ptr<player> made = make_player();
    auto& adapter = static_cast<media_player_adapter&>(*made);
    ASSERT_TRUE(made->open(path, false, true));
    EXPECT_EQ(made->get_decoder_type(), 0);
    media::player& p = adapter.media_player();
    ASSERT_EQ(p.get_frame_count(), frames);

    const struct {
        int frame;
        double phase;
        double shown;
    } steps[] = {
        {3, 0.25, double(grey_of(3))}, // a jump from 0: unblended
        {3, 0.5, 0.5 * grey_of(3) + 0.5 * grey_of(4)},
        {3, 0.75, 0.25 * grey_of(3) + 0.75 * grey_of(4)},
        {4, 0.25, 0.75 * grey_of(4) + 0.25 * grey_of(5)},
    };
    gl::texture_rectangle target;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.frame + s.phase);
        ASSERT_TRUE(made->render_frame(target, s.frame + s.phase, s.phase));
        EXPECT_NEAR(texture_grey(target), s.shown, 1.01);
    }
    made->close();
    set_player_factory({});
}

} // namespace
} // namespace vesk::show
