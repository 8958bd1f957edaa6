#include "tests/vesk/gl/ui/vglui/item_host_fixture.h"
#include "vesk/gl/ui/vglui/list_item.h"

#include <gtest/gtest.h>

#include <GL/glew.h>

#include <sstream>
#include <vector>

namespace {

using namespace vesk::vglui;
using vesk::vglui::test::vglui_fixture;

class list_item_test : public vglui_fixture {
protected:
    // A 16 x 10 skin picture for the row's action icon.
    void give_icon(list_item& row, int32_t element)
    {
        icon_.put_data(16, 10, pixels_.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
        host_.skin_.push_back({element * 4 + 1, &icon_});
        row.set_icon(true, element);
    }
    std::vector<uint8_t> pixels_ = std::vector<uint8_t>(16 * 10 * 4, 255);
    vesk::gl::texture_rectangle icon_{true};
};

TEST_F(list_item_test, is_built_as_an_unselected_row_that_leaves_presses_to_the_list)
{
    list_item row("clip", 42);
    EXPECT_EQ(row.type(), type_list_item);
    EXPECT_EQ(row.id(), invalid_id);
    EXPECT_EQ(row.custom_id(), 42);
    EXPECT_EQ(row.row_index(), -1);
    EXPECT_EQ(row.style(), 123);
    EXPECT_TRUE(row.collapsed());
    EXPECT_TRUE(row.draggable());
    EXPECT_FALSE(row.has_children());
    EXPECT_TRUE(row.action_on_mouse_down());
    EXPECT_TRUE(row.forward_mouse_event_to_parent());
    EXPECT_EQ(row.alignment(), (point{1, 0}));

    row.set_size(100, 20);
    EXPECT_FALSE(row.mouse_event(mouse(mouse_state::press, {10, 10}, {10, 10})));
    EXPECT_FALSE(row.value());
    row.switch_value();
    EXPECT_FALSE(row.value());
    EXPECT_FALSE(row.mouse_event(mouse(mouse_state::press, {10, 10}, {10, 10}, mouse_button::right)));
    EXPECT_TRUE(host_.deliver().empty());
}

TEST_F(list_item_test, a_click_on_the_icon_raises_one_event_and_leaving_it_cancels)
{
    list_item row("clip", 42);
    row.set_size(100, 20);
    row.set_row_index(3);
    row.set_string_id("clips");
    give_icon(row, 60);
    EXPECT_EQ(row.icon_size(), (point{16, 10}));
    const point on_icon{88, 10};
    ASSERT_TRUE(row.is_on_icon(on_icon));
    ASSERT_FALSE(row.is_on_icon({10, 10}));

    EXPECT_FALSE(row.mouse_event(mouse(mouse_state::press, on_icon, on_icon)));
    EXPECT_TRUE(row.icon_pressed());
    EXPECT_TRUE(row.mouse_event(mouse(mouse_state::release, on_icon, on_icon)));
    auto events = host_.deliver();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, type_list_item);
    EXPECT_EQ(events[0].event_type, event_button_pressed);
    EXPECT_EQ(events[0].id, 3);
    EXPECT_EQ(events[0].caller_id, 42);
    EXPECT_EQ(events[0].caller_string_id, "clips");
    EXPECT_FALSE(row.icon_pressed());
    EXPECT_FALSE(row.value());

    // Press on the icon, move off it, release: nothing.
    row.mouse_event(mouse(mouse_state::press, on_icon, on_icon));
    EXPECT_TRUE(row.mouse_event(mouse(mouse_state::drag, {10, 10}, {10, 10})));
    EXPECT_FALSE(row.icon_hot());
    row.mouse_event(mouse(mouse_state::release, {10, 10}, {10, 10}));
    EXPECT_TRUE(host_.deliver().empty());

    // A press off the icon that is released on it raises nothing either.
    row.mouse_event(mouse(mouse_state::press, {10, 10}, {10, 10}));
    row.mouse_event(mouse(mouse_state::release, on_icon, on_icon));
    EXPECT_TRUE(host_.deliver().empty());
}

TEST_F(list_item_test, raises_its_value_and_renames_with_the_row_identification)
{
    list_item row("old", 7);
    row.set_size(100, 20);
    row.set_row_index(2);
    row.set_value(true);
    row.raise_value_changed();
    auto events = host_.deliver();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event_type, event_value_changed);
    EXPECT_EQ(events[0].id, 2);
    EXPECT_EQ(events[0].caller_id, 7);
    EXPECT_TRUE(events[0].b_value);
    EXPECT_FALSE(events[0].undo_event);

