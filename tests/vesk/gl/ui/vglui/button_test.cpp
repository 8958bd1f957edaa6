#include "vesk/gl/ui/vglui/button.h"

#include "tests/vesk/gl/ui/vglui/item_host_fixture.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vesk::vglui {
namespace {

class button_test : public test::vglui_fixture {
protected:
    static constexpr int32_t target_size = 64;

    void TearDown() override
    {
        button::set_confirmation_presenter(nullptr);
        test::vglui_fixture::TearDown();
    }

    // Number of button_pressed events queued since the last call.
    size_t clicks()
    {
        size_t count = 0;
        for (const event& value : host_.deliver())
            if (value.event_type == event_button_pressed)
                ++count;
        return count;
    }

    void draw(button& target, int frames = 1)
    {
        target_.reset();
        target_ = std::make_unique<::vesk::test::gl_test_target>(target_size, target_size);
        begin_ui_drawing(target_size, target_size);
        for (int i = 0; i < frames; ++i)
            target.draw(target.position(), 1.0f);
        end_ui_drawing();
    }
    ::vesk::test::rgba8 at(int32_t x, int32_t y) { return target_->pixel(x, target_size - 1 - y); }

    std::unique_ptr<::vesk::test::gl_test_target> target_;
};

TEST_F(button_test, release_inside_activates_and_outside_does_not)
{
    struct release_case {
        point local;
        size_t clicks;
    };
    const release_case cases[] = {
        {{10, 5}, 1}, {{40, 20}, 1}, {{0, 0}, 1}, {{41, 5}, 0}, {{10, 21}, 0}, {{-1, 5}, 0},
    };
    for (const auto& c : cases) {
        button b("ok", 7);
        b.set_size(40, 20);
        EXPECT_TRUE(b.mouse_event(mouse(mouse_state::press, {100, 100}, {10, 5})));
        EXPECT_TRUE(b.pressed());
        EXPECT_EQ(clicks(), 0u);
        EXPECT_TRUE(b.mouse_event(mouse(mouse_state::release, {100, 100}, c.local)));
        EXPECT_FALSE(b.pressed());
        EXPECT_EQ(clicks(), c.clicks) << c.local.x << "," << c.local.y;
    }
}

TEST_F(button_test, click_event_carries_type_kind_and_id)
{
    button b("ok", 7);
    b.set_size(40, 20);
    b.set_string_id("go");
    b.mouse_event(mouse(mouse_state::press, {1, 1}, {1, 1}));
    b.mouse_event(mouse(mouse_state::release, {1, 1}, {1, 1}));
    const auto events = host_.deliver();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, type_button);
    EXPECT_EQ(events[0].event_type, event_button_pressed);
    EXPECT_EQ(events[0].id, 7);
    EXPECT_EQ(events[0].string_id, "go");
}

TEST_F(button_test, drag_follows_the_pointer_and_other_buttons_are_refused)
{
    button b("ok", 7);
    b.set_size(40, 20);
    b.mouse_event(mouse(mouse_state::press, {5, 5}, {5, 5}));
    EXPECT_TRUE(b.mouse_event(mouse(mouse_state::drag, {60, 5}, {60, 5})));
    EXPECT_FALSE(b.pressed());
    EXPECT_TRUE(b.mouse_event(mouse(mouse_state::drag, {30, 5}, {30, 5})));
    EXPECT_TRUE(b.pressed());

    // Right press: refused, pressed unchanged, position recorded.
    EXPECT_FALSE(b.mouse_event(mouse(mouse_state::release, {300, 200}, {5, 5}, mouse_button::right)));
    EXPECT_TRUE(b.pressed());
    EXPECT_EQ(b.last_mouse_position(), (point{300, 200}));
    EXPECT_FALSE(b.mouse_event(mouse(mouse_state::hover, {1, 1}, {1, 1})));
    EXPECT_EQ(clicks(), 0u);
}

