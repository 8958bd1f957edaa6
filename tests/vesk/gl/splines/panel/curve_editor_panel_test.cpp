// The curve editor panel on the real interface: what build_panel makes, the editor's zoom and scroll, the
// Position slider and the range, the shortcuts that nudge and step through the points, the reset commands,
// the file dialogs of import and export, update_panel, and the lifetime of the editor between the panel and
// its interface.

#include "tests/support/test_support.h"
#include "tests/vesk/gl/ui/vglui/vglui_interface_fixture.h"
#include "vesk/gl/splines/curve_editor_interface.h"
#include "vesk/gl/splines/curve_editor_widget.h"
#include "vesk/gl/splines/panel/curve_editor_panel_item.h"
#include "vesk/gl/ui/vglui/button.h"
#include "vesk/gl/ui/vglui/file_dialog.h"
#include "vesk/gl/ui/vglui/slider.h"
#include "vesk/gl/ui/vglui/slider_2d.h"
#include "vesk/gl/ui/vglui/toggle.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace vesk::gl::splines::test {

namespace {

constexpr int32_t base = 1000;
constexpr int32_t curve_id = 5;

control_point<2> point_at(double x, double y)
{
    control_point<2> p;
    p.position = {x, y};
    p.ease_in = {x - 0.1, y};
    p.ease_out = {x + 0.1, y};
    p.interpolation_type = interpolation_auto_bezier;
    return p;
}

class panel_fixture : public vglui::test::interface_fixture {
protected:
    void SetUp() override
    {
        interface_fixture::SetUp();
        if (IsSkipped())
            return;
        ui_->resize(900, 700);
        model_ = std::make_unique<curve_editor_interface>("Spline");
        model_->build_panel(base);
        curve_entry entry;
        entry.id = curve_id;
        entry.enabled = true;
        entry.name = "spline";
        entry.curve.control_points = {point_at(0, 0), point_at(0.3, 0.2), point_at(1, 1)};
        model_->add_curve(entry);
        model_->refresh_widget();
        ui_->set_event_handler([this](const vglui::event& value) {
            delivered_.push_back(value);
            model_->on_ui_event(value);
        });
    }
    void TearDown() override
    {
        if (!IsSkipped())
            vglui::vglui_interface::destroy();
        model_.reset();
        interface_fixture::TearDown();
    }

    vglui::item* item(int32_t offset, int32_t type) { return ui_->get_item(base + offset, type); }
    vglui::container* panel() { return dynamic_cast<vglui::container*>(item(1, vglui::type_widget)); }
    vglui::item* editor() { return item(2, curve_editor_item_type); }
    curve_editor_widget& widget() { return *model_->widget(); }
    void send(int32_t offset, vglui::event value)
    {
        value.id = base + offset;
        EXPECT_TRUE(model_->on_ui_event(value));
    }
    vglui::event zoom(int32_t step, double x = 0, double y = 0)
    {
        vglui::event value(curve_editor_item_type, base + 2, step);
        value.event_type = vglui::event_zoom;
        value.a_data = x;
        value.b_data = y;
        return value;
    }
    // Makes the point at index current and selected, as a pick does.
    void choose_point(int32_t index)
    {
        widget().current_index_ = index;
        widget().reload_current_point();
        widget().refresh();
    }
    void key(int32_t code)
    {
        ui_->key_event(code, gl::key_action::down);
        ui_->key_event(code, gl::key_action::up);
    }
    math::vector<2, double> stored(int32_t index) const
    {
        return model_->get_curve(curve_id).control_points[size_t(index)].position;
    }

    std::unique_ptr<curve_editor_interface> model_;
};

} // namespace

