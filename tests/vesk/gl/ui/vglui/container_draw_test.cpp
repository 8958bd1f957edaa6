#include "tests/vesk/gl/ui/vglui/item_host_fixture.h"

#include "tests/support/test_support.h"
#include "vesk/gl/scissor_state.h"

#include <cstdlib>

namespace vesk::vglui::test {
namespace {

constexpr int32_t target_size = 128;

class container_draw_test : public vglui_fixture {
protected:
    // The pixel at UI position (x, y) (y downwards) of the last drawing.
    ::vesk::test::rgba8 at(int32_t x, int32_t y) { return target_->pixel(x, target_size - 1 - y); }

    void draw(container& top)
    {
        begin_ui_drawing(target_size, target_size);
        top.draw(top.position(), 1.0f);
        end_ui_drawing();
    }

    void SetUp() override
    {
        vglui_fixture::SetUp();
        if (IsSkipped())
            return;
        target_ = std::make_unique<::vesk::test::gl_test_target>(target_size, target_size);
        ASSERT_TRUE(target_->is_complete());
        gl::scissor_state::instance()->set_enabled(false);
    }
    void TearDown() override
    {
        target_.reset();
        vglui_fixture::TearDown();
    }

    std::unique_ptr<::vesk::test::gl_test_target> target_;
};

bool near(uint8_t value, int expected, int tolerance = 12)
{
    return std::abs(int(value) - expected) <= tolerance;
}

TEST_F(container_draw_test, children_are_scrolled_and_clipped)
{
    widget box("", 1, true, false, true, {10, 10});
    box.set_size(100, 100);
    box.insert_item(make_painted_item("a", 10, 50, 98, {1, 0, 0, 1}));
    box.insert_item(make_painted_item("b", 11, 50, 98, {0, 0, 1, 1}));
    ASSERT_TRUE(box.vertical_bar_shown());

    draw(box);
    EXPECT_EQ(at(40, 60).r, 255);
    EXPECT_EQ(at(40, 60).b, 0);
    // The second child starts below the box: clipped away.
    EXPECT_EQ(at(40, 115), (::vesk::test::rgba8{0, 0, 0, 255}));

    box.set_vertical_scroll(1.0);
    draw(box);
    EXPECT_EQ(at(40, 60).b, 255);
    EXPECT_EQ(at(40, 60).r, 0);
    // Above the box nothing of the first child shows.
    EXPECT_EQ(at(40, 5), (::vesk::test::rgba8{0, 0, 0, 255}));
}

TEST_F(container_draw_test, a_disabled_child_is_drawn_at_half_alpha)
{
    widget box("", 1, true, false, true, {0, 0});
    auto* child = make_painted_item("a", 10, 40, 40, {1, 1, 1, 1});
    float seen_alpha = -1;
    child->set_draw_callback(
        [&seen_alpha](int32_t, const std::string&, int32_t, int32_t, int32_t, int32_t, float a) { seen_alpha = a; });
    box.insert_item(child);
    draw(box);
    EXPECT_FLOAT_EQ(seen_alpha, 1.0f);
    child->set_enabled(false);
    draw(box);
    EXPECT_FLOAT_EQ(seen_alpha, 0.5f);
}

TEST_F(container_draw_test, dragging_the_title_bar_moves_what_is_drawn)
{
    widget window("window", 1, true, true, false, {0, 0});
    window.set_size(60, 60);
    auto* child = make_painted_item("a", 10, 40, 30, {0, 1, 0, 1});
    window.insert_item(child);
    draw(window);
    const point child_at = window.position() + child->position();
    EXPECT_EQ(at(child_at.x + 5, child_at.y + 5).g, 255);

    ASSERT_TRUE(window.mouse_event(mouse(mouse_state::press, {20, 5}, {20, 5})));
    vglui::mouse_event drag = mouse(mouse_state::drag, {60, 55}, {60, 55});
    drag.press_position = {20, 5};
    ASSERT_TRUE(window.mouse_event(drag));
    window.mouse_event(mouse(mouse_state::release, {60, 55}, {60, 55}));
    EXPECT_EQ(window.position(), point(40, 50));
    draw(window);
    EXPECT_EQ(at(child_at.x + 5, child_at.y + 5).g, 0);
    EXPECT_EQ(at(child_at.x + 45, child_at.y + 55).g, 255);
}

TEST_F(container_draw_test, scroll_bar_hover_and_press_change_its_look)
{
    widget box("", 1, true, false, true, {0, 0});
    box.set_size(100, 100);
    box.insert_item(make_painted_item("a", 10, 50, 300, {0, 0, 0, 1}));
    slider* bar = box.vertical_bar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(box.vertical_bar_shown());
    // The handle starts after the arrow box (thickness + 5) at value 0.
    const point handle_local{5, 10 + 5 + 3};
    ASSERT_EQ(bar->scroll_part_at(handle_local), slider::part_handle);
    const point handle_ui = box.position() + bar->position() + handle_local;

    draw(box);
    const uint8_t idle = at(handle_ui.x, handle_ui.y).r;
    bar->mouse_enter(handle_local);
    EXPECT_EQ(bar->hover_part(), slider::part_handle);
    draw(box);
    const uint8_t hovered = at(handle_ui.x, handle_ui.y).r;
    EXPECT_GT(hovered, idle + 20);
    EXPECT_TRUE(near(idle, int((0.4 * 0.8 + 0.1764 * 0.8 * 0.2) * 255)));
    EXPECT_TRUE(near(hovered, int((0.55 * 0.8 + 0.1764 * 0.8 * 0.2) * 255)));

    ASSERT_TRUE(bar->mouse_event(mouse(mouse_state::press, handle_ui, handle_local)));
    draw(box);
    const ::vesk::test::rgba8 pressed = at(handle_ui.x, handle_ui.y);
    EXPECT_GT(pressed.r, pressed.g + 40);

    // Dragging the handle down by 40 pixels scrolls the content (the container forwards the drag to the bar
    // holding the press and moves its children).
    vglui::mouse_event drag =
        mouse(mouse_state::drag, handle_ui + point(0, 40), handle_ui + point(0, 40) - box.position());
    drag.press_position = handle_ui;
    box.mouse_event(drag);
    EXPECT_GT(box.vertical_scroll(), 0.0);
    EXPECT_LT(box.item_at(0)->scroll_offset().y, 0);
    bar->mouse_event(mouse(mouse_state::release, handle_ui, handle_local));
    EXPECT_EQ(bar->pressed_part(), slider::part_none);
}

TEST_F(container_draw_test, a_shown_container_fades_in)
{
    widget box("", 1, true, false, true, {0, 0});
    box.hide();
    EXPECT_EQ(box.alpha(), 0.0f);
    now_ += 1000;
    box.show();
    now_ += 150;
    draw(box);
    EXPECT_NEAR(box.alpha(), 0.5f, 0.01f);
    now_ += 150;
    draw(box);
    EXPECT_FLOAT_EQ(box.alpha(), 1.0f);
    box.minimize();
    now_ += 150;
    draw(box);
    EXPECT_NEAR(box.alpha(), 0.5f, 0.01f);
}

TEST_F(container_draw_test, a_container_renders_into_a_png_file)
{
    ::vesk::test::temp_dir folder;
    widget box("My panel/1", 1, true, false, true, {0, 0});
    box.set_size(32, 24);
    box.insert_item(make_painted_item("a", 10, 20, 20, {1, 0, 0, 1}));
    begin_ui_drawing(target_size, target_size);
    box.render_to_image(folder.file("shot"));
    end_ui_drawing();
    const std::string file = folder.file("shot_My_panel_1.png");
    VESK_REQUIRE_TOOL(::vesk::test::missing_program("/usr/bin/identify", "imagemagick"));
    EXPECT_EQ(::vesk::test::command_output("/usr/bin/identify -format '%w %h' '" + file + "'"), "32 24");
}

} // namespace
} // namespace vesk::vglui::test
