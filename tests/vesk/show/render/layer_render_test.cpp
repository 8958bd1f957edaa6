#include "tests/vesk/show/render/compose_test_support.h"

#include "vesk/media/fx/transform_fx.h"
#include "vesk/show/player.h"
#include "vesk/show/still_picture_player.h"
#include "vesk/timing/clock/clocks.h"
#include "vesk/timing/frame_rate.h"

#include <cmath>
#include <functional>
#include <map>

namespace vesk::show {
namespace {

using namespace compose_test;

// A player with an open file that records what the layer asks of it and hands out a fixed picture.
class recording_player : public player {
public:
    bool is_open() const override { return open; }
    void close() override { open = false; }
    double get_media_frame_rate() const override { return media_fps; }
    double get_volume() const override { return volume; }
    void set_volume(double value) override
    {
        volume = value;
        volumes.push_back(value);
    }
    bool has_audio() const override { return true; }
    bool has_picture() const override { return true; }
    void set_frame_blending(bool on) override { blending = on; }
    void set_decode_region(double x0, double y0, double x1, double y1) override { region = {x0, y0, x1, y1}; }
    void set_audio_sync_tolerance(double seconds) override { sync_tolerance = seconds; }
    bool render_frame(gl::texture_rectangle& target, double frame, double phase) override
    {
        frames.emplace_back(frame, phase);
        return give(target);
    }
    bool get_frame_texture(gl::texture_rectangle& target, int64_t frame) override
    {
        whole_frames.push_back(frame);
        return give(target);
    }
    bool render_current_frame(gl::texture_rectangle& target) override { return give(target); }

    bool open = true;
    double media_fps = 25.0;
    double volume = 1.0;
    bool blending = false;
    double sync_tolerance = -1.0;
    std::array<double, 4> region{-1, -1, -1, -1};
    std::vector<double> volumes;
    std::vector<std::pair<double, double>> frames;
    std::vector<int64_t> whole_frames;
    gl::texture_rectangle picture;

private:
    bool give(gl::texture_rectangle& target)
    {
        if (!picture.is_valid())
            return false;
        target = picture;
        return true;
    }
};

std::vector<uint8_t> solid(int w, int h, std::array<uint8_t, 4> rgba)
{
    std::vector<uint8_t> pixels;
    for (int i = 0; i < w * h; ++i)
        pixels.insert(pixels.end(), rgba.begin(), rgba.end());
    return pixels;
}

// RGBA floats of a rectangle texture, bottom row first.
std::vector<float> texture_pixels(const gl::texture_rectangle& texture)
{
    std::vector<float> values(static_cast<size_t>(texture.width()) * static_cast<size_t>(texture.height()) * 4);
    glBindTexture(GL_TEXTURE_RECTANGLE, texture.get_id());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, GL_FLOAT, values.data());
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    return values;
}

class layer_render_test : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (IsSkipped())
            return;
        if (test::gl_core_profile())
            GTEST_SKIP() << "the layer programs run after the fixed-function vertex stage: compatibility only";
        media::fx::transform_fx::register_fx();
        timing::set_frame_rate(25000);
        glDisable(GL_DEPTH_TEST);
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            glBindProgramPipeline(0);
            glDisable(GL_BLEND);
            EXPECT_EQ(test::take_gl_errors(), "");
        }
        test::gl_test::TearDown();
    }
    // A media clip (id 7) at clip time `frames` show frames, its player a recording one.
    recording_player& media_layer(layer& owner, double frames, double speed)
    {
        const std::shared_ptr<layer_container> clip = add_current_clip(owner, clip_type_media);
        clip->speed = speed;
        clip->volume = 0.8;
        owner.time = timing::time(frames * 40000.0);
        owner.time_invalid = false;
        auto made = std::make_unique<recording_player>();
        recording_player& recorded = *made;
        owner.players[0] = std::move(made);
        return recorded;
    }
};