TEST_F(button_test, action_on_mouse_down_acts_on_press_and_double_click_only)
{
    button b("ok", 7);
    b.set_size(40, 20);
    b.set_action_on_mouse_down(true);
    b.mouse_event(mouse(mouse_state::press, {5, 5}, {5, 5}));
    EXPECT_EQ(clicks(), 1u);
    b.mouse_event(mouse(mouse_state::release, {5, 5}, {5, 5}));
    EXPECT_EQ(clicks(), 0u);
    b.mouse_event(mouse(mouse_state::double_click, {5, 5}, {5, 5}));
    EXPECT_EQ(clicks(), 1u);
    b.mouse_event(mouse(mouse_state::release, {500, 5}, {500, 5}));
    EXPECT_EQ(clicks(), 0u);
}

TEST_F(button_test, holding_repeats_the_event_on_every_drawn_frame)
{
    button b("ok", 7);
    b.set_size(40, 20);
    b.set_send_event_on_button_hold(true);
    b.mouse_event(mouse(mouse_state::press, {5, 5}, {5, 5}));
    EXPECT_EQ(clicks(), 0u);
    draw(b, 3);
    EXPECT_EQ(clicks(), 3u);
    b.mouse_event(mouse(mouse_state::release, {5, 5}, {5, 5}));
    EXPECT_EQ(clicks(), 1u);
    draw(b, 2);
    EXPECT_EQ(clicks(), 0u);
}

TEST_F(button_test, confirmation_holds_the_event_until_accepted)
{
    button b("delete", 9);
    b.set_size(40, 20);
    b.set_string_id("del");
    b.set_ask_confirmation(true);
    b.set_confirmation_message("Delete the cue ?");

    // Without a box to ask with, nothing happens.
    b.mouse_event(mouse(mouse_state::press, {120, 80}, {5, 5}));
    b.mouse_event(mouse(mouse_state::release, {120, 80}, {5, 5}));
    EXPECT_EQ(clicks(), 0u);

    std::vector<confirmation_request> asked;
    button::set_confirmation_presenter([&](const confirmation_request& r) { asked.push_back(r); });
    b.mouse_event(mouse(mouse_state::press, {120, 80}, {5, 5}));
    b.mouse_event(mouse(mouse_state::release, {130, 90}, {5, 5}));
    EXPECT_EQ(clicks(), 0u);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Confirmation Box");
    EXPECT_EQ(asked[0].text, "Delete the cue ?");
    EXPECT_EQ(asked[0].position, (point{130, 90}));
    EXPECT_TRUE(asked[0].modal);
    EXPECT_EQ(asked[0].ok_event.type, type_button);
    EXPECT_EQ(asked[0].ok_event.id, 9);
    EXPECT_EQ(asked[0].ok_event.event_type, event_button_pressed);
    EXPECT_EQ(asked[0].ok_event.string_id, "del");
    EXPECT_EQ(item::default_confirmation_message, std::string(button("x", 1).confirmation_message()));
}

TEST_F(button_test, flat_box_draws_own_colour_and_second_colour_when_pressed)
{
    button b("", 1);
    b.apply_style(style_none);
    b.set_auto_color(false);
    b.set_colors({1, 0, 0, 1}, {0, 0, 1, 1});
    b.set_size(32, 16);
    b.set_position(8, 8);
    draw(b);
    EXPECT_EQ(at(20, 16), (::vesk::test::rgba8{255, 0, 0, 255}));
    EXPECT_EQ(at(4, 4), (::vesk::test::rgba8{0, 0, 0, 255}));
    b.mouse_event(mouse(mouse_state::press, {10, 10}, {2, 2}));
    draw(b);
    EXPECT_EQ(at(20, 16), (::vesk::test::rgba8{0, 0, 255, 255}));
}

TEST_F(button_test, framed_box_has_a_black_frame_around_the_second_colour)
{
    button b("", 1);
    b.apply_style(style_button_clip);
    b.set_auto_color(false);
    b.set_colors({1, 0, 0, 1}, {0, 1, 0, 1});
    b.set_size(32, 16);
    b.set_position(8, 8);
    host_.factors_[0] = {1, 1, 1, 1};
    glClearColor(1, 1, 1, 1);
    draw(b);
    const auto inner = at(20, 16);
    EXPECT_EQ(inner.r, 0);
    EXPECT_NEAR(inner.g, 230, 2); // brightness 0.9
    EXPECT_EQ(at(8, 8), (::vesk::test::rgba8{0, 0, 0, 255}));
}

