// Parameter editors at work: events of the controls applied to the parameters, editors refreshed from the
// parameters, and events filled from the parameters.

#include "tests/vesk/gl/ui/vglui/auto_parameter_visitor_fixture.h"
#include "vesk/gl/ui/vglui/message_box.h"

#include <gtest/gtest.h>

namespace vesk::vglui::test {

using auto_parameter_handler::apply_event;
using auto_parameter_handler::auto_parameter_update_vglui_visitor;
using auto_parameter_handler::auto_parameter_vglui_callback_visitor;
using auto_parameter_handler::auto_parameter_vglui_fill_event_data_visitor;
using auto_parameter_handler::update_editor;

namespace {

event slider_event(int32_t id, double value, const std::string& string_id = {})
{
    event e(type_slider, id, value);
    e.string_id = string_id;
    return e;
}

event picker_event(int32_t id, double r, double g, double b, const std::string& string_id = {})
{
    event e(type_color_picker, id);
    e.string_id = string_id;
    e.a_data = r;
    e.b_data = g;
    e.c_data = b;
    return e;
}

} // namespace

TEST_F(parameter_editor_fixture, typed_int_text_sets_the_value_only_when_it_is_a_whole_number)
{
    struct typed_case {
        const char* text;
        int32_t expected;
        bool kept;
    };
    for (const typed_case& c : {typed_case{"-42", -42, false}, typed_case{"17", 17, false}, typed_case{" 8 ", 8, false},
                                typed_case{"", 5, true}, typed_case{"-", 5, true}, typed_case{"abc", 5, true},
                                typed_case{"12abc", 5, true}, typed_case{"99999999999", 5, true}}) {
        auto_parameter_int parameter("Count", 3, 5);
        event typed(type_label, base + 3);
        typed.s_value = c.text;
        apply_event(&parameter, 3, typed);
        EXPECT_EQ(parameter.value, c.expected) << '"' << c.text << '"';
        EXPECT_EQ(parameter.refresh_mode, c.kept ? refresh_update : refresh_none) << '"' << c.text << '"';
    }
}

TEST_F(parameter_editor_fixture, a_lone_minus_typed_into_the_int_editor_keeps_the_value_and_refreshes_the_label)
{
    auto_parameter_int parameter("Count", 3, 5);
    build(parameter);
    auto* field = control<label>(base + 3, type_label);
    ASSERT_NE(field, nullptr);

    // Typed through the label: the commit reaches the owner as the label's rename event.
    field->set_editing(true);
    ASSERT_TRUE(field->insert_text("-"));
    field->set_editing(false);
    ui_->process_pending_events();
    ASSERT_EQ(delivered_.size(), 1u);
    const event& committed = delivered_.front();
    EXPECT_EQ(committed.s_value, "-");
    apply_event(&parameter, committed.id - base, committed);
    EXPECT_EQ(parameter.value, 5);
    ASSERT_EQ(parameter.refresh_mode, refresh_update);

    // The owner's refresh puts the kept value back into the label.
    update_editor(&parameter, parameter.id, panel_, base, "");
    EXPECT_EQ(field->text(), "5");
}

TEST_F(parameter_editor_fixture, a_click_on_the_bool_editor_reaches_its_parameter_through_the_owner)
{
    auto_parameter_bool flag("Loop", 6, false);
    panel_->set_position(0, 0);
    build(flag, 180);
    ui_->draw(); // lays the panel out
    auto* switch_control = control<toggle>(base + 6, type_toggle);
    ASSERT_NE(switch_control, nullptr);
    const point centre = switch_control->global_position() + point(20, 8);
    ui_->mouse_event(centre.x, centre.y, mouse_button::left, mouse_state::press);
    ui_->mouse_event(centre.x, centre.y, mouse_button::left, mouse_state::release);
    ui_->process_pending_events();

    // The owner maps the UI id back to the parameter and applies the event.
    bool applied = false;
    for (const event& delivered : delivered_)
        if (delivered.id == base + flag.id) {
            apply_event(&flag, delivered.id - base, delivered);
            applied = true;
        }
    EXPECT_TRUE(applied);
    EXPECT_TRUE(switch_control->value());
    EXPECT_TRUE(flag.value);
}

TEST_F(parameter_editor_fixture, value_events_of_the_simple_kinds)
{
    auto_parameter_bool flag("Flag", 0);
    event on(type_toggle, base, true);
    apply_event(&flag, 0, on);
    EXPECT_TRUE(flag.value);

    auto_parameter_float gain("Gain", 1, 0.5f, 0.0f, 1.0f);
    apply_event(&gain, 1, slider_event(base + 1, 7.5)); // no clamping
    EXPECT_FLOAT_EQ(gain.value, 7.5f);

    auto_parameter_float4 vector("Vector", 10);
    apply_event(&vector, 11, slider_event(base + 11, 2.0));
    apply_event(&vector, 13, slider_event(base + 13, 4.0));
    apply_event(&vector, 14, slider_event(base + 14, 9.0)); // outside the components
    EXPECT_EQ(vector.value, (std::array<float, 4>{0, 2, 0, 4}));

    auto_parameter_text text("Name", 20);
    event renamed(type_label, base + 20);
    renamed.s_value = "stage left";
    apply_event(&text, 20, renamed);
    EXPECT_EQ(text.text, "stage left");

    auto_parameter_selection choice("Mode", 21, {{0, "A"}, {1, "B"}}, 0);
    event chosen(type_combo, base + 21, 1);
    chosen.s_value = "B";
    apply_event(&choice, 21, chosen);
    EXPECT_EQ(choice.value, 1);
    EXPECT_EQ(choice.selected_name, "B");
}

TEST_F(parameter_editor_fixture, layout_changes_ask_for_a_rebuild)
{
    auto_parameter_float_interpolation single("Size", 0);
    apply_event(&single, 0, event(type_combo, base, 4));
    EXPECT_EQ(single.interpolator.interpolation, 4);
    EXPECT_EQ(single.refresh_mode, refresh_rebuild);

    auto_parameter_float3_interpolation triple("Position", 10);
    apply_event(&triple, 16, slider_event(base + 16, 0.75));
    EXPECT_FLOAT_EQ(triple.interpolator.max[1], 0.75f);
    EXPECT_EQ(triple.refresh_mode, refresh_none);
    apply_event(&triple, 10, event(type_combo, base + 10, 1));
    EXPECT_EQ(triple.refresh_mode, refresh_rebuild);

    auto_parameter_condition condition("Condition", 20);
    apply_event(&condition, 23, slider_event(base + 23, 0.9));
    EXPECT_FLOAT_EQ(condition.high_value, 0.9f);
    EXPECT_EQ(condition.refresh_mode, refresh_none);
    apply_event(&condition, 21, event(type_combo, base + 21, 3));
    EXPECT_EQ(condition.statement, 3);
    EXPECT_EQ(condition.refresh_mode, refresh_rebuild);

    // The rebuilt editor of a strobe interpolation has its param slider.
    single.refresh_mode = refresh_none;
    build(single);
    EXPECT_NE(control<slider>(base + 1, type_slider), nullptr);

    // Closing the condition's group marks it closed; other kinds of events of the group do not.
    event moved(type_widget, base + 24);
    moved.event_type = event_move;
    apply_event(&condition, 24, moved);
    EXPECT_FALSE(condition.flag_b);
    event closed(type_widget, base + 24);
    closed.event_type = event_close;
    apply_event(&condition, 24, closed);
    EXPECT_TRUE(condition.flag_b);
}

TEST_F(parameter_editor_fixture, colour_picker_events_move_the_sliders_and_paint_the_button)
{
    auto_parameter_color_picker colour("Tint", 0, 0.1f, 0.2f, 0.3f);
    build(colour);
    panel_->set_string_id("fx 3", true, true);
    for (int k = 0; k < 4; ++k)
        ASSERT_NE(panel_->get_item(base + k, "fx 3", type_any), nullptr) << k;

    apply_event(&colour, 0, picker_event(base, 0.9, 0.8, 0.7, "fx 3"));
    EXPECT_FLOAT_EQ(colour.r, 0.9f);
    EXPECT_FLOAT_EQ(colour.b, 0.7f);
    EXPECT_DOUBLE_EQ(control<slider>(base + 1, type_slider)->value(), 0.8f);
    EXPECT_EQ(control<button>(base + 3, type_button)->foreground_color(), (rgba{0.9f, 0.8f, 0.7f, 1.0}));

    apply_event(&colour, 1, slider_event(base + 1, 0.5, "fx 3"));
    EXPECT_FLOAT_EQ(colour.g, 0.5f);
    EXPECT_EQ(control<button>(base + 3, type_button)->second_color(), (rgba{0.9f, 0.5f, 0.7f, 1.0}));

    // The colour button opens the shared picker, aimed at the R slider; its choice comes back for component 0.
    event pressed(type_button, base + 3);
    pressed.string_id = "fx 3";
    apply_event(&colour, 3, pressed);
    color_picker* picker = nullptr;
    for (container* window : ui_->containers())
        if (window->label() == "Tint")
            picker = dynamic_cast<color_picker*>(window->first_item(type_color_picker));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->target_id(), base);
    EXPECT_EQ(picker->target_string_id(), "fx 3");
    EXPECT_EQ(picker->color(), (rgba{0.9f, 0.5f, 0.7f, 1.0}));
    picker->set_color({0.0, 1.0, 0.0, 1.0});
    picker->send_value_event();
    ui_->process_pending_events();
    ASSERT_EQ(delivered_.size(), 1u);
    apply_event(&colour, delivered_[0].id - base, delivered_[0]);
    EXPECT_FLOAT_EQ(colour.r, 0.0f);
    EXPECT_FLOAT_EQ(colour.g, 1.0f);
    EXPECT_DOUBLE_EQ(control<slider>(base + 1, type_slider)->value(), 1.0);