TEST_F(layer_render_test, a_media_clip_asks_its_player_for_the_frame_and_phase_at_the_clip_time)
{
    struct row {
        double clip_frames;
        double speed;
        double media_fps;
        double frame;
        double phase;
    };
    for (const row& r : {row{1.5, 1.0, 25.0, 1.5, 0.5}, row{1.5, 2.0, 25.0, 3.0, 0.0}, row{0.0, -1.0, 25.0, -1.0, 0.0},
                         row{10.0, 1.0, 50.0, 20.0, 0.0}, row{2.25, 1.0, 25.0, 2.25, 0.25}}) {
        layer owner("media", nullptr);
        recording_player& p = media_layer(owner, r.clip_frames, r.speed);
        p.media_fps = r.media_fps;
        owner.render(64, 32, 1.0, nullptr, nullptr, -1, math::quad());
        ASSERT_EQ(p.frames.size(), 1u) << r.clip_frames;
        EXPECT_NEAR(p.frames[0].first, r.frame, 1e-9) << r.clip_frames << " x " << r.speed;
        EXPECT_NEAR(p.frames[0].second, r.phase, 1e-9) << r.clip_frames << " x " << r.speed;
        EXPECT_NEAR(owner.get_media_frame(), r.frame, 1e-9);
    }
}

TEST_F(layer_render_test, volumes_follow_the_clip_the_fade_and_the_cross_mix_from_their_base_volumes)
{
    layer owner("media", nullptr);
    recording_player& current = media_layer(owner, 0.0, 1.0);
    const std::shared_ptr<layer_container> clip = owner.current_container();

    // Volume x player volume x fade level, the fade taken as 0.01 at or below 0.01.
    owner.player_volume = 0.5;
    clip->state.fade_level = 0.0;
    owner.render(64, 32, 1.0, nullptr, nullptr, -1, math::quad());
    EXPECT_DOUBLE_EQ(current.volume, 0.8 * 0.5 * 0.01);
    owner.player_volume = 1.0;
    clip->state.fade_level = 1.0;

    // Half way through a long mix: both players at half their volume, in every frame of the mix.
    auto made = std::make_unique<recording_player>();
    recording_player& outgoing = *made;
    outgoing.volume = 0.6;
    owner.players[1] = std::move(made);
    clip->state.cmix = 2000.0;
    owner.cross_mix_start_ms = static_cast<int64_t>(timing::get_milliseconds64()) - 1000000;
    for (int frame = 0; frame < 4; ++frame) {
        owner.render(64, 32, 1.0, nullptr, nullptr, -1, math::quad());
        EXPECT_TRUE(owner.cross_mixing);
        EXPECT_NEAR(current.volume, 0.8 * 0.5, 0.01) << "frame " << frame;
        EXPECT_NEAR(outgoing.volume, 0.6 * 0.5, 0.01) << "frame " << frame;
    }

    // The mix over: the outgoing player closes, the current one plays at its clip's volume.
    owner.cross_mix_start_ms -= 2000000;
    owner.render(64, 32, 1.0, nullptr, nullptr, -1, math::quad());
    EXPECT_FALSE(owner.cross_mixing);
    EXPECT_FALSE(outgoing.open);
    EXPECT_DOUBLE_EQ(current.volume, 0.8);
}

TEST_F(layer_render_test, a_cross_mix_holds_both_clips_placed_at_the_mix_weight)
{
    layer owner("media", nullptr);
    recording_player& current = media_layer(owner, 0.0, 1.0);
    current.picture = upload(8, 8, solid(8, 8, {255, 0, 0, 255}));
    auto made = std::make_unique<recording_player>();
    made->picture = upload(8, 8, solid(8, 8, {0, 0, 255, 255}));
    owner.players[1] = std::move(made);
    const std::shared_ptr<layer_container> clip = owner.current_container();
    clip->state.cmix = 400.0;
    // The outgoing clip shows its picture in the left half only.
    auto previous = std::make_shared<layer_container>(*clip);
    previous->crop_right = 0.5;
    owner.outgoing_container = previous;
    owner.cross_mix_start_ms = static_cast<int64_t>(timing::get_milliseconds64()) - 100000; // a quarter

    owner.render(64, 32, 1.0, nullptr, nullptr, -1, math::quad());
    ASSERT_TRUE(owner.picture_present);
    ASSERT_TRUE(owner.premixed);
    ASSERT_EQ(current.whole_frames.size(), 1u);
    const std::vector<float> mixed = texture_pixels(owner.layer_texture());
    ASSERT_EQ(mixed.size(), 8u * 8u * 4u);
    // Left: 1/4 red over 3/4 blue; right: 1/4 red over nothing.
    const float* left = &mixed[(3 * 8 + 1) * 4];
    const float* right = &mixed[(3 * 8 + 6) * 4];
    EXPECT_NEAR(left[0], 0.25, 0.01);
    EXPECT_NEAR(left[2], 0.75, 0.01);
    EXPECT_NEAR(right[0], 0.25, 0.01);
    EXPECT_NEAR(right[2], 0.0, 0.01);
    // The downscale setting of both clips is theirs again.
    EXPECT_TRUE(clip->downscale_hq);
    EXPECT_TRUE(previous->downscale_hq);

    // The premixed picture composes as it is.
    test::gl_test_target target(8, 8);
    pixel_projection(8, 8);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_BLEND);
    owner.compose(8, 8, false, nullptr, nullptr, 1.0);
    const test::rgba8 shown = target.pixel(1, 3);
    EXPECT_NEAR(shown.r, 64, 2);
    EXPECT_NEAR(shown.b, 191, 2);
}

