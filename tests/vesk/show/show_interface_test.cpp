#include "tests/vesk/show/show_test_support.h"
#include "tests/vesk/show/state_test_support.h"

#include "vesk/show/color_correction_interface.h"
#include "vesk/show/control_type_factory.h"
#include "vesk/show/keyframe_parameter_table.h"
#include "vesk/show/show_ui_ids.h"
#include "vesk/timing/clock/clocks.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace vesk::show {
namespace {

using test::module_calls;
using test::seconds;
using test::show_fixture;

TEST_F(show_fixture, the_modules_are_built_in_order_wired_to_the_show_and_carry_their_mask_bits)
{
    show_controller& c = show.controller();
    // Construction order is member order: clip panels first, effect graphs last (destroyed in reverse).
    const std::vector<const void*> members = {&c.layer_interface,        &c.time_line,           &c.time_code_interface,
                                              &c.media_file_interface,   &c.rendering_interface, &c.keyframe_editor,
                                              &c.preview_window_manager, &c.fx_graph_interface};
    for (size_t i = 1; i < members.size(); ++i)
        EXPECT_LT(members[i - 1], members[i]) << "member " << i;
    const std::vector<int32_t> ids = {2, 1, 4, 3, 0, 5, 7, 9};
    const std::vector<show_controller_module*> modules = {
        &c.layer_interface,     &c.time_line,       &c.time_code_interface,    &c.media_file_interface,
        &c.rendering_interface, &c.keyframe_editor, &c.preview_window_manager, &c.fx_graph_interface};
    for (size_t i = 0; i < modules.size(); ++i) {
        EXPECT_EQ(modules[i]->get_type_id(), ids[i]);
        EXPECT_EQ(modules[i]->get_show_data(), &show.data());
        EXPECT_TRUE(static_cast<bool>(modules[i]->update_callback_func_));
    }
    EXPECT_EQ(c.layer_interface.preview_windows, &c.preview_window_manager);
    EXPECT_EQ(c.time_line.keyframes, &c.keyframe_editor);
    EXPECT_EQ(c.rendering_interface.sequences, &show.data().sequences);
    EXPECT_EQ(c.time_code_interface.base_item_id, ui_ids::no_item_id);
    EXPECT_EQ(show.data().sequences.time_codes, show.data().time_codes);
}

TEST_F(show_fixture, the_interface_refresh_runs_the_marked_modules_in_its_order_once_and_clears_the_mask)
{
    module_calls recorded;
    // Requests from three modules and one explicit mask; two of them twice: one refresh each.
    show.controller().fx_graph_interface.call_update_callback(type::update_modules);
    show.controller().layer_interface.call_update_callback(type::update_modules);
    show.controller().layer_interface.call_update_callback(type::update_modules);
    show.controller().media_file_interface.call_update_callback(type::update_modules);
    EXPECT_EQ(show.pending_update_mask.word, 0x20Cu);
    show.update_vglui_interface();
    EXPECT_EQ(recorded.calls, (std::vector<std::string>{"2:update_audio_config_w", "9:refresh_panels"}));
    EXPECT_EQ(show.pending_update_mask.word, 0u);

    // Every bit: bits 3, 6, 8 and the others past 9 have no step; the order is 0, 1, 4, 5, 2, 7, 9.
    recorded.calls.clear();
    show.controller().layer_interface.has_clip_panel = true;
    show.request_full_update();
    show.update_vglui_interface();
    EXPECT_EQ(recorded.calls, (std::vector<std::string>{"0:refresh_panel", "1:update_toolbar_w", "4:update_vglui",
                                                        "5:update_vglui_interface", "2:update_clip_properties_w",
                                                        "2:update_clip_header_w", "2:update_audio_config_w",
                                                        "7:update_vglui_interface", "9:refresh_panels"}));
    EXPECT_EQ(show.pending_update_mask.word, 0u);
}

TEST_F(show_fixture, a_bit_past_the_mask_and_a_module_without_callback_are_reported_and_change_nothing)
{
    test::log_mark mark;
    show.request_module_update(32);
    show.request_module_update(300); // would wrap to bit 44 % 256 if narrowed before the check
    EXPECT_EQ(show.pending_update_mask.word, 0u);
    EXPECT_EQ(mark.count_containing("bit_field::set_bit_value : invalid bit index"), 2u);
    show.request_module_update(31);
    EXPECT_EQ(show.pending_update_mask.word, 0x80000000u);

    show.pending_update_mask.word = 0;
    keyframe_editor detached;
    detached.call_update_callback(type::update_modules);
    EXPECT_EQ(mark.count_containing("show_controllermodulecall_update_callback"), 0u);
    EXPECT_EQ(mark.count_containing("show_controller_modulecall_update_callback : callback not valid"), 1u);
    EXPECT_EQ(show.pending_update_mask.word, 0u);
}

TEST_F(show_fixture, kinds_without_an_action_change_nothing)
{
    module_calls recorded;
    for (int32_t kind : {0, 5, 25, -1, 1000}) {
        type::show_update_event event;
        event.kind = kind;
        event.mask.word = 0xFFFFFFFFu;
        show.on_update(event);
    }
    EXPECT_EQ(show.pending_update_mask.word, 0u);
    EXPECT_TRUE(recorded.calls.empty());
    // Kinds that take data do nothing without it.
    for (int32_t kind : {6, 8, 18, 19, 22}) {
        type::show_update_event event;
        event.kind = kind;
        if (kind != 6)
            show.on_update(event);
    }
    EXPECT_EQ(show.pending_update_mask.word, 0u);
}

TEST_F(show_fixture, events_reach_the_module_the_mask_names)
{
    module_calls recorded;
    show.controller().preview_window_manager.windows.resize(2);
    type::module_text text{"clip", 3};
    type::show_update_event event{type::send_text_to_module, {}, &text};
    event.mask.set_bit_value(module_preview_window_manager, true);
    show.on_update(event);
    for (const auto& w : show.controller().preview_window_manager.windows)
        EXPECT_EQ(w.source_index, 3);
    text.id = -1; // a negative id leaves the windows' sources
    show.on_update(event);
    EXPECT_EQ(show.controller().preview_window_manager.windows[0].source_index, 3);

    bool option = true;
    type::show_update_event preview{type::set_preview_option, {}, &option};
    show.on_update(preview); // no bit 7: nothing
    EXPECT_FALSE(show.controller().preview_window_manager.preview_option);
    preview.mask.set_bit_value(module_preview_window_manager, true);
    show.on_update(preview);
    EXPECT_TRUE(show.controller().preview_window_manager.preview_option);

    show.controller().keyframe_editor.views.resize(2);
    show.controller().keyframe_editor.views[1].linked = false;
    type::view_range range{1.0, 2.0, 3.0, 4.0, true};
    type::show_update_event ranged{type::set_view_range, {}, &range};
    show.on_update(ranged);
    const auto& views = show.controller().keyframe_editor.views;
    EXPECT_EQ(views[0].time_max, 2.0);
    EXPECT_EQ(views[0].second_max, 0.0); // locked: the second range stays
    EXPECT_EQ(views[0].zoom_slider_updates, 1);
    EXPECT_EQ(views[1].time_max, 0.0); // not linked
    EXPECT_EQ(recorded.calls, (std::vector<std::string>{"1:set_view_range"}));

    // A speed goes to the clock, the time line's transport and the players, in that order.
    recorded.calls.clear();
    double speed = 0.5;
    type::show_update_event speed_event{type::set_speed, {}, &speed};
    show.on_update(speed_event);
    EXPECT_EQ(show.data().show_clock.get_speed(), 0.5);
    EXPECT_EQ(recorded.calls, (std::vector<std::string>{"1:set_play_speed", "2:apply_play_speed"}));
}

TEST_F(show_fixture, an_object_search_visits_the_kinds_in_order_and_keeps_entries_already_there)
{
    std::vector<std::string> visited;
    show_outside_services services;
    services.find_fx_graph_ids = [&](const std::string&) {
        visited.push_back("graphs");
        return std::vector<int32_t>{1};
    };
    services.find_cues = [&](const std::string&) {
        visited.push_back("cues");
        return std::vector<int32_t>{2};
    };
    services.find_input_devices = [&](const std::string&) {
        visited.push_back("devices");
        return std::vector<int32_t>{};
    };
    services.find_shadow_sessions = [&](const std::string&) {
        visited.push_back("sessions");
        return std::vector<int32_t>{};
    };
    services.find_scene_objects = [&](const std::string&) {
        visited.push_back("scene");
        return std::vector<int32_t>{};
    };
    set_show_outside_services(services);
    add_layer("Red Car front")->id;
    add_layer("red only");
    show.data().sequences.add_composition()->name = "CAR red";

    std::map<int32_t, std::vector<int32_t>> found;
    found[5] = {99}; // an entry already present stays as it was
    type::object_search_request request{&found, "  RED  car ", -1};
    type::show_update_event event{type::search_objects, {}, &request};
    show.on_update(event);
    EXPECT_EQ(visited, (std::vector<std::string>{"graphs", "devices", "sessions", "scene"}));
    EXPECT_EQ(found.size(), 7u);
    EXPECT_EQ(found[5], std::vector<int32_t>{99});
    EXPECT_EQ(found[20].size(), 1u);
    EXPECT_EQ(found[12].size(), 1u); // "red only" lacks car

    std::map<int32_t, std::vector<int32_t>> none;
    type::object_search_request other{&none, "", 3};
    type::show_update_event other_event{type::search_objects, {}, &other};
    show.on_update(other_event);
    EXPECT_TRUE(none.empty());
}

TEST(show_text_match, every_word_in_any_case_and_place)
{
    struct row {
        const char* name;
        const char* text;
        bool match;
    };
    const row rows[] = {
        {"Red Car", "", true},          {"anything", "   ", true},   {"the car is RED", "RED  car", true},
        {"red only", "red car", false}, {"Redcar", "car red", true}, {"blue", "red", false},
    };
    for (const row& r : rows)
        EXPECT_EQ(contains_all_words(r.name, r.text), r.match) << r.name << " / " << r.text;
}

TEST_F(show_fixture, a_composition_seek_sets_the_free_run_clock_of_the_clip_layer)
{
    sequence* composition = show.data().sequences.add_composition();
    composition->duration = seconds(10.0);
    show.data().sequences.set_current_sequence_id(first().id);
    layer* row = add_layer();
    auto clip = add_clip(row, 0.0, clip_type_composition, 20.0);
    clip->state.composition.id = composition->id;
    clip->selected = true;
    struct row_case {
        double speed;
        double in_s;
        double out_s;
        double time_s;
        int64_t expected_ms;
    };
    const row_case cases[] = {
        {-2.0, 1.0, 1.0, 4.0, 3000}, // reverse, equal in and out: (10 000 - 4 000) / 2
        {0.0, 1.0, 1.0, 4.0, 3000},  // speed 0: no division
        {-1.0, 1.0, 6.0, 4.0, 2000}, // reverse: from the out point
        {2.0, 1.0, 5.0, 4.0, 1500},  // forward: (4 000 - 1 000) / 2
        {1.0, 5.0, 8.0, 4.0, 5000},  // before the in point: the in point
        {-3.0, 1.0, 1.0, 4.0, 2000}, // truncated to whole ms
    };
    for (const row_case& r : cases) {
        clip->speed = r.speed;
        clip->state.offset_start = seconds(r.in_s);
        clip->state.offset_end = seconds(r.out_s);
        EXPECT_EQ(composition_seek_ms(*clip, *composition, seconds(r.time_s)), r.expected_ms) << "speed " << r.speed;
    }
    // Through the show: the layer's free-run clock reads that position (now - offset).
    clip->speed = -2.0;
    clip->state.offset_end = seconds(1.0);
    type::seek_request request{seconds(4.0), 0, true, false};
    type::show_update_event event{type::seek, {}, &request};
    const int64_t before = static_cast<int64_t>(timing::get_milliseconds64());
    show.on_update(event);
    const int64_t after = static_cast<int64_t>(timing::get_milliseconds64());
    EXPECT_GE(static_cast<double>(after) - row->free_run_offset_ms, 3000.0);
    EXPECT_LE(static_cast<double>(before) - row->free_run_offset_ms, 3000.0);
}

TEST_F(show_fixture, used_objects_come_from_clips_and_graph_cue_modules)
{
    show_outside_services services;
    services.get_graph_cue_ids = [] { return std::set<int32_t>{42}; };
    set_show_outside_services(services);
    layer* row = add_layer();
    add_clip(row, 0.0, clip_type_cue, 1.0)->state.cue_id = 7;
    add_clip(row, 2.0, clip_type_fx_graph, 1.0)->state.fx_graph_source.graph_id = 3;
    std::set<int32_t> cues;
    show.get_used_object_ids(cues, clip_type_cue);
    EXPECT_EQ(cues, (std::set<int32_t>{7, 42}));
    std::set<int32_t> graphs;
    type::show_update_event event{type::get_used_fx_graphs, {}, &graphs};
    show.on_update(event);
    EXPECT_EQ(graphs, std::set<int32_t>{3});
    std::set<int32_t> media;
    show.get_used_object_ids(media, clip_type_media);
    EXPECT_TRUE(media.empty());
}

TEST_F(show_fixture, the_dmx_control_types_of_the_show)
{
    EXPECT_EQ(one_at_a_time_hash("Media"), 0xFD177547u);
    EXPECT_EQ(one_at_a_time_hash("Timeline"), 0xDB358AFEu);
    EXPECT_EQ(show.media_category_key(), 0xFD177547u);
    EXPECT_EQ(show.timeline_category_key(), 0xDB358AFEu);

    // 42 clip parameters, all in the clip parameter table, and 16 effect parameters; registering again adds none.
    control_type_factory& factory = dmx_manager::instance().get_control_type_factory();
    factory.clear();
    show.register_dmx_control_types();
    show.register_dmx_control_types();
    const auto& media = factory.get_control_types(0xFD177547u);
    ASSERT_EQ(media.size(), 58u);
    EXPECT_EQ(media.front().id, 147);
    EXPECT_EQ(media.front().cn, "Selection");
    EXPECT_EQ(media.front().value.depth, 1);
    EXPECT_EQ(media[3].id, 5);
    EXPECT_EQ(media[3].value.depth, 2);
    const keyframe_parameter_descriptor* opacity = keyframe_parameter_table::instance().find(5);
    ASSERT_NE(opacity, nullptr);
    EXPECT_EQ(media[3].name, opacity->name);
    EXPECT_EQ(media[3].value.max_value, opacity->max);
    EXPECT_EQ(media[3].value.value, opacity->default_value);
    EXPECT_EQ(media.back().name, "FX Parameter 16");
    EXPECT_EQ(media.back().id, 174);
    const auto& timeline = factory.get_control_types(0xDB358AFEu);
    ASSERT_EQ(timeline.size(), 2u);
    EXPECT_EQ(timeline[0].name, "time strobe");
    EXPECT_EQ(timeline[1].value.max_value, 255.0);

    test::log_mark mark;
    control_type twice = media.front();
    EXPECT_FALSE(factory.add_control_type(twice));
    EXPECT_EQ(mark.count_containing("it == control_type_collection_.end()"), 1u);
    EXPECT_EQ(factory.get_control_types(0xFD177547u).size(), 58u);
}

TEST_F(show_fixture, time_code_play_and_pause_click_the_time_line_buttons)
{
    std::vector<std::pair<int32_t, std::string>> sent;
    show.base_item_id = ui_ids::show_base_item_id;
    show.set_ui_event_sender([&](int32_t id, int32_t type, const std::string& text) {
        EXPECT_EQ(type, 3);
        sent.emplace_back(id, text);
    });
    time_code_play_callback();
    time_code_pause_callback();
    EXPECT_EQ(sent, (std::vector<std::pair<int32_t, std::string>>{{20001242, "Play"}, {20001243, "Pause"}}));
}

TEST_F(show_fixture, the_colour_correction_reports_through_the_show)
{
    const auto& callback = color_correction_interface::instance().get_show_callback();
    ASSERT_TRUE(static_cast<bool>(callback));
    type::show_update_event event{type::update_modules, type::update_mask(0x4u), nullptr};
    callback(event);
    EXPECT_EQ(show.pending_update_mask.word, 0x4u);
}

} // namespace
} // namespace vesk::show