TEST_F(panel_fixture, build_panel_makes_the_hidden_panel_with_its_items_and_shortcuts)
{
    vglui::container* p = panel();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->label(), "Curve Editor - Spline");
    EXPECT_FALSE(p->visible_flag());
    EXPECT_TRUE(p->bar_visible());
    EXPECT_TRUE(p->closable());
    EXPECT_TRUE(p->minimizable());
    EXPECT_EQ(p->layout(), vglui::layout_horizontal);
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->size(), vglui::point(500, 500));
    EXPECT_EQ(model_->widget(), &dynamic_cast<curve_editor_panel_item*>(editor())->model());
    EXPECT_EQ(model_->current_curve_id(), curve_id);

    const std::pair<int32_t, int32_t> items[] = {
        {3, vglui::type_button},  {4, vglui::type_slider},  {5, vglui::type_slider_2d}, {6, vglui::type_slider},
        {7, vglui::type_slider},  {8, vglui::type_slider},  {9, vglui::type_slider},    {10, vglui::type_button},
        {11, vglui::type_button}, {12, vglui::type_toggle}, {23, vglui::type_button}};
    for (const auto& [offset, type] : items)
        EXPECT_NE(item(offset, type), nullptr) << "offset " << offset;
    auto* divisions = dynamic_cast<vglui::slider*>(item(4, vglui::type_slider));
    ASSERT_NE(divisions, nullptr);
    EXPECT_EQ(divisions->value(), 4);
    EXPECT_EQ(divisions->minimum(), 2);
    EXPECT_EQ(divisions->maximum(), 100);
    EXPECT_EQ(dynamic_cast<vglui::slider*>(item(7, vglui::type_slider))->value(), 1);

    const auto shortcuts = ui_->container_shortcuts().find(base + 1);
    ASSERT_NE(shortcuts, ui_->container_shortcuts().end());
    ASSERT_EQ(shortcuts->second.size(), 10u);
    EXPECT_EQ(shortcuts->second[2].name, "Increase X Value (large step)");
    EXPECT_EQ(shortcuts->second[2].key, 39);
    EXPECT_TRUE(shortcuts->second[2].modifiers.shift);
    EXPECT_EQ(shortcuts->second[2].key_states, 6u);
    EXPECT_EQ(shortcuts->second[2].event_id, base + 15);
    EXPECT_EQ(shortcuts->second[9].scope, "Curve Editor");
    EXPECT_EQ(shortcuts->second[9].key_states, 2u);

    model_->set_curve_name("Path");
    EXPECT_EQ(p->label(), "Curve Editor - Path");
    model_->show_panel();
    EXPECT_TRUE(p->visible_flag());

    // Built once only; ids outside the panel are not the handler's.
    model_->build_panel(base + 100);
    EXPECT_EQ(model_->base_id(), base);
    EXPECT_FALSE(model_->on_ui_event(vglui::event(vglui::type_button, base + 26)));
    EXPECT_FALSE(model_->on_ui_event(vglui::event(vglui::type_button, base + 1)));
}

TEST_F(panel_fixture, the_wheel_zooms_the_editor_inside_its_scrolling_canvas)
{
    model_->show_panel();
    panel()->set_position(0, 0);
    ui_->draw();
    // One real wheel step over the editor.
    const vglui::point at = editor()->global_position() + vglui::point{100, 100};
    ui_->mouse_event(at.x, at.y, vglui::mouse_button::none, vglui::mouse_state::wheel_forward);
    ui_->process_pending_events();
    EXPECT_EQ(editor()->size(), vglui::point(550, 550));
    for (int i = 0; i < 3; ++i)
        send(2, zoom(-1, 350, 70));
    EXPECT_EQ(editor()->size(), vglui::point(700, 700));
    vglui::container* canvas = editor()->get_parent();
    ASSERT_NE(canvas, nullptr);
    EXPECT_NEAR(canvas->horizontal_scroll(), 0.5, 1e-9);
    EXPECT_NEAR(canvas->vertical_scroll(), 0.1, 1e-9);
    EXPECT_EQ(canvas->size(), vglui::point(504, 504)) << "the canvas keeps its size";

    // A middle drag scrolls by its step over the editor's size.
    vglui::event pan(curve_editor_item_type, base + 2);
    pan.event_type = vglui::event_move;
    pan.a_data = 70;
    pan.b_data = -70;
    send(2, pan);
    EXPECT_NEAR(canvas->horizontal_scroll(), 0.4, 1e-9);
    EXPECT_NEAR(canvas->vertical_scroll(), 0.2, 1e-9);

    for (int i = 0; i < 100; ++i)
        send(2, zoom(-1));
    EXPECT_EQ(editor()->size(), vglui::point(5000, 5000));
    for (int i = 0; i < 100; ++i)
        send(2, zoom(1));
    EXPECT_EQ(editor()->size(), vglui::point(500, 500));
    send(2, zoom(-1));
    send(23, vglui::event(vglui::type_button, base + 23));
    EXPECT_EQ(editor()->size(), vglui::point(500, 500)) << "Reset View";
    EXPECT_EQ(widget().size()[0], 500) << "the editor model follows the item";
}