TEST_F(layer_render_test, clips_without_a_picture_source_draw_nothing)
{
    const gl::texture_rectangle source = upload(4, 4, solid(4, 4, {10, 20, 30, 255}));
    struct row {
        int32_t type;
        double size_x;
        bool give_source;
        bool present;
    };
    for (const row& r :
         {row{clip_type_proxy, 1.0, true, true}, row{clip_type_proxy, 0.0, true, false},
          row{clip_type_proxy, 1.0, false, false}, row{2, 1.0, false, true},
          row{clip_type_composition, 1.0, false, true}, row{clip_type_media, 1.0, true, false},
          row{clip_type_fx_stack, 1.0, true, false}, row{clip_type_fx_stack, 1.0, false, false},
          row{clip_type_input_device, 1.0, true, false}, row{clip_type_virtual_projector, 1.0, true, false},
          row{clip_type_particle_system, 1.0, true, false}, row{clip_type_fx_graph, 1.0, true, false},
          row{clip_type_cue, 1.0, true, false}, row{clip_type_shadow_session, 1.0, true, false}}) {
        layer owner("kinds", nullptr);
        const std::shared_ptr<layer_container> clip = add_current_clip(owner, r.type);
        clip->size_x = r.size_x;
        owner.render(64, 32, 1.0, r.give_source ? &source : nullptr, nullptr, 0, math::quad());
        EXPECT_EQ(owner.picture_present, r.present) << "type " << r.type << " size " << r.size_x;
        EXPECT_TRUE(owner.rendered);
        if (r.type == clip_type_proxy && r.present) {
            EXPECT_EQ(owner.layer_texture().get_id(), source.get_id()) << "a proxy takes its source without a copy";
        }
    }
}

TEST_F(layer_render_test, rt_splitting_hands_the_player_the_part_of_its_media_on_the_canvas)
{
    struct row {
        double position_x;
        double size_x;
        double canvas_right;
        std::array<double, 4> region;
    };
    for (const row& r : {row{0.5, 1.0, 0.5, {0, 0, 0.5, 1}}, row{0.75, 0.5, 1.0, {0, 0, 1, 1}},
                         row{0.75, 0.5, 0.75, {0, 0, 0.5, 1}}, row{0.5, 2.0, 1.0, {0.25, 0, 0.75, 1}}}) {
        layer owner("split", nullptr);
        recording_player& p = media_layer(owner, 0.0, 1.0);
        const std::shared_ptr<layer_container> clip = owner.current_container();
        clip->rt_splitting = true;
        clip->position_x = r.position_x;
        clip->size_x = r.size_x;
        math::quad canvas;
        canvas.set_vertex(2, {r.canvas_right, 1.0});
        canvas.set_vertex(3, {r.canvas_right, 0.0});
        owner.render(64, 32, 1.0, nullptr, nullptr, -1, canvas);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(p.region[i], r.region[i], 1e-9)
                << "position " << r.position_x << " size " << r.size_x << " i " << i;
    }
}

