// The sequence render on real GL: screen sizes on a Controller and under a canvas quad, the empty screen, the
// cross fade a time jump starts (mixed pixels and player volumes through the whole sequence render), the cross
// mix of two pictures, and the screens that run their own clock.
//
// A screen's picture comes from what lies beneath its layers: the master is linked to a helper screen that is
// switched off and holds a chosen 1 x 1 picture, which an empty screen keeps; the master draws it at its own
// size at the origin, so pixel (0, 0) carries the picture.

#include "tests/support/gl_test_support.h"

#include "vesk/core/config_singleton.h"
#include "vesk/gl/framebuffer.h"
#include "vesk/show/sequence_proxy.h"
#include "vesk/show/show_data.h"
#include "vesk/show/sub_sequence_proxy.h"
#include "vesk/timing/clock/clocks.h"

#include <GL/glew.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vesk::show {
namespace {

constexpr int32_t helper_screen = 40;

// An RGBA8 texture of one colour.
void fill(gl::texture_rectangle& texture, int w, int h, test::rgba8 colour)
{
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = colour.r;
        pixels[i + 1] = colour.g;
        pixels[i + 2] = colour.b;
        pixels[i + 3] = colour.a;
    }
    texture.put_data(w, h, pixels.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
}

// The texture's pixel (x, y), read through a framebuffer.
test::rgba8 pixel_of(gl::texture_rectangle& texture, int x, int y)
{
    gl::framebuffer reader(0, true);
    reader.bind();
    reader.attach(texture, 0);
    const test::rgba8 value = test::read_pixel(x, y);
    reader.unbind();
    return value;
}

timing::time at_frame(int64_t frames)
{
    timing::time t;
    t.set_frames(frames);
    return t;
}

class sequence_render_test : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (IsSkipped())
            return;
        // A stopped clock: a fade's share is what the test sets, however long a frame takes to draw.
        set_cross_fade_clock([] { return int64_t(1000000); });
        sequences().restart_cross_fade = false;
        current().resolutions[-1] = {64, 32};
        current().resolutions[helper_screen] = {16, 16};
        helper = current().create_sub_sequence(helper_screen);
        helper->enabled = false;
        fill(helper->main_texture, 1, 1, {200, 100, 40, 255});
        master().linked_id = helper->id;
    }

    void TearDown() override
    {
        set_cross_fade_clock(nullptr);
        test::gl_test::TearDown();
    }

    sequence_interface& sequences() { return data.sequences; }
    sequence& current() { return *sequences().get_current_sequence(); }
    sub_sequence& master() { return *current().get_master_sub_sequence(); }
    void render_at(int64_t frames, bool low_res = false) { sequences().render(at_frame(frames), low_res, false); }
    // Moves every running cross fade of the snapshot back by that much of its duration.
    void age_cross_fade(double share)
    {
        for (sub_sequence* sub : sequences().cross_fade_snapshot.sub_sequences) {
            auto* outgoing = static_cast<sub_sequence_proxy*>(sub);
            outgoing->cross_fade_start_ms -= int64_t(double(outgoing->cross_fade_duration.milliseconds()) * share);
        }
    }
    bool snapshot_fading()
    {
        for (sub_sequence* sub : sequences().cross_fade_snapshot.sub_sequences)
            if (static_cast<sub_sequence_proxy*>(sub)->cross_fading)
                return true;
        return false;
    }

    show_data data;
    sub_sequence* helper = nullptr;
};