TEST_F(panel_fixture, a_pick_through_the_ui_sends_the_curve_and_position_moves_the_point_in_user_values)
{
    model_->show_panel();
    panel()->set_position(0, 0);
    ui_->draw();
    // Press on the inner point (0.3, 0.2): it becomes current and selected, and the curve is sent.
    const vglui::point at = editor()->global_position() + vglui::point{150, 400};
    ui_->mouse_event(at.x, at.y, vglui::mouse_button::left, vglui::mouse_state::press);
    ui_->mouse_event(at.x, at.y, vglui::mouse_button::left, vglui::mouse_state::release);
    ui_->process_pending_events();
    EXPECT_EQ(widget().current_index_, 1);
    EXPECT_EQ(widget().curve_.curve.selected_point, 1);
    ASSERT_FALSE(delivered_.empty());
    EXPECT_EQ(delivered_.front().type, curve_editor_item_type);
    EXPECT_EQ(delivered_.front().event_type, vglui::event_value_changed);
    EXPECT_EQ(delivered_.front().id, base + 2);

    model_->set_view_range(0, 500, 0, 1);
    vglui::event moved(vglui::type_slider_2d, base + 5);
    moved.a_data = 250;
    moved.b_data = 0.5;
    send(5, moved);
    EXPECT_NEAR(stored(1)[0], 0.5, 1e-9);
    EXPECT_NEAR(stored(1)[1], 0.5, 1e-9);

    // The range sliders set the range; equal ends make Position inert.
    vglui::event value(vglui::type_slider, base + 7, 250.0);
    send(7, value);
    value.d_value = 250.0;
    send(6, value);
    EXPECT_EQ(model_->min_x(), 250.0);
    moved.a_data = 250;
    moved.b_data = 0.9;
    send(5, moved);
    EXPECT_NEAR(stored(1)[1], 0.5, 1e-9);

    // update_panel pushes the model into the panel.
    model_->set_view_range(0, 500, 0, 2);
    widget().ease_points_enabled_ = false;
    model_->update_panel();
    auto* position = dynamic_cast<vglui::slider_2d*>(item(5, vglui::type_slider_2d));
    ASSERT_NE(position, nullptr);
    EXPECT_NEAR(position->value().x, 250.0, 1e-9);
    EXPECT_NEAR(position->value().y, 1.0, 1e-9);
    EXPECT_EQ(position->maximum().x, 500.0);
    EXPECT_EQ(position->maximum().y, 2.0);
    EXPECT_EQ(dynamic_cast<vglui::slider*>(item(9, vglui::type_slider))->value(), 2.0);
    EXPECT_FALSE(dynamic_cast<vglui::toggle*>(item(12, vglui::type_toggle))->value());
}

TEST_F(panel_fixture, shortcuts_nudge_and_step_through_the_points)
{
    model_->show_panel();
    choose_point(1);
    modifiers_.shift = true;
    key(39); // Shift+Right
    modifiers_ = {};
    EXPECT_NEAR(widget().curve_.curve.control_points[1].position[0], 0.32, 1e-9);
    EXPECT_NEAR(stored(1)[0], 0.32, 1e-9) << "the nudged point is the stored curve";
    for (int i = 0; i < 10; ++i)
        key(39);
    EXPECT_NEAR(stored(1)[0], 0.34, 1e-9);
    key(40); // Down
    EXPECT_NEAR(stored(1)[1], 0.198, 1e-9);
    // A refresh from the table keeps the nudges.
    model_->set_curve_enabled(true);
    EXPECT_NEAR(widget().curve_.curve.control_points[1].position[0], 0.34, 1e-9);

    // Page Down / Page Up walk the points and stop at the ends.
    key(34);
    EXPECT_EQ(widget().current_index_, 2);
    key(34);
    EXPECT_EQ(widget().current_index_, 2);
    key(33);
    key(33);
    key(33);
    EXPECT_EQ(widget().current_index_, 0);

    // Divisions and the ease toggle.
    vglui::event divisions(vglui::type_slider, base + 4, 2.0);
    send(4, divisions);
    EXPECT_EQ(widget().grid_divisions_, 2);
    model_->set_grid_divisions(0);
    EXPECT_EQ(widget().grid_divisions_, 2);
    model_->set_grid_divisions(20);
    EXPECT_EQ(widget().grid_divisions_, 20);
    EXPECT_EQ(dynamic_cast<vglui::slider*>(item(4, vglui::type_slider))->value(), 20);
    send(12, vglui::event(vglui::type_toggle, base + 12, false));
    EXPECT_FALSE(widget().ease_points_enabled_);

    // Reset Curve: the diagonal and the unit range, whatever the sliders show.
    model_->set_view_range(3, 4, 5, 6);
    send(10, vglui::event(vglui::type_button, base + 10));
    EXPECT_EQ(model_->min_x(), 0.0);
    EXPECT_EQ(model_->max_y(), 1.0);
    ASSERT_EQ(model_->get_curve(curve_id).control_points.size(), 2u);
    EXPECT_EQ(stored(1)[0], 1.0);
    EXPECT_EQ(widget().curve_.curve.control_points.size(), 2u);
}

