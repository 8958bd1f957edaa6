// The colour-curves editor through the real interface: adding, moving and deleting master points with the
// mouse and the curve text of the events; the text block; the background, grid, dimmed curves and marker
// read back.

#include "tests/vesk/gl/ui/vglui/vglui_interface_fixture.h"
#include "vesk/gl/ui/vglui/color_curves_editor_widget.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace vesk::vglui::test {

namespace color_curves_editor_test_detail {

using curve = color_curves_editor_widget::curve;

curve identity()
{
    return {{{0.0, 0.0}}, {{1.0, 1.0}}};
}

const std::string identity_text = "2 0 0 1 1 ";

} // namespace color_curves_editor_test_detail

class color_curves_editor_test : public interface_fixture {
protected:
    static constexpr int32_t width = 400;
    static constexpr int32_t height = 320;

    void SetUp() override
    {
        interface_fixture::SetUp();
        if (IsSkipped())
            return;
        using namespace color_curves_editor_test_detail;
        ui_->resize(width, height);
        auto* panel_widget = new widget("Curves", 100, true, false, true, {20, 20});
        editor_ = new color_curves_editor_widget("Curves Editor", 200);
        panel_widget->insert_item(editor_);
        editor_->set_string_id("7 12");
        editor_->set_curves({identity(), identity(), identity(), identity()});
        ui_->add_container(panel_widget);
        panel_widget->set_alpha(1.0f);
        target_ = std::make_unique<::vesk::test::gl_test_target>(width, height);
        draw_frame(); // the editor learns where it is drawn
    }
    void TearDown() override
    {
        target_.reset();
        interface_fixture::TearDown();
    }

    void draw_frame()
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ui_->draw();
    }
    // Window point of a unit-square point of the editor.
    point at(double x, double y) const
    {
        return editor_->global_position() + point{int32_t(x * editor_->width()), int32_t((1 - y) * editor_->height())};
    }
    void mouse(point window, mouse_button button, mouse_state state)
    {
        ui_->mouse_event(window.x, window.y, button, state);
    }
    void click(point window, mouse_button button = mouse_button::left)
    {
        mouse(window, button, mouse_state::press);
        mouse(window, button, mouse_state::release);
    }
    std::vector<event> events() const
    {
        std::vector<event> found;
        for (const event& e : delivered_)
            if (e.id == 200 && e.event_type == event_value_changed)
                found.push_back(e);
        return found;
    }
    std::string master_text() const
    {
        const std::string all = events().back().s_value;
        const std::string prefix = color_curves_editor_test_detail::identity_text;
        EXPECT_EQ(all.substr(0, 3 * prefix.size()), prefix + prefix + prefix);
        return all.substr(3 * prefix.size());
    }
    ::vesk::test::rgba8 pixel(point window) { return target_->pixel(window.x, height - 1 - window.y); }

    color_curves_editor_widget* editor_ = nullptr;
    std::unique_ptr<::vesk::test::gl_test_target> target_;
};

TEST_F(color_curves_editor_test, clicks_add_master_points_in_order_and_report_the_curves)
{
    EXPECT_EQ(editor_->size(), point(256, 256));
    click(at(0.5, 0.5));
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0].s_value, "2 0 0 1 1 2 0 0 1 1 2 0 0 1 1 3 0 0 0.5 0.5 1 1 ");
    EXPECT_TRUE(events()[0].b_value);
    EXPECT_EQ(events()[0].type, type_color_curves_editor);
    EXPECT_EQ(events()[0].string_id, "7 12");

    // Left of the existing point: it goes between the first end point and it.
    click(at(0.25, 0.25));
    EXPECT_EQ(master_text(), "4 0 0 0.25 0.25 0.5 0.5 1 1 ");

    // Within 15 pixels of a point nothing is added; the event still comes, completed.
    delivered_.clear();
    const point near_point = at(0.5, 0.5) + point{10, -10};
    click(near_point);
    ASSERT_EQ(events().size(), 1u);
    EXPECT_TRUE(events()[0].b_value);
    EXPECT_EQ(master_text(), "4 0 0 0.25 0.25 0.5 0.5 1 1 ");
    // A double click there reports an incomplete change.
    mouse(near_point, mouse_button::left, mouse_state::double_click);
    mouse(near_point, mouse_button::left, mouse_state::release);
    EXPECT_FALSE(events().back().b_value);
}

TEST_F(color_curves_editor_test, dragging_moves_the_point_under_the_pointer_and_keeps_the_order)
{
    click(at(0.5, 0.5));
    click(at(0.25, 0.25));
    delivered_.clear();

    // The 0.25 point dragged right past the 0.5 point changes place with it.
    const point from = at(0.25, 0.25);
    mouse(from, mouse_button::left, mouse_state::press);
    mouse(from + point{96, 0}, mouse_button::none, mouse_state::unset);
    ASSERT_GE(events().size(), 2u);
    EXPECT_FALSE(events().back().b_value);
    EXPECT_EQ(master_text(), "4 0 0 0.5 0.5 0.625 0.25 1 1 ");
    EXPECT_EQ(editor_->hovered_index(3), 2);
    // Past the end point and above the top: x and y stop at 1, the end point stays last.
    mouse(from + point{400, -400}, mouse_button::none, mouse_state::unset);
    EXPECT_EQ(master_text(), "4 0 0 0.5 0.5 1 1 1 1 ");
    mouse(from + point{400, -400}, mouse_button::left, mouse_state::release);
    EXPECT_EQ(editor_->hovered_index(3), -1);

    // An end point moves only vertically.
    const point end = at(0.0, 0.0) + point{2, -2};
    mouse(end, mouse_button::left, mouse_state::press);
    mouse(end + point{50, -64}, mouse_button::none, mouse_state::unset);
    mouse(end + point{50, -64}, mouse_button::left, mouse_state::release);
    EXPECT_EQ(master_text(), "4 0 0.25 0.5 0.5 1 1 1 1 ");
}