TEST_F(layer_render_test, a_composer_draws_its_sources_in_order_with_their_modes_and_opacities)
{
    const gl::texture_rectangle red = upload(4, 4, solid(4, 4, {255, 0, 0, 255}));
    const gl::texture_rectangle green = upload(4, 4, solid(4, 4, {0, 255, 0, 255}));
    layer a("a", nullptr);
    layer b("b", nullptr);
    layer composed("composer", nullptr);
    a.id = 1;
    b.id = 2;
    const std::shared_ptr<layer_container> clip_a = add_current_clip(a, clip_type_proxy);
    const std::shared_ptr<layer_container> clip_b = add_current_clip(b, clip_type_proxy);
    a.render(16, 8, 1.0, &red, nullptr, -1, math::quad());
    b.render(16, 8, 1.0, &green, nullptr, -1, math::quad());
    const std::shared_ptr<layer_container> clip = add_current_clip(composed, clip_type_composer);
    clip->composer.sources = {{2, 1, 1.0}, {1, 2, 0.5}, {9, 1, 1.0}}; // b Mix, then a Add at half; 9 is no layer
    clip->composer.layer_references = {&a, &b};
    clip->composer.use_source_alpha = false;
    clip_a->blend_mode = 8;
    clip_a->opacity = 0.9;

    composed.render(16, 8, 1.0, nullptr, nullptr, -1, math::quad());
    ASSERT_TRUE(composed.picture_present);
    ASSERT_EQ(composed.layer_texture().width(), 16);
    std::vector<float> pixels = texture_pixels(composed.layer_texture());
    EXPECT_NEAR(pixels[0], 0.5, 0.01);
    EXPECT_NEAR(pixels[1], 1.0, 0.01);
    EXPECT_NEAR(pixels[2], 0.0, 0.01);
    EXPECT_EQ(clip_a->blend_mode, 8) << "the source's mode stands in for this draw only";
    EXPECT_DOUBLE_EQ(clip_a->opacity, 0.9);

    // With the sources' own modes: a multiplies (red x green = black) over b.
    clip->composer.use_source_alpha = true;
    clip->composer.use_custom_resolution = true;
    clip->composer.width = 8;
    composed.render(16, 8, 1.0, nullptr, nullptr, -1, math::quad());
    ASSERT_EQ(composed.layer_texture().width(), 8);
    pixels = texture_pixels(composed.layer_texture());
    EXPECT_NEAR(pixels[0], 0.0, 0.01);
    EXPECT_NEAR(pixels[1], 0.0, 0.01);
    EXPECT_NEAR(pixels[3], 1.0, 0.01);
}

TEST_F(layer_render_test, a_still_picture_plays_through_a_media_clip_placed_on_its_screen)
{
    VESK_REQUIRE_TOOL(test::missing_program("convert", "imagemagick"));
    test::temp_dir folder;
    const std::string path = folder.file("halves.png");
    ASSERT_EQ(test::run_command("convert -size 2x2 xc:red -size 2x2 xc:blue +append " + path), 0);
    layer owner("still", nullptr);
    const std::shared_ptr<layer_container> clip = add_current_clip(owner, clip_type_media);
    clip->position_x = 0.25;
    clip->size_x = 0.5;
    owner.time_invalid = false;
    auto still = std::make_unique<still_picture_player>();
    ASSERT_TRUE(still->open(path, false, true));
    owner.players[0] = std::move(still);

    owner.render(16, 8, 1.0, nullptr, nullptr, -1, math::quad());
    ASSERT_TRUE(owner.picture_present);
    test::gl_test_target target(16, 8);
    pixel_projection(16, 8);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    owner.compose(16, 8, false, nullptr, nullptr, 1.0);
    glDisable(GL_BLEND);
    EXPECT_EQ(target.pixel(1, 4), (test::rgba8{255, 0, 0, 255}));
    EXPECT_EQ(target.pixel(6, 4), (test::rgba8{0, 0, 255, 255}));
    EXPECT_EQ(target.pixel(11, 4), (test::rgba8{0, 0, 0, 0}));
}