TEST(sequence_render_size, a_controller_caps_the_pixels_and_a_canvas_quad_narrows_the_full_render)
{
    math::quad half_width;
    half_width.set_vertex(2, {0.5, 1.0});
    half_width.set_vertex(3, {0.5, 0.0});
    const math::quad unit;
    struct size_case {
        const char* name;
        int32_t width, height;
        bool low_res;
        const math::quad* canvas;
        int32_t expected_width, expected_height;
    };
    const size_case cases[] = {
        {"1080p on a Controller", 1920, 1080, true, &unit, 744, 418},
        {"2160p on a Controller", 3840, 2160, true, &unit, 744, 418},
        {"below the cap", 640, 480, true, &unit, 640, 480},
        {"4:3 above the cap", 1024, 768, true, &unit, 640, 480},
        {"full size", 1920, 1080, false, &unit, 1920, 1080},
        {"half-wide canvas", 1920, 1080, false, &half_width, 960, 1080},
        {"half-wide canvas on a Controller", 1920, 1080, true, &half_width, 744, 418},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [w, h] = sub_sequence::render_size(c.width, c.height, c.low_res, *c.canvas);
        EXPECT_EQ(w, c.expected_width);
        EXPECT_EQ(h, c.expected_height);
        if (c.low_res) {
            EXPECT_EQ(w % 8, 0);
            EXPECT_EQ(h % 2, 0);
            EXPECT_LE(double(w) * h, sub_sequence::low_res_pixel_cap);
        }
    }
}

TEST_F(sequence_render_test, a_screen_renders_at_its_canvas_and_an_empty_one_keeps_its_single_pixel)
{
    current().resolutions[-1] = {1920, 1080};
    render_at(0, true);
    EXPECT_EQ(master().main_texture.width(), 744);
    EXPECT_EQ(master().main_texture.height(), 418);
    EXPECT_EQ(pixel_of(master().main_texture, 0, 0), (test::rgba8{200, 100, 40, 255}));
    render_at(0, false);
    EXPECT_EQ(master().main_texture.width(), 1920);

    // Without a picture beneath and with only its base layer the master is one cleared pixel, and stays
    // untouched while that pixel is valid.
    master().linked_id = -1;
    render_at(1);
    ASSERT_EQ(master().main_texture.width(), 1);
    fill(master().main_texture, 1, 1, {1, 2, 3, 255});
    render_at(2);
    EXPECT_EQ(pixel_of(master().main_texture, 0, 0), (test::rgba8{1, 2, 3, 255}));
    // A base layer at alpha 0 empties the full render but not the Controller's.
    master().linked_id = helper->id;
    master().layers.front()->alpha = 0.0;
    render_at(3, false);
    EXPECT_EQ(master().main_texture.width(), 1);
    render_at(4, true);
    EXPECT_EQ(master().main_texture.width(), 744);
}

