// The editors built for every kind of exposed parameter: groups, controls, UI ids and initial states.

#include "tests/vesk/gl/ui/vglui/auto_parameter_visitor_fixture.h"

#include <gtest/gtest.h>

namespace vesk::vglui::test {

using auto_parameter_handler::fill_editor;

TEST_F(parameter_editor_fixture, int_editor_is_a_filtered_label_in_a_standard_group)
{
    auto_parameter_int parameter("Count", 7, -42);
    parameter.is_enabled = false;
    widget* group = build(parameter);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->label(), "Count");
    EXPECT_EQ(group->id(), invalid_id);
    EXPECT_TRUE(group->bar_visible());
    EXPECT_EQ(group->margin(), 8);
    EXPECT_EQ(group->item_spacing(), 2);
    EXPECT_EQ(group->min_size().x, width);
    EXPECT_EQ(group->max_size().x, width);

    auto* field = control<label>(base + 7, type_label);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "-42");
    EXPECT_EQ(field->tooltip(), "Count");
    EXPECT_TRUE(field->editable());
    EXPECT_EQ(field->text_mode(), text_pattern);
    EXPECT_FALSE(field->enabled());
    EXPECT_EQ(field->size(), point(width - 16, 16));

    // Only an optional minus sign in front of the digits can be typed.
    struct typed_case {
        const char* text;
        bool accepted;
    };
    for (const typed_case& c :
         {typed_case{"-17", true}, typed_case{"123", true}, typed_case{"-", true}, typed_case{"1-2", false},
          typed_case{"--1", false}, typed_case{"12a", false}, typed_case{"1.5", false}, typed_case{"+3", false}}) {
        field->set_editing(true);
        EXPECT_EQ(field->insert_text(c.text), c.accepted) << c.text;
        field->set_editing(false);
        field->set_text("-42");
    }
}

TEST_F(parameter_editor_fixture, bool_button_and_media_editors_are_bare_groups_whose_control_carries_visibility)
{
    auto_parameter_bool flag("Loop", 3, true);
    flag.is_visible = false;
    flag.auto_undo_redo = false;
    auto_parameter_button press("Reset", 4);
    auto_parameter_media_selection_popup media("Clip", 5, "graph 1");
    for (auto_parameter* parameter : std::vector<auto_parameter*>{&flag, &press, &media}) {
        widget* group = build(*parameter);
        ASSERT_NE(group, nullptr) << parameter->type();
        EXPECT_EQ(group->label(), "") << parameter->type();
        EXPECT_FALSE(group->bar_visible()) << parameter->type();
        EXPECT_EQ(group->margin(), 0) << parameter->type();
        EXPECT_TRUE(group->visible_flag()) << parameter->type();
        EXPECT_EQ(group->max_size().x, max_item_extent) << parameter->type();
        ASSERT_EQ(group->item_count(), 1) << parameter->type();
    }
    auto* toggle_control = control<toggle>(base + 3, type_toggle);
    ASSERT_NE(toggle_control, nullptr);
    EXPECT_TRUE(toggle_control->value());
    EXPECT_FALSE(toggle_control->visible_flag());
    EXPECT_EQ(toggle_control->size(), point(width - 16, 16));
    auto* reset = control<button>(base + 4, type_button);
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->label(), "Reset");
    auto* select = control<button>(base + 5, type_button);
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->label(), "Select Media");
}

TEST_F(parameter_editor_fixture, float_family_sliders_take_values_ranges_defaults_and_labels)
{
    auto_parameter_float single("Gain", 1, 0.25f, -1.0f, 2.0f);
    single.auto_undo_redo = false;
    auto_parameter_float3 vector("Position", 10, {1, 2, 3}, {-5, -6, -7}, {5, 6, 7}, {"X", "Y", "Z"});
    build(single, 200);
    build(vector, 200);

    auto* gain = control<slider>(base + 1, type_slider);
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(gain->label(), "");
    EXPECT_DOUBLE_EQ(gain->value(), 0.25);
    EXPECT_DOUBLE_EQ(gain->minimum(), -1.0);
    EXPECT_DOUBLE_EQ(gain->maximum(), 2.0);
    EXPECT_DOUBLE_EQ(gain->default_value(), 0.25);
    EXPECT_EQ(gain->precision(), 5);
    // With a group of 200 pixels the controls are as wide as those of the fixed-width kinds.
    EXPECT_EQ(gain->width(), 184);
    const char* names[3] = {"X", "Y", "Z"};
    for (int k = 0; k < 3; ++k) {
        auto* component = control<slider>(base + 10 + k, type_slider);
        ASSERT_NE(component, nullptr) << k;
        EXPECT_EQ(component->label(), names[k]);
        EXPECT_DOUBLE_EQ(component->value(), k + 1.0);
        EXPECT_DOUBLE_EQ(component->minimum(), -5.0 - k);
        EXPECT_DOUBLE_EQ(component->maximum(), 5.0 + k);
        EXPECT_EQ(component->width(), 184);
    }
}