    // A double click opens the editor only on an editable row; a commit renames once.
    EXPECT_TRUE(row.mouse_event(mouse(mouse_state::double_click, {10, 10}, {10, 10})));
    EXPECT_FALSE(row.editing());
    row.set_editable(true);
    row.mouse_event(mouse(mouse_state::double_click, {10, 10}, {10, 10}));
    EXPECT_TRUE(row.editing());
    EXPECT_NE(row.label_editor(), nullptr);
    event typed;
    typed.event_type = event_rename;
    typed.s_value = "new";
    row.on_label_editor_event(typed); // the editor commits
    EXPECT_FALSE(row.editing());
    EXPECT_EQ(row.label(), "new");
    events = host_.deliver();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event_type, event_rename);
    EXPECT_EQ(events[0].s_value, "new");
    EXPECT_EQ(events[0].s_data, "old");
    EXPECT_EQ(events[0].id, 2);

    // A closed editor (hide) renames nothing.
    row.start_label_editing();
    event closed;
    closed.event_type = event_hide;
    row.on_label_editor_event(closed);
    EXPECT_EQ(row.label(), "new");
    EXPECT_TRUE(host_.deliver().empty());
}

TEST_F(list_item_test, row_colours_alternate_and_selection_ignores_the_interface_colour)
{
    list_item row("r", 1);
    struct {
        int32_t index;
        bool value;
        double grey;
    } cases[] = {{0, false, 0.1176}, {1, false, 0.1764}, {4, false, 0.1176}, {7, false, 0.1764}};
    for (const auto& c : cases) {
        row.set_row_index(c.index);
        row.set_value(c.value);
        EXPECT_DOUBLE_EQ(row.row_color()[0], c.grey) << c.index;
        EXPECT_DOUBLE_EQ(row.row_color()[2], c.grey) << c.index;
    }
    host_.factors_[0] = {0.1, 0.9, 0.1, 1};
    row.set_value(true);
    EXPECT_DOUBLE_EQ(row.row_color()[0], 0.5372);
    EXPECT_DOUBLE_EQ(row.row_color()[1], 0.2313);
}

TEST_F(list_item_test, style_123_is_inset_by_one_pixel_and_style_57_fills_its_rectangle)
{
    ::vesk::test::gl_test_target target(40, 20);
    begin_ui_drawing(40, 20);
    list_item row("", 1);
    row.set_size(40, 20);
    row.set_value(true);
    row.draw({0, 0}, 1.0f);
    const auto edge = target.pixel(0, 10);
    const auto inside = target.pixel(1, 10);
    EXPECT_EQ(edge.r, 0);
    EXPECT_NEAR(inside.r, 137, 2); // 0.5372

    glClear(GL_COLOR_BUFFER_BIT);
    row.apply_style(57);
    row.set_size(40, 20);
    row.set_value(false);
    row.set_row_index(1);
    row.draw({0, 0}, 1.0f);
    EXPECT_NEAR(target.pixel(0, 10).r, 45, 2); // 0.1764
    const auto idle = target.pixel(5, 10);

    // Mouse over: a white overlay.
    row.mouse_enter({5, 5});
    glClear(GL_COLOR_BUFFER_BIT);
    row.draw({0, 0}, 1.0f);
    EXPECT_GT(target.pixel(5, 10).r, idle.r + 30);
    end_ui_drawing();
    EXPECT_EQ(::vesk::test::take_gl_errors(), "");
}

TEST_F(list_item_test, saving_keeps_the_toggle_part_and_custom_id_but_not_the_row_data)
{
    list_item row("clip one", 31);
    row.set_string_id("clips");
    row.set_value(true);
    row.set_editable(true);
    row.set_action_on_mouse_down(false);
    row.set_columns({"a", "b"});
    row.set_row_index(5);
    row.set_level(2);
    row.set_collapsed(false);
    row.set_has_children(true);
    row.set_draggable(false);
    std::ostringstream out;
    row.save(out);
    EXPECT_EQ(out.str().rfind("<list_item>\n<list_item_toggle>\n<toggle>\n<toggle_item> <item>", 0), 0u);
    EXPECT_NE(out.str().find("\n</list_item_toggle>\n<custom_id>\n31\n</custom_id>\n</list_item>\n"),
              std::string::npos);

    list_item::register_tags();
    std::istringstream in(out.str() + "next");
    item* loaded_item = create_item_for_tag("<list_item>");
    ASSERT_NE(loaded_item, nullptr);
    std::unique_ptr<item> owner(loaded_item);
    auto* loaded = dynamic_cast<list_item*>(loaded_item);
    ASSERT_NE(loaded, nullptr);
    loaded->load(in);
    std::string rest;
    in >> rest;
    EXPECT_EQ(rest, "next");
    EXPECT_EQ(loaded->label(), "clip one");
    EXPECT_EQ(loaded->string_id(), "clips");
    EXPECT_EQ(loaded->custom_id(), 31);
    EXPECT_TRUE(loaded->value());
    EXPECT_TRUE(loaded->editable());
    EXPECT_FALSE(loaded->action_on_mouse_down());
    EXPECT_TRUE(loaded->columns().empty());
    EXPECT_EQ(loaded->row_index(), -1);
    EXPECT_EQ(loaded->level(), 0);
    EXPECT_TRUE(loaded->collapsed());
    EXPECT_FALSE(loaded->has_children());
    EXPECT_TRUE(loaded->draggable());

    // A stream that is not a row is left where it was.
    std::istringstream other("<button> x");
    loaded->load(other);
    other >> rest;
    EXPECT_EQ(rest, "<button>");
}

} // namespace
