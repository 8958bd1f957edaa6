#include "vesk/gl/ui/vglui/icon.h"
#include "vesk/gl/ui/vglui/line.h"

#include "tests/vesk/gl/ui/vglui/item_host_fixture.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vesk::vglui {
namespace {

class line_test : public test::vglui_fixture {
protected:
    static constexpr int size = 128;
    ::vesk::test::rgba8 at(::vesk::test::gl_test_target& target, int x, int y) { return target.pixel(x, size - 1 - y); }
    void draw(item& it, point origin)
    {
        begin_ui_drawing(size, size);
        it.draw(origin, 1.0f);
        end_ui_drawing();
    }
};

TEST_F(line_test, horizontal_splitter_draws_its_bar_and_grip)
{
    line l(120, 9, 1.0f, false, 4);
    l.set_manipulable(true);
    l.set_auto_color(false);
    l.set_colors({1, 1, 1, 1}, {1, 1, 1, 1});
    ::vesk::test::gl_test_target target(size, size);
    draw(l, {0, 10});
    EXPECT_EQ(at(target, 30, 14).r, 255);
    EXPECT_EQ(at(target, 30, 13).r, 0);
    EXPECT_EQ(at(target, 30, 15).r, 0);
    for (int dot_x : {56, 60, 64}) {
        int lit = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                lit += at(target, dot_x + dx, 17 + dy).r > 0 ? 1 : 0;
        EXPECT_GT(lit, 0) << dot_x;
    }
    EXPECT_EQ(at(target, 58, 17).r, 0);
}

TEST_F(line_test, drag_raises_one_move_per_step_along_its_axis)
{
    struct drag_case {
        bool vertical;
        double a, b;
    };
    for (const drag_case c : {drag_case{true, 10, 0}, drag_case{false, 0, 3}}) {
        line l("split", 6);
        l.set_vertical(c.vertical);
        l.set_manipulable(true);
        EXPECT_EQ(l.cursor(), c.vertical ? cursor_size_we : cursor_size_ns);
        EXPECT_TRUE(l.mouse_event(mouse(mouse_state::press, {100, 100}, {1, 1})));
        EXPECT_TRUE(l.mouse_event(mouse(mouse_state::drag, {110, 103}, {1, 1})));
        EXPECT_TRUE(l.mouse_event(mouse(mouse_state::release, {120, 106}, {1, 1})));
        EXPECT_FALSE(l.dragging());
        const auto events = host_.deliver();
        ASSERT_EQ(events.size(), 2u);
        for (const event& e : events) {
            EXPECT_EQ(e.type, type_line);
            EXPECT_EQ(e.id, 6);
            EXPECT_EQ(e.event_type, event_move);
            EXPECT_EQ(e.a_data, c.a);
            EXPECT_EQ(e.b_data, c.b);
        }
    }
}

TEST_F(line_test, double_click_only_on_a_splitter_and_right_button_refused)
{
    line plain("sep", 1);
    EXPECT_TRUE(plain.mouse_event(mouse(mouse_state::press, {1, 1}, {1, 1})));
    EXPECT_TRUE(plain.mouse_event(mouse(mouse_state::drag, {9, 9}, {1, 1})));
    EXPECT_TRUE(plain.mouse_event(mouse(mouse_state::double_click, {1, 1}, {1, 1})));
    EXPECT_TRUE(host_.deliver().empty());
    EXPECT_EQ(plain.cursor(), cursor_arrow);

    line splitter("split", 2);
    splitter.set_manipulable(true);
    EXPECT_FALSE(splitter.mouse_event(mouse(mouse_state::press, {1, 1}, {1, 1}, mouse_button::right)));
    EXPECT_FALSE(splitter.dragging());
    splitter.mouse_event(mouse(mouse_state::double_click, {1, 1}, {1, 1}));
    const auto events = host_.deliver();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event_type, event_mouse_double_click);
    splitter.set_manipulable(false);
    EXPECT_EQ(splitter.cursor(), cursor_arrow);
}

TEST_F(line_test, text_forms_round_trip)
{
    line l("sep", 3);
    l.set_vertical(true);
    l.set_line_width(2.5f);
    l.set_manipulable(true);
    std::stringstream text;
    l.save(text);
    line copy("", 0);
    copy.load(text);
    EXPECT_EQ(copy.id(), 3);
    EXPECT_TRUE(copy.vertical());
    EXPECT_FLOAT_EQ(copy.line_width(), 2.5f);
    EXPECT_TRUE(copy.manipulable());

    icon i("pic", 9);
    std::stringstream icon_text;
    i.save(icon_text);
    EXPECT_EQ(icon_text.str().rfind("<icon>\n<icon_item> <item>", 0), 0u);
    icon icon_copy("", 0);
    icon_copy.load(icon_text);
    EXPECT_EQ(icon_copy.id(), 9);
    std::stringstream other("<line> </line>");
    icon_copy.load(other);
    EXPECT_EQ(other.tellg(), 0);
}

TEST_F(line_test, icon_fits_the_texture_keeping_its_aspect)
{
    struct fit_case {
        int32_t tw, th, w, h;
        int32_t x, y, fw, fh;
    };
    const fit_case cases[] = {
        {200, 200, 100, 50, 25, 0, 50, 50},   {100, 200, 100, 100, 25, 0, 50, 100}, {100, 200, 20, 100, 0, 30, 20, 40},
        {200, 100, 100, 100, 0, 25, 100, 50}, {400, 100, 100, 10, 30, 0, 40, 10},
    };
    for (const auto& c : cases) {
        int32_t x = 0, y = 0, w = c.w, h = c.h;
        icon::fit_keeping_aspect(c.tw, c.th, x, y, w, h);
        EXPECT_EQ((std::vector<int32_t>{x, y, w, h}), (std::vector<int32_t>{c.x, c.y, c.fw, c.fh}))
            << c.tw << "x" << c.th << " in " << c.w << "x" << c.h;
    }
}

TEST_F(line_test, icon_draws_its_texture_or_a_framed_box)
{
    std::vector<uint8_t> red(200 * 200 * 4);
    for (size_t i = 0; i < red.size(); i += 4) {
        red[i] = 255;
        red[i + 3] = 255;
    }
    gl::texture_rectangle picture(true);
    picture.put_data(200, 200, red.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);

    icon i("pic", 1);
    i.set_texture(picture, true);
    EXPECT_EQ(i.size(), (point{200, 200}));
    i.set_size(100, 50);
    i.set_keep_aspect_ratio(true);
    {
        ::vesk::test::gl_test_target target(size, size);
        draw(i, {0, 0});
        EXPECT_EQ(at(target, 50, 25).r, 255);
        EXPECT_EQ(at(target, 20, 25).r, 0);
        EXPECT_EQ(at(target, 80, 25).r, 0);
    }

    icon empty("", 2);
    empty.set_size(40, 20);
    empty.set_auto_color(false);
    empty.set_colors({0, 1, 0, 1}, {0, 0, 1, 1});
    ::vesk::test::gl_test_target target(size, size);
    draw(empty, {10, 10});
    EXPECT_EQ(at(target, 10, 10).g, 204); // frame at alpha 0.8 over black
    EXPECT_EQ(at(target, 30, 20), (::vesk::test::rgba8{0, 0, 255, 255}));
}

} // namespace
} // namespace vesk::vglui