    // Opening it again reuses the one window.
    const size_t windows = ui_->containers().size();
    apply_event(&colour, 3, pressed);
    EXPECT_EQ(ui_->containers().size(), windows);
}

TEST_F(parameter_editor_fixture, colour_interpolation_picker_events_paint_buttons_but_leave_sliders)
{
    interpolators::float3_interpolator linear;
    auto_parameter_color_interpolation colour("Tint", 0, linear);
    build(colour);
    apply_event(&colour, 6, picker_event(base + 6, 0.4, 0.5, 0.6));
    EXPECT_FLOAT_EQ(colour.interpolator.max[0], 0.4f);
    EXPECT_FLOAT_EQ(colour.interpolator.max[2], 0.6f);
    EXPECT_DOUBLE_EQ(control<slider>(base + 6, type_slider)->value(), 1.0);
    EXPECT_EQ(control<button>(base + 9, type_button)->foreground_color(), (rgba{0.4f, 0.5f, 0.6f, 1.0}));
    EXPECT_EQ(control<button>(base + 5, type_button)->foreground_color(), (rgba{0, 0, 0, 1}));

    apply_event(&colour, 3, slider_event(base + 3, 0.25));
    EXPECT_FLOAT_EQ(colour.interpolator.min[1], 0.25f);
    EXPECT_EQ(control<button>(base + 5, type_button)->foreground_color(), (rgba{0, 0.25, 0, 1}));
}