TEST_F(button_test, free_picture_style_draws_the_picture_or_only_the_label)
{
    std::vector<uint8_t> red(16 * 16 * 4);
    for (size_t i = 0; i < red.size(); i += 4) {
        red[i] = 255;
        red[i + 3] = 255;
    }
    button b("", 1);
    b.set_style(-1);
    b.set_size(20, 20);
    b.set_position(10, 10);
    draw(b); // no picture yet: nothing
    EXPECT_EQ(at(20, 20), (::vesk::test::rgba8{0, 0, 0, 255}));
    gl::texture_rectangle picture(true);
    picture.put_data(16, 16, red.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    b.set_picture(picture);
    draw(b);
    EXPECT_EQ(at(20, 20), (::vesk::test::rgba8{255, 0, 0, 255}));
    EXPECT_EQ(at(5, 5), (::vesk::test::rgba8{0, 0, 0, 255}));
}

TEST_F(button_test, missing_skin_draws_no_background_but_the_label)
{
    button b("Play", 1);
    b.set_size(60, 30);
    host_.text_color_ = {1, 1, 1, 1};
    draw(b);
    int lit = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x)
            lit += at(x, y).r > 128 ? 1 : 0;
    EXPECT_GT(lit, 5);
    EXPECT_LT(lit, 60 * 30 / 2);
    EXPECT_EQ(at(1, 1), (::vesk::test::rgba8{0, 0, 0, 255}));
}

TEST_F(button_test, text_form_round_trips_and_reads_a_bare_item)
{
    button b("Go", 12);
    b.set_action_on_mouse_down(true);
    b.set_send_event_on_button_hold(true);
    std::stringstream text;
    b.save(text);
    EXPECT_EQ(text.str().rfind("<button>\n<button_item> <item>", 0), 0u);

    button copy("", 0);
    copy.load(text);
    EXPECT_EQ(copy.label(), "Go");
    EXPECT_EQ(copy.id(), 12);
    EXPECT_TRUE(copy.action_on_mouse_down());
    EXPECT_TRUE(copy.send_event_on_button_hold());

    std::stringstream bare;
    button("Stop", 4).item::save(bare);
    button plain("", 0);
    plain.load(bare);
    EXPECT_EQ(plain.label(), "Stop");
    EXPECT_EQ(plain.id(), 4);

    std::stringstream other("<slider> 1 </slider>");
    plain.load(other);
    EXPECT_EQ(other.tellg(), 0);

    std::stringstream extra("<button> <future> 5 <send_event_on_button_hold> 1 </send_event_on_button_hold> "
                            "</button>");
    button skipped("", 0);
    skipped.load(extra);
    EXPECT_TRUE(skipped.send_event_on_button_hold());
}

TEST_F(button_test, sub_list_button_reports_row_and_collapsed_state)
{
    sub_list_button b("default button", invalid_id);
    b.set_size(12, 12);
    b.set_row_index(5);
    b.set_collapsed(true);
    EXPECT_EQ(b.type(), type_button);
    b.mouse_event(mouse(mouse_state::press, {1, 1}, {1, 1}));
    b.mouse_event(mouse(mouse_state::release, {1, 1}, {1, 1}));
    const auto events = host_.deliver();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, 5);
    EXPECT_TRUE(events[0].b_value);
    EXPECT_EQ(events[0].event_type, event_button_pressed);
}

TEST_F(button_test, sub_list_triangle_is_drawn_in_its_box)
{
    sub_list_button b("default button", invalid_id);
    b.set_auto_color(false);
    b.set_colors({1, 1, 0, 1}, {1, 1, 0, 1});
    b.set_size(40, 40);
    b.set_position(10, 10);
    draw(b);
    // Expanded: the triangle fills the lower right half around the centre (30, 30).
    EXPECT_GT(at(36, 36).r, 200);
    EXPECT_EQ(at(24, 24), (::vesk::test::rgba8{0, 0, 0, 255}));
    EXPECT_EQ(at(5, 5), (::vesk::test::rgba8{0, 0, 0, 255}));
}

} // namespace
} // namespace vesk::vglui
