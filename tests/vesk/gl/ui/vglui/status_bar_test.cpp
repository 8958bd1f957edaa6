#include "vesk/gl/ui/vglui/status_bar.h"

#include "tests/vesk/gl/ui/vglui/item_host_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace vesk::vglui {
namespace {

class status_bar_test : public test::vglui_fixture {};

std::vector<int32_t> section_widths(const status_bar& bar)
{
    return {bar.section(0)->width(), bar.section(1)->width(), bar.section(2)->width()};
}

TEST_F(status_bar_test, is_built_as_three_sections_and_two_separators)
{
    status_bar bar("", 316);
    EXPECT_EQ(bar.type(), 31);
    EXPECT_EQ(bar.id(), 316);
    EXPECT_EQ(bar.height(), 16);
    EXPECT_FALSE(bar.bar_visible());
    EXPECT_TRUE(bar.fixed());
    EXPECT_EQ(bar.margin(), 0);
    EXPECT_EQ(bar.item_spacing(), 5);
    EXPECT_EQ(bar.layout(), layout_horizontal);
    EXPECT_FLOAT_EQ(bar.fade(), 0.3f);

    const auto children = bar.items();
    ASSERT_EQ(children.size(), 5u);
    EXPECT_EQ(children[0], bar.section(0));
    EXPECT_EQ(children[1], bar.separator(0));
    EXPECT_EQ(children[2], bar.section(1));
    EXPECT_EQ(children[3], bar.separator(1));
    EXPECT_EQ(children[4], bar.section(2));
    for (item* child : children) {
        EXPECT_EQ(child->id(), invalid_id);
        EXPECT_FALSE(child->accept_focus());
    }

    // Laid out at the width the container took from its children.
    const int32_t usable = bar.width() - 20;
    EXPECT_EQ(bar.section(1)->width(), static_cast<int32_t>(0.6f * usable));

    // A bar 120 wide: 100 usable pixels.
    bar.set_size(120, 16);
    EXPECT_EQ(section_widths(bar), (std::vector<int32_t>{20, 60, 20}));
    EXPECT_EQ(bar.section(0)->height(), 12);
    EXPECT_EQ(bar.section(0)->position().x, 0);
    EXPECT_EQ(bar.section(1)->position().x, 25);
    EXPECT_EQ(bar.separator(0)->position().x, 25);
    EXPECT_EQ(bar.section(2)->position().x, 90);
    EXPECT_EQ(bar.separator(1)->position().x, 90);
    EXPECT_EQ(bar.separator(0)->position().y, 1);
    EXPECT_EQ(bar.separator(0)->size(), (point{2, 14}));
    EXPECT_EQ(bar.section(3), nullptr);
    EXPECT_EQ(bar.separator(2), nullptr);
}

TEST_F(status_bar_test, every_size_change_lays_the_sections_out)
{
    status_bar bar("", 316);
    bar.set_size(520, 16);
    EXPECT_EQ(section_widths(bar), (std::vector<int32_t>{100, 300, 100}));
    EXPECT_EQ(bar.section(2)->position().x, 100 + 5 + 300 + 5);
    bar.set_size(point{20, 16});
    EXPECT_EQ(section_widths(bar), (std::vector<int32_t>{0, 0, 0}));
    bar.set_size(1920, 16);
    EXPECT_EQ(section_widths(bar), (std::vector<int32_t>{380, 1140, 380}));
    bar.set_weights(1, 1, 2);
    EXPECT_EQ(section_widths(bar), (std::vector<int32_t>{475, 475, 950}));
}

TEST_F(status_bar_test, texts_go_to_their_section)
{
    status_bar bar("", 316);
    bar.set_size(1000, 16);
    bar.set_left_text("Ready");
    bar.set_middle_text(" ");
    bar.set_right_text("60 fps");
    EXPECT_EQ(bar.section(0)->label(), "Ready");
    EXPECT_EQ(bar.section(1)->label(), " ");
    EXPECT_EQ(bar.section(2)->label(), "60 fps");
    EXPECT_EQ(bar.section(0)->display_label(), "Ready");
}

TEST_F(status_bar_test, a_double_click_reports_the_section)
{
    status_bar bar("", 316);
    bar.set_size(520, 16);
    host_.deliver();

    auto click = [&](mouse_state state, int32_t x, mouse_button button) {
        vglui::mouse_event record = mouse(state, {x, 5}, {x, 5}, button);
        record.press_local_position = {x, 5};
        return bar.mouse_event(record);
    };
    EXPECT_FALSE(click(mouse_state::press, 50, mouse_button::left));
    EXPECT_FALSE(click(mouse_state::double_click, 50, mouse_button::right));
    EXPECT_TRUE(host_.deliver().empty());

    const std::pair<int32_t, int32_t> cases[] = {{0, 0},   {100, 0}, {102, -1}, {105, 1}, {405, 1},
                                                 {410, 2}, {510, 2}, {511, -1}, {-3, -1}};
    for (const auto& [x, index] : cases) {
        EXPECT_TRUE(click(mouse_state::double_click, x, mouse_button::left));
        const auto events = host_.deliver();
        ASSERT_EQ(events.size(), 1u) << x;
        EXPECT_EQ(events[0].type, type_status_bar);
        EXPECT_EQ(events[0].id, 316);
        EXPECT_EQ(events[0].event_type, event_button_pressed);
        EXPECT_EQ(events[0].i_value, index) << x;
    }
}

TEST_F(status_bar_test, fades_while_the_mouse_is_elsewhere)
{
    status_bar bar("", 316);
    EXPECT_FLOAT_EQ(bar.fade(), 0.3f);
    bar.mouse_enter({5, 5});
    EXPECT_FLOAT_EQ(bar.fade(), 1.0f);
    bar.mouse_leave();
    EXPECT_FLOAT_EQ(bar.fade(), 0.3f);
    bar.set_fade_when_idle(false);
    bar.mouse_enter({5, 5});
    bar.mouse_leave();
    EXPECT_FLOAT_EQ(bar.fade(), 1.0f);
}

TEST_F(status_bar_test, draws_its_separators_at_the_faded_opacity)
{
    status_bar bar("", 316);
    bar.set_size(120, 16);
    ::vesk::test::gl_test_target target(120, 16);
    begin_ui_drawing(120, 16);
    bar.draw({0, 0}, 1.0f);
    const auto idle = target.pixel(26, 8); // inside the first separator
    bar.mouse_enter({5, 5});
    glClear(GL_COLOR_BUFFER_BIT);
    bar.draw({0, 0}, 1.0f);
    const auto hot = target.pixel(26, 8);
    end_ui_drawing();
    EXPECT_GT(hot.r, idle.r);
    EXPECT_GT(idle.r, 0);
    EXPECT_EQ(::vesk::test::take_gl_errors(), "");
}

} // namespace
} // namespace vesk::vglui