TEST_F(panel_fixture, a_curve_text_that_does_not_read_leaves_the_curve)
{
    vglui::event changed(curve_editor_item_type, base + 2, curve_id);
    changed.event_type = vglui::event_value_changed;
    changed.s_value = "not a curve";
    send(2, changed);
    EXPECT_EQ(model_->get_curve(curve_id).control_points.size(), 3u);

    curve_interface<2> two;
    two.control_points = {point_at(0, 1), point_at(1, 0)};
    std::ostringstream text;
    two.write(text);
    changed.s_value = text.str();
    send(2, changed);
    ASSERT_EQ(model_->get_curve(curve_id).control_points.size(), 2u);
    EXPECT_EQ(stored(0)[1], 1.0);
}

TEST_F(panel_fixture, import_and_export_go_through_the_file_dialog_unless_the_event_came_over_the_network)
{
    vglui::event remote(vglui::type_button, base + 3);
    remote.network_event = true;
    send(3, remote);
    remote.id = base + 11;
    send(11, remote);
    EXPECT_TRUE(ui_->message_boxes().empty());

    send(3, vglui::event(vglui::type_button, base + 3));
    ASSERT_EQ(ui_->message_boxes().size(), 1u);
    auto* dialog = dynamic_cast<vglui::file_dialog*>(ui_->message_boxes().back());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->label(), "Import curve");

    // The answers: a chosen file is read, a cancel reads nothing.
    ::vesk::test::temp_dir folder;
    const std::string path = folder.path().string() + "/ramp.crv";
    ::vesk::test::write_file(path, "<curve> <type> basic </type> 0 10 5 20 10 30 </curve>\n");
    vglui::event answer(0, base + 24);
    answer.b_value = false;
    send(24, answer);
    EXPECT_EQ(model_->get_curve(curve_id).control_points.size(), 3u);
    answer.b_value = true;
    answer.s_value = path;
    answer.network_event = true;
    send(24, answer);
    EXPECT_EQ(model_->max_x(), 1.0);
    answer.network_event = false;
    send(24, answer);
    EXPECT_EQ(model_->max_x(), 10.0);
    EXPECT_EQ(model_->get_curve(curve_id).control_points.size(), 3u);

    const std::string written = folder.path().string() + "/out";
    vglui::event save(0, base + 25);
    save.b_value = true;
    save.s_value = written;
    send(25, save);
    EXPECT_NE(::vesk::test::read_file(written + ".crv").find("<type> xml </type>"), std::string::npos);
    send(11, vglui::event(vglui::type_button, base + 11));
    ASSERT_EQ(ui_->message_boxes().size(), 2u);
    EXPECT_EQ(ui_->message_boxes().back()->label(), "Export curve");
}

TEST_F(panel_fixture, the_editor_draws_inside_the_panel)
{
    ::vesk::test::gl_test_target target(900, 700);
    ASSERT_TRUE(target.is_complete());
    model_->show_panel();
    panel()->set_position(0, 0);
    panel()->set_alpha(1.0f);
    ui_->draw();
    const vglui::point at = editor()->global_position() + vglui::point{250, 30};
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ui_->draw();
    const auto pixel = target.pixel(at.x, 700 - 1 - at.y);
    EXPECT_NEAR(pixel.r, 26, 8) << pixel;
    EXPECT_NEAR(pixel.g, 26, 8) << pixel;
    EXPECT_EQ(::vesk::test::take_gl_errors(), "");
}

TEST_F(panel_fixture, the_editor_and_its_interface_may_go_in_either_order)
{
    ASSERT_NE(model_->widget(), nullptr);
    vglui::vglui_interface::destroy();
    EXPECT_EQ(model_->widget(), nullptr) << "the panel went with the UI";
    model_->set_grid_divisions(8); // nothing to reach, nothing done
    ui_ = vglui::vglui_interface::instance();
    vglui::item_host::install(ui_);

    // The other order: the model goes first, the panel stays with the UI.
    auto second = std::make_unique<curve_editor_interface>("Other");
    second->build_panel(3000);
    second.reset();
    EXPECT_NE(ui_->get_item(3002, curve_editor_item_type), nullptr);
}

} // namespace vesk::gl::splines::test