TEST_F(sequence_render_test, a_jump_of_more_than_120_frames_starts_a_cross_fade_when_one_is_set)
{
    struct jump_case {
        const char* name;
        int64_t from, to;
        double seconds;
        bool enabled;
        bool fades;
    };
    const jump_case cases[] = {
        {"120 frames", 1000, 1120, 2.0, true, false},       {"121 frames", 1000, 1121, 2.0, true, true},
        {"121 frames back", 1121, 1000, 2.0, true, true},   {"no cross-fade time", 1000, 2000, 0.0, true, false},
        {"cross fades off", 1000, 2000, 2.0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sequences().cross_fade_time = c.seconds;
        sequences().cross_fade_enabled = c.enabled;
        render_at(c.from);
        age_cross_fade(2.0); // whatever ran before has ended
        render_at(c.from);
        ASSERT_FALSE(snapshot_fading());
        render_at(c.to);
        EXPECT_EQ(snapshot_fading(), c.fades);
        EXPECT_EQ(sequences().last_frame, c.to);
    }
}

TEST_F(sequence_render_test, half_way_through_a_cross_fade_the_screen_and_the_volumes_are_mixed_half_and_half)
{
    sequences().cross_fade_time = 2.0;
    sequences().cross_fade_enabled = true;
    render_at(100);
    // The outgoing snapshot was taken from a master whose helper picture it does not hold: it shows black.
    render_at(221);
    ASSERT_TRUE(snapshot_fading());
    age_cross_fade(0.5);
    render_at(221);
    // The weight is the share of the fade gone by.
    const double incoming = master().layers.front()->player_volume;
    EXPECT_DOUBLE_EQ(incoming, 0.5);
    const test::rgba8 mixed = pixel_of(master().main_texture, 0, 0);
    EXPECT_NEAR(mixed.r, 200 * incoming, 2);
    EXPECT_NEAR(mixed.g, 100 * incoming, 2);
    EXPECT_NEAR(mixed.b, 40 * incoming, 2);
    sub_sequence* outgoing = sequences().cross_fade_snapshot.get_master_sub_sequence();
    ASSERT_NE(outgoing, nullptr);
    EXPECT_DOUBLE_EQ(outgoing->layers.front()->player_volume, 1.0 - incoming);

    // At its end the screen shows only the incoming picture and the outgoing copy lets go of its clips.
    age_cross_fade(0.6);
    render_at(222);
    EXPECT_FALSE(snapshot_fading());
    EXPECT_EQ(pixel_of(master().main_texture, 0, 0), (test::rgba8{200, 100, 40, 255}));
    EXPECT_EQ(outgoing->layers.front()->current_container_id, -1);
}

TEST_F(sequence_render_test, the_cross_mix_weighs_the_outgoing_picture_against_the_screens_own)
{
    gl::texture_rectangle cross;
    fill(cross, 4, 2, {0, 200, 100, 255});
    struct mix_case {
        double x;
        test::rgba8 expected;
    };
    const mix_case cases[] = {
        {-1.0, {100, 0, 0, 255}}, // nothing done
        {0.0, {0, 200, 100, 255}}, {0.25, {25, 150, 75, 255}}, {0.5, {50, 100, 50, 255}}, {1.0, {100, 0, 0, 255}},
    };
    sub_sequence& screen = master();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        fill(screen.main_texture, 4, 2, {100, 0, 0, 255});
        screen.mix_cross_texture(cross, c.x);
        const test::rgba8 got = pixel_of(screen.main_texture, 3, 1);
        EXPECT_NEAR(got.r, c.expected.r, 1);
        EXPECT_NEAR(got.g, c.expected.g, 1);
        EXPECT_NEAR(got.b, c.expected.b, 1);
        EXPECT_EQ(screen.main_texture.width(), 4);
    }
}

TEST_F(sequence_render_test, an_own_clock_screen_renders_through_its_copies_at_its_own_time_and_fades_alone)
{
    current().resolutions[1] = {32, 16};
    sub_sequence* screen = current().create_sub_sequence(1);
    screen->own_clock = true;
    {
        time_engine_lock lock(screen->clock.mutex());
        screen->clock.set_current_time(at_frame(5000).microseconds());
        screen->clock.set_speed(0.0);
    }
    sequences().cross_fade_time = 2.0;
    sequences().cross_fade_enabled = true;
    render_at(10);
    ASSERT_EQ(current().screen_proxies.count(1), 1u);
    auto& pair = *current().screen_proxies.at(1);
    EXPECT_EQ(pair.first.last_time.total_frames(), 5000);
    ASSERT_EQ(pair.first.sub_sequences.size(), 2u);
    EXPECT_EQ(pair.first.sub_sequences[0]->screen_id, -1);
    EXPECT_EQ(pair.first.sub_sequences[1]->screen_id, 1);
    EXPECT_TRUE(screen->own_clock);
    EXPECT_TRUE(screen->main_texture.is_valid());

    // The own clock jumps: only its own copy cross fades, the show's snapshot does not.
    {
        time_engine_lock lock(screen->clock.mutex());
        screen->clock.set_current_time(at_frame(5200).microseconds());
    }
    render_at(11);
    bool own_fading = false;
    for (sub_sequence* sub : pair.second.sub_sequences)
        own_fading = own_fading || static_cast<sub_sequence_proxy*>(sub)->cross_fading;
    EXPECT_TRUE(own_fading);
    EXPECT_FALSE(snapshot_fading());
    EXPECT_EQ(pair.first.last_time.total_frames(), 5200);

    // Without its own clock the screen renders with the others and its copies go.
    screen->own_clock = false;
    render_at(12);
    EXPECT_EQ(current().screen_proxies.count(1), 0u);
}

} // namespace
} // namespace vesk::show