TEST_F(parameter_editor_fixture, play_pause_follows_the_sender_for_forwarded_clicks)
{
    auto_parameter_time clock("Clock", 0);
    clock.engine.pause();
    event forwarded(type_button, base + 1);
    forwarded.network_event = true;
    forwarded.b_value = true; // playing on the sending server
    apply_event(&clock, 1, forwarded);
    EXPECT_EQ(clock.engine.get_speed(), 0.0);

    event local(type_button, base + 1);
    auto_parameter_vglui_callback_visitor play(1, local);
    clock.accept(play);
    EXPECT_EQ(clock.engine.get_speed(), 1.0);
    EXPECT_FALSE(play.event_copy().b_value); // it was stopped
    auto_parameter_vglui_callback_visitor pause(1, local);
    clock.accept(pause);
    EXPECT_EQ(clock.engine.get_speed(), 0.0);
    EXPECT_TRUE(pause.event_copy().b_value);

    event typed(type_label, base);
    typed.s_value = "00:01:00:00";
    apply_event(&clock, 0, typed);
    EXPECT_NEAR(clock.engine.get_current_time(), 60.0e6, 1.0);
    typed.s_value = "not a time";
    apply_event(&clock, 0, typed);
    EXPECT_NEAR(clock.engine.get_current_time(), 60.0e6, 1.0);

    apply_event(&clock, 2, slider_event(base + 2, -2.0));
    EXPECT_EQ(clock.engine.get_speed(), -2.0);
}