TEST_F(parameter_editor_fixture, selection_is_made_by_value_or_by_name)
{
    const std::vector<selection_item> items = {{0, "Add"}, {1, "Multiply"}, {2, "Screen"}};
    struct selection_case {
        int32_t value;
        const char* name;
        int32_t expected_index;
    };
    int32_t id = 0;
    for (const selection_case& c : {selection_case{2, "", 2}, selection_case{-1, "Multiply", 1},
                                    selection_case{-1, "Missing", -1}, selection_case{7, "Add", -1}}) {
        auto_parameter_selection parameter("Blend", id, items, c.value);
        parameter.selected_name = c.name;
        build(parameter);
        auto* choice = control<combo>(base + id, type_combo);
        ASSERT_NE(choice, nullptr);
        EXPECT_EQ(choice->item_count(), 3);
        EXPECT_EQ(choice->selected_index(), c.expected_index) << c.value << " " << c.name;
        EXPECT_EQ(choice->size(), point(width - 16, 16));
        ++id;
    }
}

TEST_F(parameter_editor_fixture, float_interpolation_blocks_follow_the_interpolation)
{
    struct interpolation_case {
        int32_t interpolation;
        bool param;
        const char* first;
        const char* second; // null: no second block
        int32_t selected_index;
    };
    const interpolation_case cases[] = {
        {1, false, "Value", nullptr, 0},  {2, false, "Rand Min", "Rand Max", 1},
        {3, false, "Birth", "Death", 2},  {4, true, "Birth", "Death", 3},
        {5, true, "Birth", "Death", 4},   {6, true, "Fade In %", "Fade Out %", 5},
        {9, false, "Birth", "Death", -1},
    };
    int32_t id = 0;
    for (const interpolation_case& c : cases) {
        interpolators::float_interpolator interpolator;
        interpolator.interpolation = c.interpolation;
        interpolator.min = 0.2f;
        interpolator.max = 0.7f;
        auto_parameter_float_interpolation parameter("Size", id, interpolator, -2.0f, 3.0f);
        widget* group = build(parameter, 400);
        EXPECT_EQ(group->max_size().x, 200);
        auto* choice = control<combo>(base + id, type_combo);
        ASSERT_NE(choice, nullptr);
        EXPECT_EQ(choice->item_count(), 6);
        EXPECT_EQ(choice->selected_index(), c.selected_index) << c.interpolation;
        EXPECT_EQ(control<slider>(base + id + 1, type_slider) != nullptr, c.param) << c.interpolation;
        auto* first = control<slider>(base + id + 2, type_slider);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->label(), c.first);
        EXPECT_DOUBLE_EQ(first->value(), 0.2f);
        EXPECT_DOUBLE_EQ(first->minimum(), -2.0);
        EXPECT_DOUBLE_EQ(first->maximum(), 3.0);
        auto* second = control<slider>(base + id + 3, type_slider);
        if (c.second) {
            ASSERT_NE(second, nullptr) << c.interpolation;
            EXPECT_EQ(second->label(), c.second);
            EXPECT_DOUBLE_EQ(second->value(), 0.7f);
        } else {
            EXPECT_EQ(second, nullptr) << c.interpolation;
        }
        id += 4;
    }
}

TEST_F(parameter_editor_fixture, colour_interpolation_has_colour_buttons_and_no_fade_entry)
{
    interpolators::float3_interpolator strobe;
    strobe.interpolation = 4;
    strobe.min[0] = 0.5f;
    strobe.max[2] = 0.25f;
    auto_parameter_color_interpolation colour("Tint", 0, strobe);
    widget* group = build(colour);
    EXPECT_EQ(control<combo>(base, type_combo)->item_count(), 5);
    auto* param = control<slider>(base + 1, type_slider);
    ASSERT_NE(param, nullptr);
    EXPECT_EQ(param->label(), "Value");
    EXPECT_EQ(slider_names(group), (std::vector<std::string>{"Value", "R", "G", "B", "R", "G", "B"}));
    EXPECT_EQ(label_texts(group), (std::vector<std::string>{"Birth", "Death"}));
    auto* first_button = control<button>(base + 5, type_button);
    auto* second_button = control<button>(base + 9, type_button);
    ASSERT_NE(first_button, nullptr);
    ASSERT_NE(second_button, nullptr);
    EXPECT_EQ(first_button->foreground_color(), (rgba{0.5, 0, 0, 1}));
    EXPECT_EQ(second_button->second_color(), (rgba{1, 1, 0.25, 1}));
    EXPECT_DOUBLE_EQ(control<slider>(base + 6, type_slider)->value(), 1.0);

    // None: one block captioned "Value", no second block and no param slider.
    interpolators::float3_interpolator none;
    none.interpolation = 1;
    auto_parameter_float3_interpolation position("Position", 20);
    position.interpolator = none;
    widget* plain = build(position);
    EXPECT_EQ(label_texts(plain), (std::vector<std::string>{"Value"}));
    EXPECT_EQ(slider_names(plain), (std::vector<std::string>{"X", "Y", "Z"}));
    EXPECT_EQ(control<slider>(base + 25, type_slider), nullptr);
    EXPECT_EQ(control<combo>(base + 20, type_combo)->item_count(), 5);
}

