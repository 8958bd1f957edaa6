#include "vesk/gl/ui/vglui/color_picker.h"

#include "tests/vesk/gl/ui/vglui/item_host_fixture.h"
#include "vesk/gl/ui/vglui/item_factory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <vector>

namespace vesk::vglui {
namespace {

class color_picker_test : public test::vglui_fixture {
protected:
    // Press and release at one place.
    static void click(color_picker& picker, point at)
    {
        picker.mouse_event(mouse(mouse_state::press, {}, at));
        picker.mouse_event(mouse(mouse_state::release, {}, at));
    }
};

TEST(color_conversions, rgb_to_hsv_and_back)
{
    struct rgb_case {
        double r, g, b, h, s, v;
    };
    const rgb_case cases[] = {
        {1, 0, 0, 0, 1, 1},
        {0, 0, 1, 240.0 / 360, 1, 1},
        {0.5, 0.5, 0.5, -1.0 / 360, 0, 0.5},
        {0, 0, 0, -1.0 / 360, 0, 0},
    };
    for (const rgb_case& c : cases) {
        const hsv out = rgb_to_hsv(c.r, c.g, c.b);
        EXPECT_NEAR(out[0], c.h, 1e-9) << c.r << " " << c.g << " " << c.b;
        EXPECT_NEAR(out[1], c.s, 1e-9);
        EXPECT_NEAR(out[2], c.v, 1e-9);
    }
    struct hsv_case {
        double h, s, v, r, g, b;
    };
    const hsv_case back[] = {
        {0.5, 1, 1, 0, 1, 1},
        {0.77, 0.0005, 0.3, 0.3, 0.3, 0.3},
        {0.998, 1, 1, 1, 0, 1.0 / 60},
        {0.999, 1, 1, 1, 0, 0},
    };
    for (const hsv_case& c : back) {
        const auto rgb = hsv_to_rgb(c.h, c.s, c.v);
        EXPECT_NEAR(rgb[0], c.r, 1e-9) << c.h;
        EXPECT_NEAR(rgb[1], c.g, 1e-9) << c.h;
        EXPECT_NEAR(rgb[2], c.b, 1e-9) << c.h;
    }
}

TEST_F(color_picker_test, starts_white_and_extended_and_the_chevron_switches_the_form)
{
    color_picker picker("picker", 4);
    EXPECT_EQ(picker.type(), 18);
    EXPECT_EQ(picker.size(), (point{140, 320}));
    EXPECT_TRUE(picker.is_extended());
    EXPECT_NEAR(picker.hsv_color()[0], -1.0 / 360, 1e-12);
    EXPECT_EQ(picker.hsv_color()[2], 1.0);
    const point chevron{70, 2 * 60 + 66};
    click(picker, chevron);
    EXPECT_FALSE(picker.is_extended());
    EXPECT_EQ(picker.size(), (point{140, 200}));
    click(picker, chevron);
    EXPECT_EQ(picker.size(), (point{140, 360}));
}

TEST_F(color_picker_test, wheel_bars_and_palette_set_the_colour)
{
    color_picker picker("picker", 4);
    const int32_t rad = 60, h0 = 2 * rad + 70;
    // Bottom of the wheel: red at full saturation.
    picker.mouse_event(mouse(mouse_state::press, {}, {rad + 10, 2 * rad + 40}));
    EXPECT_NEAR(picker.hsv_color()[0], 0.0, 1e-9);
    EXPECT_NEAR(picker.hsv_color()[1], 1.0, 1e-9);
    EXPECT_EQ(picker.color(), (rgba{1, 0, 0, 1}));
    // Left: a quarter turn; the centre: no saturation.
    picker.mouse_event(mouse(mouse_state::drag, {}, {10, rad + 40}));
    EXPECT_NEAR(picker.hsv_color()[0], 0.25, 1e-9);
    picker.mouse_event(mouse(mouse_state::drag, {}, {rad + 10, rad + 40}));
    EXPECT_NEAR(picker.hsv_color()[1], 0.0, 1e-9);
    picker.mouse_event(mouse(mouse_state::release, {}, {rad + 10, rad + 40}));

    // The red bar: x = 35 is half way; a drag far left clamps to 0.
    picker.mouse_event(mouse(mouse_state::press, {}, {35, h0 + 5}));
    EXPECT_DOUBLE_EQ(picker.color()[0], 0.5);
    picker.mouse_event(mouse(mouse_state::drag, {}, {0, 0}));
    EXPECT_DOUBLE_EQ(picker.color()[0], 0.0);
    picker.mouse_event(mouse(mouse_state::release, {}, {0, 0}));

    // Palette swatch 3 (cyan) with press and release on it; release elsewhere changes nothing.
    const int32_t a = (140 - 70) / 6;
    const point swatch3{10 + 3 * (a + 10) + a / 2, h0 + 60 + 3 * a + a / 2};
    const point swatch4{10 + 4 * (a + 10) + a / 2, swatch3.y};
    picker.set_color({0.3, 0.3, 0.3, 1});
    picker.mouse_event(mouse(mouse_state::press, {}, swatch3));
    picker.mouse_event(mouse(mouse_state::release, {}, swatch4));
    EXPECT_EQ(picker.color(), (rgba{0.3, 0.3, 0.3, 1}));
    click(picker, swatch3);
    EXPECT_EQ(picker.color(), (rgba{0, 1, 1, 1}));
}

TEST_F(color_picker_test, reports_only_changes_and_clamps_every_component)
{
    color_picker picker("picker", 4);
    picker.set_target(77, "fill");
    picker.set_color({2.0, -1.0, 0.25, 3.0});
    EXPECT_EQ(picker.color(), (rgba{1.0, 0.0, 0.25, 1.0}));
    picker.set_color({0.5, 0.5, 0.5, -0.5});
    EXPECT_EQ(picker.color()[3], 0.0);
    EXPECT_TRUE(host_.deliver().empty());

    const int32_t h0 = 2 * 60 + 70;
    // A press on empty space and a release change nothing: no event.
    picker.mouse_event(mouse(mouse_state::press, {}, {139, 315}));
    picker.mouse_event(mouse(mouse_state::release, {}, {139, 315}));
    EXPECT_TRUE(host_.deliver().empty());

    picker.mouse_event(mouse(mouse_state::press, {}, {35, h0 + 5})); // red stays 0.5
    EXPECT_TRUE(host_.deliver().empty());
    picker.mouse_event(mouse(mouse_state::drag, {}, {60, h0 + 5})); // red 1
    picker.mouse_event(mouse(mouse_state::drag, {}, {70, h0 + 5})); // still 1: nothing
    picker.mouse_event(mouse(mouse_state::release, {}, {70, h0 + 5}));
    const std::vector<event> events = host_.deliver();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, type_color_picker);
    EXPECT_EQ(events[0].event_type, event_value_changed);
    EXPECT_EQ(events[0].id, 77);
    EXPECT_EQ(events[0].string_id, "fill");
    EXPECT_DOUBLE_EQ(events[0].a_data, 1.0);
    EXPECT_DOUBLE_EQ(events[0].b_data, 0.5);
    EXPECT_DOUBLE_EQ(events[0].c_data, 0.5);
}

TEST_F(color_picker_test, text_form_keeps_multi_line_ids_but_not_the_form)
{
    color_picker picker("picker", 4);
    picker.set_target(12, "first\nsecond");
    picker.set_linked_button(13, "");
    std::ostringstream out;
    picker.save(out);
    EXPECT_NE(out.str().find("<is_extended> 1 </is_extended>"), std::string::npos);

    color_picker copy("other", 5);
    click(copy, {70, 186});
    ASSERT_FALSE(copy.is_extended());
    std::istringstream in(out.str());
    copy.load(in);
    EXPECT_FALSE(in.fail());
    EXPECT_EQ(copy.target_id(), 12);
    EXPECT_EQ(copy.target_string_id(), "first\nsecond");
    EXPECT_EQ(copy.linked_button_id(), 13);
    EXPECT_EQ(copy.linked_button_string_id(), "");
    EXPECT_EQ(copy.label(), "picker");
    EXPECT_FALSE(copy.is_extended());

    color_picker::register_tags();
    std::unique_ptr<item> made(create_item_for_tag("<color_picker>"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->type(), type_color_picker);

    std::istringstream other("<button> 1 </button>");
    copy.load(other);
    std::string token;
    other >> token;
    EXPECT_EQ(token, "<button>");
}

TEST_F(color_picker_test, draws_the_swatch_and_the_wheel)
{
    color_picker picker("picker", 4);
    picker.set_color({0, 0, 1, 1});
    ::vesk::test::gl_test_target target(160, 380);
    target.bind();
    begin_ui_drawing(160, 380);
    picker.draw({0, 0}, 1.0f);
    end_ui_drawing();
    auto at = [&target](int32_t x, int32_t y) { return target.pixel(x, 380 - 1 - y); };
    const auto swatch = at(70, 20);
    EXPECT_LT(swatch.r, 10);
    EXPECT_GT(swatch.b, 245);
    // Near the bottom of the wheel: red at value 1.
    const auto bottom = at(70, 155);
    EXPECT_GT(bottom.r, 200);
    EXPECT_LT(bottom.g, 60);
}

// A picker given a rectangle smaller than its default draws inside it, and its mouse zones follow the
// parts where they are drawn.
TEST_F(color_picker_test, a_resized_picker_draws_and_answers_inside_its_own_rectangle)
{
    color_picker picker("picker", 4);
    picker.set_size(220, 240);
    const int32_t w = picker.layout_width();
    ASSERT_LE(w, 220);
    ASSERT_GE(w, 80);
    const int32_t rad = (w - 20) / 2, left = (220 - w) / 2;
    ::vesk::test::gl_test_target target(300, 300);
    target.bind();
    begin_ui_drawing(300, 300);
    picker.set_color({0, 0, 1, 1});
    picker.draw({0, 0}, 1.0f);
    end_ui_drawing();
    auto at = [&target](int32_t x, int32_t y) { return target.pixel(x, 300 - 1 - y); };
    int32_t lit_outside = 0, lowest_lit = -1;
    for (int32_t y = 0; y < 300; ++y)
        for (int32_t x = 0; x < 300; ++x) {
            const auto p = at(x, y);
            if (p.r + p.g + p.b == 0)
                continue;
            if (x >= 220 || y >= 240)
                ++lit_outside;
            lowest_lit = std::max(lowest_lit, y);
        }
    EXPECT_EQ(lit_outside, 0);
    EXPECT_GT(lowest_lit, 200); // the palette is still there, near the bottom
    // The wheel's bottom is red where it is drawn, and a press there takes red from the wheel.
    const auto bottom = at(left + rad + 10, 2 * rad + 36);
    EXPECT_GT(bottom.r, 200);
    EXPECT_LT(bottom.b, 60);
    picker.mouse_event(mouse(mouse_state::press, {}, {left + rad + 10, 2 * rad + 40}));
    picker.mouse_event(mouse(mouse_state::release, {}, {left + rad + 10, 2 * rad + 40}));
    EXPECT_NEAR(picker.color()[0], 1.0, 1e-9);
    EXPECT_NEAR(picker.color()[2], 0.0, 1e-9);

    // At its default size nothing moves.
    color_picker plain("plain", 5);
    EXPECT_EQ(plain.layout_width(), 140);
}

// White and greys read a hue of 0: the undefined hue is kept below 0 for the conversions, but the read-out
// shows "H : 0.000" exactly as a red (hue 0) does.
TEST_F(color_picker_test, a_grey_reads_hue_zero)
{
    auto hue_read_out = [this](const rgba& colour) {
        color_picker picker("picker", 4);
        picker.set_color(colour);
        ::vesk::test::gl_test_target target(160, 380);
        target.bind();
        begin_ui_drawing(160, 380);
        picker.draw({0, 0}, 1.0f);
        end_ui_drawing();
        // The hue read-out sits above the hue bar (right column, top row at y = 190).
        std::vector<uint8_t> area;
        for (int32_t y = 190 - font_height() - 2; y < 190; ++y)
            for (int32_t x = 80; x < 160; ++x) {
                const auto p = target.pixel(x, 380 - 1 - y);
                area.insert(area.end(), {p.r, p.g, p.b});
            }
        return area;
    };
    const auto white = hue_read_out({1, 1, 1, 1});
    EXPECT_NE(std::count_if(white.begin(), white.end(), [](uint8_t v) { return v > 128; }), 0);
    EXPECT_EQ(white, hue_read_out({1, 0, 0, 1}));
    EXPECT_EQ(white, hue_read_out({0.5, 0.5, 0.5, 1}));
}

} // namespace
} // namespace vesk::vglui