TEST_F(parameter_editor_fixture, media_selection_dialog_choices_and_refresh)
{
    auto_parameter_media_selection_popup media("Clip", 10, "graph 7");
    media.playlist_items = {{0, "Intro"}, {1, "Finale"}};
    media.media_items = {{4, "fireworks.mov"}, {5, "smoke.mov"}};
    media.media_value = 5;
    media.selected_media = "smoke.mov";

    event forwarded(type_button, base + 10);
    forwarded.network_event = true;
    apply_event(&media, 10, forwarded);
    EXPECT_TRUE(ui_->message_boxes().empty());

    apply_event(&media, 10, event(type_button, base + 10));
    ASSERT_EQ(ui_->message_boxes().size(), 1u);
    auto* box = dynamic_cast<message_box*>(ui_->message_boxes().front());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->title(), "Media Selection");
    EXPECT_TRUE(box->modal());
    auto* playlists = dynamic_cast<combo*>(box->get_item(base + 11, "graph 7", type_combo));
    auto* clips = dynamic_cast<combo*>(box->get_item(base + 12, "graph 7", type_combo));
    ASSERT_TRUE(playlists && clips);
    EXPECT_EQ(playlists->item_count(), 0);

    // The owner fills the dialog by refreshing the parameter.
    auto_parameter_update_vglui_visitor refresh(10, panel_, base, "");
    media.accept(refresh);
    ASSERT_EQ(playlists->item_count(), 3);
    EXPECT_EQ(playlists->get_item(0)->text, "--Select Playlist--");
    EXPECT_EQ(playlists->get_selected_value(), -1);
    ASSERT_EQ(clips->item_count(), 3);
    EXPECT_EQ(clips->get_selected_text(), "smoke.mov");

    // Choosing a playlist resets the media choice.
    event playlist(type_combo, base + 11, 1);
    playlist.s_value = "Finale";
    apply_event(&media, 11, playlist);
    EXPECT_EQ(media.playlist_value, 1);
    EXPECT_EQ(media.selected_playlist, "Finale");
    EXPECT_EQ(media.media_value, -1);
    EXPECT_EQ(media.selected_media, "--Select Media--");
    media.accept(refresh);
    EXPECT_EQ(playlists->get_selected_text(), "Finale");
    EXPECT_EQ(clips->get_selected_value(), -1);

    // "Ok" reaches the owner with the parameter's string id as component 3 and changes nothing in it.
    ASSERT_TRUE(box->key_event(message_box::key_enter, key_state::pressed));
    ui_->process_pending_events();
    ASSERT_FALSE(delivered_.empty());
    EXPECT_EQ(delivered_.front().id, base + 13);
    EXPECT_EQ(delivered_.front().string_id, "graph 7");
    const int32_t playlist_before = media.playlist_value;
    apply_event(&media, 13, delivered_.front());
    EXPECT_EQ(media.playlist_value, playlist_before);
}

TEST_F(parameter_editor_fixture, refresh_by_parameter_or_by_component)
{
    auto_parameter_float2 pair("Pair", 0);
    build(pair);
    pair.value = {3.0f, 4.0f}; // outside the sliders' range: taken as is
    auto_parameter_update_vglui_visitor only_y(1, panel_, base, "");
    pair.accept(only_y);
    EXPECT_DOUBLE_EQ(control<slider>(base, type_slider)->value(), 0.0);
    EXPECT_DOUBLE_EQ(control<slider>(base + 1, type_slider)->value(), 4.0);
    auto_parameter_update_vglui_visitor both(0, panel_, base, "");
    pair.accept(both);
    EXPECT_DOUBLE_EQ(control<slider>(base, type_slider)->value(), 3.0);

    auto_parameter_color_picker colour("Tint", 7);
    build(colour);
    colour.r = colour.g = colour.b = 0.5f;
    auto_parameter_update_vglui_visitor green(8, panel_, base, "");
    colour.accept(green);
    EXPECT_DOUBLE_EQ(control<slider>(base + 7, type_slider)->value(), 0.0);
    EXPECT_DOUBLE_EQ(control<slider>(base + 8, type_slider)->value(), 0.5);
    EXPECT_DOUBLE_EQ(control<slider>(base + 9, type_slider)->value(), 0.0);

    auto_parameter_selection choice("Mode", 20, {{0, "A"}}, 0);
    build(choice);
    choice.items = {{0, "A"}, {1, "B"}, {2, "C"}};
    choice.value = -1;
    choice.selected_name = "C";
    update_editor(&choice, 20, panel_, base, "");
    EXPECT_EQ(control<combo>(base + 20, type_combo)->item_count(), 3);
    EXPECT_EQ(control<combo>(base + 20, type_combo)->selected_index(), 2);

    auto_parameter_float gain("Gain", 30, 0.5f, 0.0f, 1.0f);
    build(gain);
    gain.value = 2.0f;
    gain.max = 4.0f;
    gain.is_enabled = false;
    gain.is_visible = false;
    update_editor(&gain, 30, panel_, base, "");
    auto* slider_control = control<slider>(base + 30, type_slider);
    EXPECT_DOUBLE_EQ(slider_control->value(), 2.0);
    EXPECT_DOUBLE_EQ(slider_control->maximum(), 4.0);
    EXPECT_FALSE(slider_control->enabled());
    EXPECT_FALSE(slider_control->visible_flag());

    // Controls under another string id, or of the wrong kind, are skipped.
    gain.value = 0.25f;
    update_editor(&gain, 30, panel_, base, "other");
    EXPECT_DOUBLE_EQ(slider_control->value(), 2.0);
    auto_parameter_bool mismatched("Flag", 30, true);
    update_editor(&mismatched, 30, panel_, base, "");
    EXPECT_DOUBLE_EQ(slider_control->value(), 2.0);
    update_editor(&gain, 30, nullptr, base, "");
}