TEST_F(parameter_editor_fixture, condition_ranges_captions_and_group_id)
{
    auto_parameter_condition velocity("Condition", 30);
    velocity.property = 2;
    velocity.statement = 3;
    velocity.value = 10;
    velocity.high_value = 60;
    velocity.flag_a = true; // closable
    widget* group = build(velocity);
    EXPECT_EQ(group->id(), base + 34);
    EXPECT_TRUE(group->closable());
    EXPECT_EQ(label_texts(group), (std::vector<std::string>{"Low Value", "High Value"}));
    for (int32_t k : {2, 3}) {
        auto* value = control<slider>(base + 30 + k, type_slider);
        ASSERT_NE(value, nullptr) << k;
        EXPECT_DOUBLE_EQ(value->minimum(), 0.0);
        EXPECT_DOUBLE_EQ(value->maximum(), 100.0);
    }
    EXPECT_EQ(control<slider>(base + 35, type_slider), nullptr);

    auto_parameter_condition input("Condition", 40);
    input.property = 3;
    input.statement = 1;
    widget* second = build(input);
    EXPECT_FALSE(second->closable());
    EXPECT_EQ(label_texts(second), (std::vector<std::string>{"Input", "Value"}));
    EXPECT_NE(control<slider>(base + 45, type_slider), nullptr);
    EXPECT_EQ(control<slider>(base + 43, type_slider), nullptr);
    EXPECT_EQ(control<combo>(base + 40, type_combo)->selected_index(), 3);
    EXPECT_EQ(control<combo>(base + 41, type_combo)->selected_index(), 1);

    auto_parameter_condition channel("Condition", 50);
    build(channel);
    EXPECT_DOUBLE_EQ(control<slider>(base + 52, type_slider)->maximum(), 16.0);
}

TEST_F(parameter_editor_fixture, time_and_colour_picker_editors)
{
    auto_parameter_time clock("Clock", 0);
    clock.engine.pause();
    clock.engine.set_current_time(3.0e6);
    build(clock);
    auto* read_out = control<label>(base, type_label);
    ASSERT_NE(read_out, nullptr);
    EXPECT_EQ(read_out->text(), "00:00:03:00");
    EXPECT_EQ(read_out->size(), point(184, 16));
    EXPECT_EQ(control<button>(base + 1, type_button)->label(), "Play");
    auto* speed = control<slider>(base + 2, type_slider);
    EXPECT_DOUBLE_EQ(speed->minimum(), -5.0);
    EXPECT_DOUBLE_EQ(speed->maximum(), 5.0);

    auto_parameter_color_picker colour("Colour", 10, 0.1f, 0.2f, 0.3f);
    widget* group = build(colour);
    EXPECT_EQ(slider_names(group), (std::vector<std::string>{"R", "G", "B"}));
    auto* swatch = control<button>(base + 13, type_button);
    ASSERT_NE(swatch, nullptr);
    EXPECT_EQ(swatch->label(), "Color");
    EXPECT_EQ(swatch->foreground_color(), (rgba{0.1f, 0.2f, 0.3f, 1.0}));
}

TEST_F(parameter_editor_fixture, fill_editor_folds_titled_groups_by_is_expandable)
{
    EXPECT_EQ(fill_editor(nullptr, base, width), nullptr);
    auto_parameter_text text("Name", 1, "abc"); // expandable
    auto_parameter_float value("Value", 2);     // not expandable
    auto_parameter_bool flag("Flag", 3);        // not expandable, but nothing to fold to
    auto open = fill_editor(&text, base, width);
    auto folded = fill_editor(&value, base, width);
    auto bare = fill_editor(&flag, base, width);
    ASSERT_TRUE(open && folded && bare);
    EXPECT_FALSE(open->is_minimized());
    EXPECT_TRUE(folded->is_minimized());
    EXPECT_FALSE(bare->is_minimized());
    EXPECT_GT(bare->size().y, 0);
}

} // namespace vesk::vglui::test