TEST_F(layer_render_test, a_custom_mode_drawn_at_unit_size_blends_against_the_whole_viewport)
{
    const gl::texture_rectangle white = upload(4, 4, solid(4, 4, {255, 255, 255, 255}));
    layer owner("unit", nullptr);
    const std::shared_ptr<layer_container> clip = add_current_clip(owner, clip_type_proxy);
    owner.render(8, 8, 1.0, &white, nullptr, -1, math::quad());
    clip->blend_mode = 20; // Difference: |background - white|
    test::gl_test_target target(8, 8);
    glBindProgramPipeline(0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Background: dark grey on the left, light grey on the right.
    glClearColor(0.25f, 0.25f, 0.25f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(4, 0, 4, 8);
    glClearColor(0.75f, 0.75f, 0.75f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    owner.compose(1, 1, false, nullptr, nullptr, 1.0);
    glDisable(GL_BLEND);
    EXPECT_NEAR(target.pixel(1, 4).r, 191, 2);
    EXPECT_NEAR(target.pixel(6, 4).r, 64, 2);
}

// What the compose hands the transform effect: placement, wrap, crop, opacity, colour correction, mask, the
// base clip's override, and the Cue clip that never draws. Probes on an RGBA8 target over a 1.5-wide canvas.
TEST_F(layer_render_test, compose_places_wraps_crops_corrects_and_masks_the_clip)
{
    constexpr int width = 20;
    constexpr int height = 10;
    constexpr int canvas_width = 30;
    const gl::texture_rectangle white = upload(4, 4, solid(4, 4, {255, 255, 255, 255}));
    std::vector<uint8_t> half_alpha = solid(4, 4, {0, 0, 0, 255});
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 2; ++x)
            half_alpha[(y * 4 + x) * 4 + 3] = 0; // the mask's left half is clear
    const gl::texture_rectangle mask = upload(4, 4, half_alpha);

    struct row {
        const char* name;
        std::function<void(layer&, layer_container&)> edit;
        bool wrap;
        bool use_mask;
        // (x, expected red) along the middle row
        std::vector<std::pair<int, int>> probes;
    };
    const std::vector<row> rows = {
        {"placed",
         [](layer&, layer_container& c) { c.position_x = 0.3, c.size_x = 0.2; },
         false,
         false,
         {{5, 255}, {2, 0}, {9, 0}, {25, 0}}},
        {"wrapped",
         [](layer&, layer_container& c) { c.position_x = 0.3, c.size_x = 0.2; },
         true,
         false,
         {{5, 255}, {25, 255}, {21, 0}}},
        {"cropped in place",
         [](layer&, layer_container& c) {
             c.crop_left = 0.25;
             c.crop_right = 0.75;
         },
         false,
         false,
         {{2, 0}, {8, 255}, {12, 255}, {17, 0}}},
        {"opacity times layer alpha",
         [](layer& l, layer_container& c) {
             l.alpha = 0.5;
             c.opacity = 0.5;
         },
         false,
         false,
         {{10, 64}}},
        {"colour corrected",
         [](layer&, layer_container& c) { c.state.color_correction->gain_r = 0.5; },
         false,
         false,
         {{10, 128}}},
        {"curves of the record",
         [](layer&, layer_container& c) {
             c.state.color_correction->curves.curves[0] = {{0.0, 0.5}, {1.0, 0.5}};
             c.state.color_correction->curves.update();
         },
         false,
         false,
         {{10, 128}}},
        {"alpha from the mask", [](layer&, layer_container&) {}, false, true, {{3, 0}, {16, 255}}},
        {"cue never draws",
         [](layer&, layer_container& c) { c.set_clip_type(clip_type_cue); },
         false,
         false,
         {{10, 0}}},
    };
    test::gl_test_target target(canvas_width, height);
    for (const row& r : rows) {
        layer owner("placed", nullptr);
        const std::shared_ptr<layer_container> clip = add_current_clip(owner, clip_type_proxy);
        owner.render(width, height, 1.0, &white, nullptr, -1, math::quad());
        r.edit(owner, *clip);
        target.bind();
        pixel_projection(canvas_width, height);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_BLEND);
        owner.compose(width, height, r.wrap, nullptr, r.use_mask ? &mask : nullptr, 1.0);
        glDisable(GL_BLEND);
        for (auto [x, red] : r.probes)
            EXPECT_NEAR(target.pixel(x, height / 2).r, red, 2) << r.name << " at x " << x;
    }

    // The base clip draws only the override it is given.
    layer base("base", nullptr);
    add_current_clip(base, clip_type_base);
    base.picture_present = true;
    target.bind();
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    base.compose(width, height, false, nullptr, nullptr, 1.0);
    EXPECT_FALSE(base.picture_present);
    base.compose(width, height, false, &white, nullptr, 1.0);
    EXPECT_TRUE(base.picture_present);
    glDisable(GL_BLEND);
    EXPECT_EQ(target.pixel(10, 5).r, 255);
}

} // namespace
} // namespace vesk::show