TEST_F(color_curves_editor_test, right_clicks_delete_inner_points_only_and_other_curves_stay)
{
    using namespace color_curves_editor_test_detail;
    click(at(0.5, 0.5));
    delivered_.clear();
    click(at(1.0, 1.0) + point{-2, 2}, mouse_button::right);
    click(at(0.0, 0.0) + point{2, -2}, mouse_button::right);
    EXPECT_TRUE(events().empty()) << "end points are never deleted";
    click(at(0.5, 0.5), mouse_button::right);
    ASSERT_EQ(events().size(), 1u);
    EXPECT_TRUE(events()[0].b_value);
    EXPECT_EQ(master_text(), identity_text);

    // The red curve's inner point is not editable: a right click on it deletes nothing; a left click adds
    // to the master only.
    editor_->set_curves({curve{{{0, 0}}, {{0.5, 0.75}}, {{1, 1}}}, identity(), identity(), identity()});
    delivered_.clear();
    click(at(0.5, 0.75), mouse_button::right);
    EXPECT_TRUE(events().empty());
    click(at(0.5, 0.75));
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0].s_value, "3 0 0 0.5 0.75 1 1 2 0 0 1 1 2 0 0 1 1 3 0 0 0.5 0.75 1 1 ");
    EXPECT_EQ(editor_->curves()[0].size(), 3u);
}

TEST_F(color_curves_editor_test, background_grid_dim_curves_and_marker_are_drawn)
{
    using namespace color_curves_editor_test_detail;
    // A flat red curve at y = 0.625 (row 96) away from the grid lines.
    editor_->set_curves({curve{{{0, 0.625}}, {{0.5, 0.625}}, {{1, 0.625}}}, identity(), identity(), identity()});
    draw_frame();
    const point origin = editor_->global_position();
    auto near = [](const ::vesk::test::rgba8& p, int r, int g, int b) {
        return std::abs(p.r - r) <= 12 && std::abs(p.g - g) <= 12 && std::abs(p.b - b) <= 12;
    };
    EXPECT_TRUE(near(pixel(origin + point{30, 30}), 0, 0, 0)) << pixel(origin + point{30, 30});
    // A one-pixel line on a pixel border lands on one of the two pixels beside it.
    auto line_pixel = [this](point a, point b) {
        const ::vesk::test::rgba8 first = pixel(a);
        const ::vesk::test::rgba8 second = pixel(b);
        return first.r + first.g + first.b >= second.r + second.g + second.b ? first : second;
    };
    EXPECT_TRUE(near(line_pixel(origin + point{64, 30}, origin + point{63, 30}), 128, 128, 128))
        << "grid " << line_pixel(origin + point{64, 30}, origin + point{63, 30});
    EXPECT_TRUE(near(line_pixel(origin + point{30, 128}, origin + point{30, 127}), 128, 128, 128)) << "grid";
    const ::vesk::test::rgba8 red = pixel(origin + point{30, 96});
    EXPECT_GT(red.r, 15) << "dimmed red curve " << red;
    EXPECT_LT(red.r, 60) << red;
    EXPECT_LT(red.g, 10) << red;
    const ::vesk::test::rgba8 master = pixel(origin + point{100, 155});
    EXPECT_GT(master.r, 110) << "master diagonal " << master;
    EXPECT_GT(master.g, 110) << master;
    EXPECT_GT(master.b, 110) << master;

    // A marker at a quarter of the width covers the grid line there in red.
    editor_->set_marker_position(0.25f);
    draw_frame();
    const ::vesk::test::rgba8 marker = line_pixel(origin + point{64, 30}, origin + point{63, 30});
    EXPECT_TRUE(near(marker, 255, 0, 0)) << marker;
    EXPECT_TRUE(near(pixel(origin + point{66, 30}), 0, 0, 0)) << pixel(origin + point{66, 30});
    editor_->set_background_opacity(0.0f);
    draw_frame();
    EXPECT_TRUE(near(pixel(origin + point{30, 30}), 0, 0, 0));
}

TEST_F(color_curves_editor_test, the_text_block_holds_the_item_only)
{
    std::stringstream text;
    editor_->save(text);
    EXPECT_EQ(text.str().substr(0, 36), "<color_curves_editor_widget>\n<base> ");
    text << "<next>";
    color_curves_editor_widget back("Other", 1);
    back.load(text);
    EXPECT_EQ(back.label(), "Curves Editor");
    EXPECT_EQ(back.id(), 200);
    std::string token;
    text >> token;
    EXPECT_EQ(token, "<next>");

    std::stringstream foreign("<tree_graph> </tree_graph>");
    back.load(foreign);
    EXPECT_EQ(foreign.tellg(), 0);
}

} // namespace vesk::vglui::test