TEST_F(parameter_editor_fixture, events_filled_from_parameters)
{
    auto untouched = [] {
        event e(type_slider, 99);
        e.d_value = -1;
        e.i_value = -1;
        e.s_value = "keep";
        e.s_data = "keep";
        return e;
    };
    auto fill = [&](auto_parameter& parameter, int32_t index) {
        event e = untouched();
        auto_parameter_vglui_fill_event_data_visitor visitor(index, e);
        parameter.accept(visitor);
        return e;
    };

    auto_parameter_int count("Count", 0, -42);
    event e = fill(count, 0);
    EXPECT_EQ(e.s_value, "-42");
    EXPECT_EQ(e.d_value, -1);
    EXPECT_EQ(e.id, 99);
    EXPECT_EQ(e.s_data, "keep");

    auto_parameter_float3 vector("Vector", 10, {1, 2, 3});
    EXPECT_EQ(fill(vector, 12).d_value, 3.0);
    EXPECT_EQ(fill(vector, 13).d_value, -1.0);

    auto_parameter_selection choice("Mode", 20, {{4, "Four"}}, 4);
    e = fill(choice, 20);
    EXPECT_EQ(e.i_value, 4);
    EXPECT_EQ(e.s_value, "Four");

    auto_parameter_color_picker colour("Tint", 30, 0.1f, 0.2f, 0.3f);
    e = fill(colour, 31);
    EXPECT_FLOAT_EQ(float(e.d_value), 0.2f);
    EXPECT_FLOAT_EQ(float(e.c_data), 0.3f);
    e = fill(colour, 33);
    EXPECT_EQ(e.d_value, -1.0);
    EXPECT_FLOAT_EQ(float(e.a_data), 0.1f);

    interpolators::float3_interpolator values;
    values.max[0] = 0.6f;
    values.max[1] = 0.7f;
    auto_parameter_color_interpolation gradient("Gradient", 40, values);
    e = fill(gradient, 46);
    EXPECT_FLOAT_EQ(float(e.d_value), 0.6f);
    EXPECT_FLOAT_EQ(float(e.b_data), 0.7f);
    e = fill(gradient, 45);
    EXPECT_EQ(e.d_value, -1.0);
    EXPECT_EQ(e.a_data, -1.0);

    auto_parameter_condition condition("Condition", 50);
    condition.input = 0.5f;
    EXPECT_EQ(fill(condition, 55).d_value, 0.5);
    EXPECT_EQ(fill(condition, 54).d_value, -1.0);

    auto_parameter_media_selection_popup media("Clip", 60, "g");
    e = fill(media, 62);
    EXPECT_EQ(e.i_value, -1);
    EXPECT_EQ(e.s_value, "--Select Media--");
    EXPECT_EQ(fill(media, 60).s_value, "keep");

    auto_parameter_time clock("Clock", 70);
    clock.engine.set_speed(2.0);
    EXPECT_EQ(fill(clock, 72).d_value, 2.0);
    EXPECT_EQ(fill(clock, 71).s_value, "keep");
}

} // namespace vesk::vglui::test
