// The primitive preset panel: keys, references, fixture presets, visibility, moving-light points, alignment
// settings and LED quads of the selected primitives; its refresh and its per-primitive events.

#include "vesk/sg/ui/scene_preset_panel.h"

#include "vesk/calibration_tools/fixture_data_source.h"
#include "vesk/core/assert.h"
#include "vesk/core/log_entry.h"
#include "vesk/gl/ui/vglui/button.h"
#include "vesk/gl/ui/vglui/combo.h"
#include "vesk/gl/ui/vglui/contextual_menu.h"
#include "vesk/gl/ui/vglui/event.h"
#include "vesk/gl/ui/vglui/item_host.h"
#include "vesk/gl/ui/vglui/label.h"
#include "vesk/gl/ui/vglui/line.h"
#include "vesk/gl/ui/vglui/list.h"
#include "vesk/gl/ui/vglui/list_item.h"
#include "vesk/gl/ui/vglui/menu_button.h"
#include "vesk/gl/ui/vglui/message_box.h"
#include "vesk/gl/ui/vglui/shortcut.h"
#include "vesk/gl/ui/vglui/slider.h"
#include "vesk/gl/ui/vglui/toggle.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"
#include "vesk/gl/ui/vglui/vglui_types.h"
#include "vesk/gl/ui/vglui/widget.h"
#include "vesk/sg/animation_key.h"
#include "vesk/sg/calibration_clipboard.h"
#include "vesk/sg/depth_sensor_primitive.h"
#include "vesk/sg/fixture_preset.h"
#include "vesk/sg/led_processor.h"
#include "vesk/sg/object.h"
#include "vesk/sg/primitive.h"
#include "vesk/sg/projector.h"
#include "vesk/sg/scene_graph.h"
#include "vesk/sg/scene_graph_edit.h"
#include "vesk/sg/tracking_hub.h"
#include "vesk/sg/view_control.h"
#include "vesk/sg/virtual_camera.h"

#include <algorithm>
#include <vector>

namespace vesk::sg {

namespace {

constexpr int32_t row_width = 115;

bool is_display_or_led(const primitive& p)
{
    return is_display(p) || p.is_type_of(led_processor_type) || p.is_type_of(depth_sensor_type);
}

led_processor_animation_key* current_led_key(primitive& p)
{
    return dynamic_cast<led_processor_animation_key*>(p.get_keys().get_current_key());
}

// A fixture preset remembers where the moving light pointed: the DMX fixture's present pan and tilt. Without
// a DMX service the preset keeps what it had, so a later Save with DMX running is not undone by one without.
void store_fixture_pan_tilt(const projector_animation_key& key, fixture_preset* preset)
{
    if (preset == nullptr)
        return;
    const auto fixtures = calibration_tools::fixture_data_source::instance();
    if (!fixtures) {
        VESK_LOG_ONCE(log_level::warning, "sg.ui",
                      "No DMX fixture service: the fixture preset keeps its pan and tilt. Start the DMX output "
                      "to store the fixture's present pan and tilt.");
        return;
    }
    preset->pan = fixtures->get_fixture_pan(key.fix_id);
    preset->tilt = fixtures->get_fixture_tilt(key.fix_id);
}

void apply_current_view(primitive& p)
{
    if (auto* camera = dynamic_cast<virtual_camera*>(&p))
        camera->apply_current_view_position();
}

vglui::container* titled(const std::string& title, int32_t id, bool horizontal)
{
    auto* group = new vglui::widget(title, id, true, true, false);
    if (horizontal)
        group->set_layout(vglui::layout_horizontal);
    return group;
}

vglui::container* row_of(std::initializer_list<vglui::item*> items)
{
    auto* row = new vglui::container("", scene_preset_panel::no_id, true, false, false);
    row->set_layout(vglui::layout_horizontal);
    for (vglui::item* it : items)
        row->insert_item(it);
    return row;
}

vglui::button* styled_button(const std::string& label, int32_t id, int32_t style)
{
    auto* made = new vglui::button(label, id);
    if (style > 0)
        made->apply_style(style);
    return made;
}

vglui::list* make_list(int32_t id, int32_t max_width, int32_t max_height)
{
    auto* rows = new vglui::list("", id, true, false, false);
    rows->set_selection_mode(1);
    rows->set_items_size({row_width, vglui::default_item_height});
    rows->set_max_size(max_width, max_height);
    return rows;
}

// Moves a row from `from` to `to` by neighbour swaps (up until it stands at `to`, down until one before it).
template <class Swap>
void move_row(int from, int to, int count, Swap swap)
{
    if (from < 0 || from >= count)
        return;
    if (to < from) {
        while (from > to && swap(from, true))
            --from;
    } else {
        while (from < to - 1 && swap(from, false))
            ++from;
    }
}

// The row the current scene preset stores shows the skin's highlight picture (element 50, state 3, at 0.8);
// the others show none.
void highlight(vglui::list_item& row, bool on)
{
    const gl::texture_rectangle* picture = on ? vglui::host().skin_texture(50, 3) : nullptr;
    if (picture != nullptr)
        row.set_texture(*picture, 0.8);
    else
        row.clear_picture();
}

// Fills a list with (label, id) rows: rebuilt when the count differs, else updated in place.
void fill_list(vglui::list& rows, const std::vector<std::pair<std::string, int32_t>>& entries)
{
    if (rows.row_count() != static_cast<int32_t>(entries.size())) {
        rows.clear_items(false);
        for (const auto& [text, id] : entries) {
            auto* row = new vglui::list_item(text, id);
            row->set_icon(true, scene_preset_panel::list_icon_element);
            rows.insert_item(row);
        }
        return;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        vglui::list_item* row = rows.row_item(static_cast<int32_t>(i));
        row->set_label(entries[i].first);
        row->set_custom_id(entries[i].second);
    }
}

} // namespace

// --- Building ------------------------------------------------------------------------------------------------

vglui::widget* scene_preset_panel::build_primitive_panel()
{
    auto* properties_widget = new vglui::widget("Properties", id_of(properties), true, true, false);

    // A. State keys and transform parameters of ordinary primitives.
    auto* state = new vglui::widget("", id_of(state_key_group), true, false, false);
    state->set_layout(vglui::layout_horizontal);
    vglui::container* calibration = titled("Calibration", id_of(state_calibration), false);
    auto* add_key = styled_button("Add Key", id_of(add_key_button), button_style);
    auto* locked = new vglui::toggle("Locked Key", id_of(locked_key_toggle), false);
    locked->apply_style(toggle_style);
    locked->set_size(add_key->size());
    calibration->insert_item(row_of({add_key, locked}));
    vglui::list* keys = make_list(id_of(state_key_list), 134, 5 * vglui::default_item_height + 13);
    keys->set_min_size(142, 0);
    calibration->insert_item(keys);
    state->insert_item(calibration);

    const primitive_animation_key fresh("State Key", -1);
    const double span = 2.0 * (scene() != nullptr ? scene()->world_size[0] : 20.0);
    auto* parameters = new vglui::container("", id_of(state_parameters), true, false, false);
    parameters->set_layout(vglui::layout_horizontal);
    vglui::container* opacity = titled("Opacity Parameters", id_of(83), false);
    opacity->insert_item(new vglui::slider("opacity", id_of(opacity_slider), fresh.opacity, 0, 1));
    opacity->insert_item(new vglui::slider("duration", id_of(opacity_duration_slider), fresh.opacity_dur, 0, 20));
    parameters->insert_item(opacity);
    const struct {
        const char* title;
        int32_t group;
        int32_t duration;
        int32_t first;
        const math::vector<3, double>& values;
    } groups[] = {{"Translate Parameters", 21, translate_duration, translate_x, fresh.translate},
                  {"Rotate Parameters", 23, rotate_duration, rotate_x, fresh.rotate},
                  {"Scale Parameters", 22, scale_duration, scale_x, fresh.scale}};
    for (const auto& g : groups) {
        vglui::container* holder = titled(g.title, id_of(g.group), false);
        holder->insert_item(new vglui::slider("duration", id_of(g.duration), 5, 0, 1000));
        const char* axes[] = {"x", "y", "z"};
        for (int axis = 0; axis < 3; ++axis)
            holder->insert_item(new vglui::slider(axes[axis], id_of(g.first + axis), g.values[axis], -span, span));
        parameters->insert_item(holder);
    }
    state->insert_item(parameters);
    properties_widget->insert_item(state);

    // B. Displays: keys, references, fixture presets, visibility, DMX, blending, alignment.
    auto* display = new vglui::container("", id_of(display_group), true, false, false);
    display->set_layout(vglui::layout_horizontal);
    vglui::container* display_keys = titled("Calibration", no_id, false);
    display_keys->insert_item(row_of({styled_button("Add Preset", id_of(add_display_key_button), button_style),
                                      styled_button("Add/Select Preset...", id_of(add_select_preset_button), 137)}));
    display_keys->insert_item(make_list(id_of(display_key_list), 134, 5 * vglui::default_item_height + 17));
    display->insert_item(display_keys);

    auto* columns = new vglui::container("", no_id, true, false, false);
    columns->set_layout(vglui::layout_horizontal);
    vglui::container* references = titled("Reference Objects", no_id, false);
    auto* reference_combo = new vglui::combo("Model Selection", id_of(reference_model_combo));
    reference_combo->set_size(240, reference_combo->size().y);
    references->insert_item(reference_combo);
    auto* add_reference = new vglui::button("Add", id_of(add_reference_button));
    add_reference->set_size(60, add_reference->size().y);
    auto* replace_reference = new vglui::button("Replace", id_of(replace_reference_button));
    replace_reference->set_size(60, replace_reference->size().y);
    references->insert_item(row_of({add_reference, replace_reference}));
    references->insert_item(make_list(id_of(reference_list), 134, 67));
    columns->insert_item(references);

    vglui::container* fixtures = titled("Fixture Preset", id_of(fixture_preset_group), false);
    auto* save = new vglui::button("Save", id_of(save_fixture_preset_button));
    save->set_size(35, 25);
    auto* load = new vglui::button("Load", id_of(load_button));
    load->set_size(35, 25);
    fixtures->insert_item(
        row_of({save, styled_button("Add Fixture Preset", id_of(add_fixture_preset_button), button_style), load}));
    vglui::list* fixture_rows = make_list(id_of(fixture_preset_list), 134, 97);
    auto menu = std::make_shared<vglui::contextual_menu>("", no_id);
    menu->insert_item(vglui::menu_button("Reset Saved Pose", id_of(reset_saved_pose_menu)));
    fixture_preset_menu_ = menu;
    fixture_rows->set_items_contextual_menu(fixture_preset_menu_);
    fixtures->insert_item(fixture_rows);
    columns->insert_item(fixtures);

    vglui::container* visibility = titled("Objects Visibility", id_of(objects_visibility), false);
    auto* visibility_combo = new vglui::combo("Model Selection", id_of(visibility_model_combo));
    visibility_combo->set_size(240, visibility_combo->size().y);
    visibility->insert_item(visibility_combo);
    auto* visibility_row = row_of({});
    visibility_row->set_min_size(159, 0);
    visibility_row->set_max_size(159, 118);
    auto* toggles = new vglui::widget("Hide/Show", id_of(hide_show), true, false, false);
    toggles->set_min_size(16, 0);
    visibility_row->insert_item(toggles);
    visibility_row->insert_item(make_list(id_of(visibility_list), 134, 118));
    visibility->insert_item(visibility_row);
    columns->insert_item(visibility);

    vglui::container* dmx = titled("DMX", id_of(dmx_group), false);
    auto* beacon = new vglui::slider("Telumbra ID", id_of(beacon_slider), 0, 0, 10000);
    beacon->apply_style(15);
    dmx->insert_item(beacon);
    dmx->insert_item(new vglui::button("Add Point", id_of(add_point_button)));
    dmx->insert_item(new vglui::line("", no_id));
    dmx->insert_item(new vglui::button("Reset", id_of(reset_points_button)));
    columns->insert_item(dmx);
    columns->insert_item(build_blending_group());
    columns->insert_item(build_alignment_tools_panel());
    display->insert_item(columns);

    // LED processors: quads and output.
    vglui::container* led = titled("LED Properties", id_of(led_group), true);
    auto* quads = new vglui::container("", no_id, true, false, false);
    quads->set_min_size(134, 0);
    quads->insert_item(styled_button("Add", id_of(led_add_quad), button_style));
    auto* quad_rows = make_list(id_of(led_quad_list), 134, 70);
    quad_rows->set_label("Quads");
    quads->insert_item(quad_rows);
    led->insert_item(quads);
    auto* output = new vglui::container("", no_id, true, false, false);
    output->set_min_size(134, 0);
    output->insert_item(new vglui::label("View Mode :", no_id));
    auto* view_mode = new vglui::combo("View", id_of(led_view_combo));
    view_mode->insert_item({"Texture", 0});
    view_mode->insert_item({"Output", 1});
    output->insert_item(view_mode);
    output->insert_item(new vglui::slider("width", id_of(led_width), 1920, 16, 8196));
    output->insert_item(new vglui::slider("height", id_of(led_height), 1080, 16, 8196));
    output->insert_item(new vglui::slider("width offset", id_of(led_width_offset), 0, -0.25, 0.25));
    output->insert_item(new vglui::slider("height offset", id_of(led_height_offset), 0, -0.25, 0.25));
    led->insert_item(output);
    display->insert_item(led);
    properties_widget->insert_item(display);
    return properties_widget;
}

vglui::container* scene_preset_panel::build_alignment_tools_panel()
{
    vglui::container* tools = titled("Alignment Tools", id_of(alignment_tools), false);
    auto* type = new vglui::combo("Alignment Type", id_of(alignment_type_combo));
    type->insert_item({"TCS", 0});
    type->insert_item({"ICP", 1});
    type->insert_item({"TCS-ICP", 2});
    tools->insert_item(type);
    const struct {
        const char* label;
        double value, minimum, maximum;
    } sliders[] = {{"Iterations", 100, 0, 400},
                   {"Tolerance", 0.01, 0, 1},
                   {"Inlier Distance", 0.01, 0, 1},
                   {"Radius", 1, 0, 10},
                   {"Anisotropy", 0.75, 0, 1}};
    for (int i = 0; i < 5; ++i) {
        auto* s = new vglui::slider(sliders[i].label, id_of(alignment_iterations + i), sliders[i].value,
                                    sliders[i].minimum, sliders[i].maximum);
        s->set_length(120);
        if (i == 0)
            s->set_precision(0);
        tools->insert_item(s);
    }
    return tools;
}

// --- Refresh -------------------------------------------------------------------------------------------------

void scene_preset_panel::refresh_primitive_presets()
{
    primitive* shown = get_target_primitive();
    scene_graph* graph = scene();
    if (root_ == nullptr || shown == nullptr || graph == nullptr)
        return;
    const bool display_like = is_display(*shown) || shown->is_type_of(led_processor_type);
    const bool is_led = shown->is_type_of(led_processor_type);
    if (auto* state = find(state_key_group, 0))
        state->set_visible(!display_like);
    if (auto* display = find(display_group, 0))
        display->set_visible(display_like);
    if (auto* visibility = find(objects_visibility, 0))
        visibility->set_visible(!is_led);
    if (auto* led = find(led_group, 0))
        led->set_visible(is_led);
    if (auto* dmx = find(dmx_group, 0))
        dmx->set_visible(shown->is_type_of(moving_light_type));
    if (auto* beacon = dynamic_cast<vglui::slider*>(find(beacon_slider, vglui::type_slider)))
        beacon->set_value(presets_.caci);
    if (auto* add_point = find(add_point_button, 0))
        add_point->set_string_id(presets_.make_selection_text(std::to_string(presets_.caci), task_mode == 1));
    if (auto* reset = find(reset_points_button, 0))
        reset->set_string_id(selection_text());

    const scene_preset* current = presets_.get_current_preset();
    const sg_animation_key_data* stored =
        current != nullptr ? const_cast<scene_preset*>(current)->find_entry(shown->id) : nullptr;
    const int32_t stored_key = stored != nullptr ? stored->primitive_animation_key_id : -1;
    const size_t selected_count =
        (task_mode == 1 ? graph->get_calibration_selection() : graph->get_selected_primitives()).size();
    animation_key_list& keys = shown->get_keys();
    std::vector<std::pair<std::string, int32_t>> key_rows;
    for (const auto& key : keys.keys)
        key_rows.emplace_back(key->name, key->id);

    if (display_like) {
        if (auto* rows = dynamic_cast<vglui::list*>(find(display_key_list, vglui::type_list))) {
            fill_list(*rows, key_rows);
            for (int i = 0; i < rows->row_count(); ++i)
                highlight(*rows->row_item(i), rows->row_item(i)->custom_id() == stored_key);
            rows->set_selected_value(keys.current_id);
            rows->set_enabled(selected_count < 2);
        }
        projector_animation_key* key = get_current_projector_key(*shown);
        if (key != nullptr) {
            if (auto* rows = dynamic_cast<vglui::list*>(find(reference_list, vglui::type_list))) {
                std::vector<std::pair<std::string, int32_t>> views;
                for (const view_control& view : key->view_controls) {
                    const primitive* reference = graph->get_primitive(view.get_prim_ref_id());
                    views.emplace_back(reference != nullptr ? reference->get_name() : "Manual",
                                       reference != nullptr ? reference->id : -1);
                }
                rows->clear_items(false);
                fill_list(*rows, views);
                rows->set_selected_index(key->cur_vc);
            }
            if (auto* rows = dynamic_cast<vglui::list*>(find(fixture_preset_list, vglui::type_list))) {
                std::vector<std::pair<std::string, int32_t>> presets{{reference_visibility_row, -1}};
                for (int i = 0; i < key->get_fixture_preset_count(); ++i)
                    presets.emplace_back(key->fixture_presets[i].name, i);
                fill_list(*rows, presets);
                const int32_t stored_fixture = stored != nullptr ? stored->fix_preset_id : -1;
                for (int i = 1; i < rows->row_count(); ++i)
                    highlight(*rows->row_item(i),
                              stored_fixture >= 0 && key->fixture_presets[i - 1].id == stored_fixture);
                rows->set_selected_index(key->cur_fd + 1);
                rows->set_enabled(selected_count < 2);
            }
            std::vector<std::pair<std::string, int32_t>> candidates;
            for (primitive* p : graph->get_primitive_list()) {
                const auto* surface = dynamic_cast<const object*>(p);
                if ((surface != nullptr && surface->display_mode != 1) || p->type() == corvax_primitive_type ||
                    p->type() == depth_sensor_type)
                    candidates.emplace_back(p->get_name(), p->id);
            }
            if (auto* combo = dynamic_cast<vglui::combo*>(find(reference_model_combo, vglui::type_combo))) {
                while (combo->item_count() > 0)
                    combo->remove_item(0);
                combo->insert_item({"Manual", -1});
                for (const auto& [text, id] : candidates)
                    combo->insert_item({text, id});
                combo->set_selected_value(reference_model_id);
            }
            if (auto* combo = dynamic_cast<vglui::combo*>(find(visibility_model_combo, vglui::type_combo))) {
                while (combo->item_count() > 0)
                    combo->remove_item(0);
                combo->insert_item({"add primitive", -1});
                for (const auto& [text, id] : candidates)
                    combo->insert_item({text, id});
                combo->set_selected_index(add_primitive_index);
            }
            const fixture_preset* preset = key->get_current_fixture_preset();
            auto* rows = dynamic_cast<vglui::list*>(find(visibility_list, vglui::type_list));
            auto* toggles = dynamic_cast<vglui::container*>(find(hide_show, 0));
            if (rows != nullptr && toggles != nullptr) {
                std::vector<std::pair<std::string, int32_t>> items;
                std::vector<bool> blockers;
                if (preset != nullptr)
                    for (const visibility_item& item : preset->items) {
                        const primitive* p = graph->get_primitive(item.id);
                        if (p == nullptr)
                            continue;
                        const auto* surface = dynamic_cast<const object*>(p);
                        items.emplace_back(p->get_name(), p->id);
                        blockers.push_back(item.blocker || (surface != nullptr && surface->blend_mode == 3));
                    }
                fill_list(*rows, items);
                toggles->clear_items(false);
                for (size_t i = 0; i < items.size(); ++i) {
                    auto* b = new vglui::toggle("b", id_of(blocker_toggle), blockers[i]);
                    b->set_size(18, b->size().y);
                    b->set_string_id(presets_.make_selection_text(std::to_string(items[i].second), task_mode == 1));
                    toggles->insert_item(b);
                }
            }
        }
        if (is_led)
            refresh_led_processor_panel(*shown);
        return;
    }

    const std::pair<int32_t, double> speeds[] = {
        {translate_duration, shown->get_max_speed_t()}, {translate_acceleration, shown->get_max_acc_t()},
        {rotate_duration, shown->get_max_speed_r()},    {rotate_acceleration, shown->get_max_acc_r()},
        {scale_duration, shown->get_max_speed_s()},     {scale_acceleration, shown->get_max_acc_s()}};
    for (const auto& [offset_value, v] : speeds)
        if (auto* s = dynamic_cast<vglui::slider*>(find(offset_value, vglui::type_slider)))
            s->set_value(v);
    if (const primitive_animation_key* key = keys.get_current_key()) {
        std::vector<std::pair<int32_t, double>> values{{opacity_slider, key->opacity},
                                                       {opacity_duration_slider, key->opacity_dur}};
        for (int axis = 0; axis < 3; ++axis) {
            values.emplace_back(translate_x + axis, key->translate[axis]);
            values.emplace_back(rotate_x + axis, key->rotate[axis]);
            values.emplace_back(scale_x + axis, key->scale[axis]);
        }
        for (const auto& [offset_value, v] : values)
            if (auto* s = dynamic_cast<vglui::slider*>(find(offset_value, vglui::type_slider)))
                s->set_value(v, true);
    }
    if (auto* locked = dynamic_cast<vglui::toggle*>(find(locked_key_toggle, vglui::type_toggle)))
        locked->set_value(keys.auto_save_locked);
    if (auto* rows = dynamic_cast<vglui::list*>(find(state_key_list, vglui::type_list))) {
        fill_list(*rows, key_rows);
        rows->set_selected_value(keys.current_id);
    }
}

void scene_preset_panel::refresh_depth_sensor_panel()
{
    auto* tools = find(alignment_tools, 0);
    if (tools == nullptr)
        return;
    auto* sensor = dynamic_cast<depth_sensor_primitive*>(get_target_primitive());
    tools->set_visible(sensor != nullptr);
    if (sensor == nullptr)
        return;
    if (auto* type = dynamic_cast<vglui::combo*>(find(alignment_type_combo, vglui::type_combo)))
        type->set_selected_value(sensor->alignment_method);
    const double values[] = {double(sensor->alignment_iterations), sensor->alignment_tolerance,
                             sensor->alignment_inlier_distance, sensor->alignment_radius, sensor->alignment_anisotropy};
    for (int i = 0; i < 5; ++i)
        if (auto* s = dynamic_cast<vglui::slider*>(find(alignment_iterations + i, vglui::type_slider))) {
            s->set_value(values[i]);
            if (i >= 3)
                s->set_enabled(sensor->alignment_method == 1 || sensor->alignment_method == 2);
        }
}

void scene_preset_panel::refresh_led_processor_panel(primitive& p)
{
    auto* led = dynamic_cast<led_processor*>(&p);
    led_processor_animation_key* key = current_led_key(p);
    if (led == nullptr || key == nullptr)
        return;
    const std::pair<int32_t, double> outputs[] = {{led_width, led->out_w},
                                                  {led_height, led->out_h},
                                                  {led_width_offset, led->w_off},
                                                  {led_height_offset, led->h_off}};
    for (const auto& [offset_value, v] : outputs)
        if (auto* s = dynamic_cast<vglui::slider*>(find(offset_value, vglui::type_slider)))
            s->set_value(v);
    if (auto* view = dynamic_cast<vglui::combo*>(find(led_view_combo, vglui::type_combo)))
        view->set_selected_index(led->calib_view ? 1 : 0);
    if (auto* rows = dynamic_cast<vglui::list*>(find(led_quad_list, vglui::type_list))) {
        std::vector<std::pair<std::string, int32_t>> quads;
        for (const led_quad& quad : key->quads)
            quads.emplace_back(quad.name, quad.id);
        fill_list(*rows, quads);
        rows->set_selected_index(key->cur_q);
    }
}

void scene_preset_panel::show_add_preset_window(bool visible, const std::string& data)
{
    if (!add_preset_window_) {
        add_preset_window_ =
            std::make_unique<vglui::widget>("Add Preset...", id_of(add_preset_window), false, true, false);
        add_preset_window_->set_margin(10);
        add_preset_window_->set_item_spacing(10);
        add_preset_window_->insert_item(new vglui::label("Preset Name : ", no_id));
        auto* name = new vglui::label(presets_.new_preset_name, id_of(add_preset_name));
        name->set_editable(true);
        add_preset_window_->insert_item(name);
        add_preset_window_->insert_item(row_of({new vglui::button("Apply", id_of(add_preset_apply)),
                                                new vglui::button("Cancel", id_of(add_preset_cancel))}));
        // Enter applies, Escape cancels: events of the two buttons, carrying the window's selection text.
        const uint32_t first_press = 1u << 1;
        // Also in the interface's list, where the shortcut editor and the buttons' key labels look them up.
        const std::vector<vglui::key_shortcut> keys = {
            vglui::key_shortcut("Apply", "Add Preset...", 13, false, false, false, id_of(add_preset_apply), first_press,
                                true),
            vglui::key_shortcut("Cancel", "Add Preset...", 27, false, false, false, id_of(add_preset_cancel),
                                first_press, true)};
        add_preset_window_->set_shortcuts(keys);
        for (const vglui::key_shortcut& key : keys)
            vglui::vglui_interface::instance()->add_shortcut(add_preset_window_->id(), key);
    }
    add_preset_window_->set_string_id(data, true, true);
    add_preset_window_->set_visible(visible);
}

// --- Events --------------------------------------------------------------------------------------------------

bool scene_preset_panel::on_primitive_event(const vglui::event& value, int32_t k)
{
    std::string user_data;
    const std::vector<primitive*> targets = presets_.read_selection(value.string_id, user_data);
    const bool recording = is_undo_enabled();
    const std::string before = recording ? write_primitives_text(targets) : std::string();
    bool taken = false;
    for (size_t i = 0; i < targets.size(); ++i)
        taken = apply_to_primitive(*targets[i], value, k, user_data, i == 0) || taken;
    if (taken) {
        if (recording)
            push_undo("primitive_undo_action", before);
        return true;
    }
    if (!on_blending_parameter_event(targets, value, k))
        return false;
    if (recording && !((value.type == vglui::type_slider || value.type == vglui::type_slider_ltc || value.type == 6 ||
                        value.type == vglui::type_pan_zoom_slider || value.type == vglui::type_slider_2d) &&
                       !value.b_value))
        push_undo("primitive_undo_action", before);
    return true;
}

bool scene_preset_panel::apply_to_primitive(primitive& p, const vglui::event& value, int32_t k,
                                            const std::string& user_data, bool first)
{
    animation_key_list& keys = p.get_keys();
    primitive_animation_key* key = keys.get_current_key();
    projector_animation_key* pkey = get_current_projector_key(p);
    const double d = value.d_value;
    switch (k) {
    case translate_duration: p.set_max_speed_t(d); return true;
    case translate_acceleration: p.set_max_acc_t(d); return true;
    case rotate_duration: p.set_max_speed_r(d); return true;
    case rotate_acceleration: p.set_max_acc_r(d); return true;
    case scale_duration: p.set_max_speed_s(d); return true;
    case scale_acceleration: p.set_max_acc_s(d); return true;
    case translate_x:
    case translate_x + 1:
    case translate_x + 2:
        if (key == nullptr)
            return false;
        key->translate[k - translate_x] = d;
        return true;
    case rotate_x:
    case rotate_x + 1:
    case rotate_x + 2:
        if (key == nullptr)
            return false;
        key->rotate[k - rotate_x] = d;
        return true;
    case scale_x:
    case scale_x + 1:
    case scale_x + 2:
        if (key == nullptr)
            return false;
        key->scale[k - scale_x] = d;
        return true;
    case opacity_slider:
    case opacity_duration_slider:
        if (key == nullptr)
            return false;
        (k == opacity_slider ? key->opacity : key->opacity_dur) = d;
        return true;
    case add_key_button:
        keys.add_key("");
        presets_.auto_save();
        return true;
    case add_preset_name: presets_.new_preset_name = value.s_value; return true;
    case add_preset_apply:
        keys.add_key(presets_.new_preset_name);
        presets_.auto_save();
        show_add_preset_window(false, value.string_id);
        return true;
    case add_preset_cancel: show_add_preset_window(false, value.string_id); return true;
    case locked_key_toggle: keys.auto_save_locked = value.b_value; return true;
    case state_key_list:
    case display_key_list: return on_key_list_event(p, value, k, first);
    case paste_calibration:
        if (!first || value.network_event || value.s_data.empty())
            return false;
        return paste_calibration_preset(p, static_cast<calibration_paste_mode>(value.i_value), value.s_data);
    default: break;
    }
    if (k < add_display_key_button || !is_display_or_led(p))
        return false;
    switch (k) {
    case add_display_key_button:
        keys.add_key("");
        presets_.auto_save();
        return true;
    case reference_list:
    case reference_list_other: return on_reference_list_event(p, value);
    case objects_visibility:
        if (value.event_type != vglui::event_drop || scene() == nullptr)
            return false;
        register_with_calibration_displays(*scene(), value.l_value_ids);
        return true;
    case visibility_list: return on_visibility_list_event(p, value);
    case blocker_toggle: {
        fixture_preset* preset = pkey != nullptr && is_display(p) ? pkey->get_current_fixture_preset() : nullptr;
        visibility_item* item = preset != nullptr ? preset->find_item(std::atoi(user_data.c_str())) : nullptr;
        if (item == nullptr)
            return false;
        item->blocker = value.b_value;
        return true;
    }
    case visibility_model_combo:
        if (pkey == nullptr || !is_display(p) || value.i_value < 0 || scene()->get_primitive(value.i_value) == nullptr)
            return false;
        pkey->add_visibility_id(value.i_value);
        return true;
    case add_reference_button:
        if (is_display(p)) {
            add_reference_object(p, reference_model_id);
            return true;
        }
        if (led_processor_animation_key* led_key = current_led_key(p)) {
            led_key->add_linked_id(reference_model_id);
            return true;
        }
        return false;
    case replace_reference_button:
        if (is_display(p)) {
            presets_.set_view_reference(p, reference_model_id);
            return true;
        }
        if (led_processor_animation_key* led_key = current_led_key(p)) {
            led_key->remove_linked_id(led_key->get_current_linked_id());
            led_key->add_linked_id(reference_model_id);
            return true;
        }
        return false;
    case fixture_preset_list: return pkey != nullptr && on_fixture_preset_list_event(p, value);
    case add_fixture_preset_button: {
        if (pkey == nullptr)
            return false;
        fixture_preset* added = pkey->add_fixture_preset();
        pkey->store_fixture_pose(added);
        store_fixture_pan_tilt(*pkey, added);
        presets_.auto_save();
        return true;
    }
    case save_fixture_preset_button:
        if (pkey == nullptr || pkey->get_current_fixture_preset() == nullptr)
            return false;
        pkey->store_fixture_pose(nullptr);
        store_fixture_pan_tilt(*pkey, pkey->get_current_fixture_preset());
        return true;
    case load_button: presets_.apply_entry(&p, nullptr); return true;
    case reset_saved_pose_menu: {
        view_control* view = pkey != nullptr ? pkey->get_current_view_control() : nullptr;
        const fixture_preset* preset = pkey != nullptr ? pkey->get_current_fixture_preset() : nullptr;
        if (view == nullptr || preset == nullptr)
            return false;
        // Back to the pose saved with the preset: the preset itself is left as it was.
        view->get_calibration().set_pose(preset->pose);
        view->get_calibration().set_p_err(preset->pee);
        view->apply_calibration(p.get_parent_world_matrix());
        return true;
    }
    case add_point_button:
        if (!p.is_type_of(moving_light_type))
            return false;
        add_moving_light_point(p, std::atoi(user_data.c_str()));
        return true;
    case reset_points_button:
        if (!p.is_type_of(moving_light_type))
            return false;
        reset_moving_light_points(p);
        return true;
    default: break;
    }
    if (auto* sensor = dynamic_cast<depth_sensor_primitive*>(&p)) {
        switch (k) {
        case alignment_type_combo: sensor->alignment_method = value.i_value; return true;
        case alignment_iterations: sensor->alignment_iterations = static_cast<int32_t>(d); return true;
        case alignment_iterations + 1: sensor->alignment_tolerance = d; return true;
        case alignment_iterations + 2: sensor->alignment_inlier_distance = d; return true;
        case alignment_iterations + 3: sensor->alignment_radius = d; return true;
        case alignment_anisotropy: sensor->alignment_anisotropy = d; return true;
        default: break;
        }
    }
    if (k >= led_group && k <= led_last && p.is_type_of(led_processor_type))
        return on_led_key_event(p, value, k);
    return false;
}

bool scene_preset_panel::on_key_list_event(primitive& p, const vglui::event& value, int32_t k, bool first)
{
    animation_key_list& keys = p.get_keys();
    switch (value.event_type) {
    case vglui::event_button_pressed: {
        for (int i = 0; i < keys.size(); ++i)
            if (keys.get_key(i)->id == value.caller_id) {
                keys.remove_key(i);
                break;
            }
        if (keys.size() == 0)
            keys.add_key("");
        apply_current_view(p);
        return true;
    }
    case vglui::event_rename:
        if (primitive_animation_key* named = keys.find_key(value.caller_id)) {
            named->name = value.s_value;
            return true;
        }
        return false;
    case vglui::event_selection_changed: {
        const int32_t before = keys.current_id;
        keys.current_id = value.caller_id;
        presets_.auto_save();
        if (keys.current_id != before)
            presets_.apply_entry(&p, nullptr);
        apply_current_view(p);
        return true;
    }
    case vglui::event_selection_moved:
        move_row(value.i_value, static_cast<int>(value.a_data + value.c_data), keys.size(),
                 [&keys](int row, bool up) { return keys.move_key(row, up); });
        return true;
    case vglui::event_copy:
        if (value.network_event || !first || k != display_key_list)
            return false;
        return copy_calibration_preset(p);
    case vglui::event_paste:
        if (value.network_event || !first)
            return false;
        show_paste_prompt(value);
        return true;
    default: return false;
    }
}

bool scene_preset_panel::on_reference_list_event(primitive& p, const vglui::event& value)
{
    projector_animation_key* pkey = get_current_projector_key(p);
    switch (value.event_type) {
    case vglui::event_button_pressed:
        if (pkey != nullptr) {
            pkey->remove_view_control(value.i_value);
            apply_current_view(p);
            return true;
        }
        if (led_processor_animation_key* led_key = current_led_key(p)) {
            led_key->remove_linked_id_at(value.i_value);
            return true;
        }
        return false;
    case vglui::event_selection_changed:
        if (pkey == nullptr)
            return false;
        pkey->cur_vc = value.i_value;
        apply_current_view(p);
        return true;
    case vglui::event_selection_moved:
        if (pkey == nullptr)
            return false;
        move_row(value.i_value, static_cast<int>(value.a_data + value.c_data), pkey->get_view_control_count(),
                 [pkey](int row, bool up) { return pkey->move_view_control(row, up); });
        return true;
    default: return false;
    }
}

bool scene_preset_panel::on_visibility_list_event(primitive& p, const vglui::event& value)
{
    projector_animation_key* pkey = is_display(p) ? get_current_projector_key(p) : nullptr;
    switch (value.event_type) {
    case vglui::event_button_pressed: {
        fixture_preset* preset = pkey != nullptr ? pkey->get_current_fixture_preset() : nullptr;
        if (preset == nullptr)
            return false;
        std::erase_if(preset->items, [&value](const visibility_item& item) { return item.id == value.caller_id; });
        return true;
    }
    case vglui::event_drop:
        if (scene() == nullptr)
            return false;
        register_with_calibration_displays(*scene(), value.l_value_ids);
        return true;
    case vglui::event_selection_moved: {
        if (value.network_event || pkey == nullptr)
            return false;
        std::vector<int32_t> order = value.l_value_ids;
        if (auto* rows = dynamic_cast<vglui::list*>(find(visibility_list, vglui::type_list))) {
            order.clear();
            for (int i = 0; i < rows->row_count(); ++i)
                order.push_back(rows->row_item(i)->custom_id());
        }
        pkey->reorder_fixture_preset_items(order);
        return true;
    }
    default: return false;
    }
}

bool scene_preset_panel::on_fixture_preset_list_event(primitive& p, const vglui::event& value)
{
    (void)p;
    projector_animation_key* pkey = get_current_projector_key(p);
    switch (value.event_type) {
    case vglui::event_selection_changed:
        // Row 0 is "Reference Visibility": the current view's own fixture data.
        pkey->cur_fd = value.i_value - 1;
        presets_.auto_save();
        return true;
    case vglui::event_rename:
        if (fixture_preset* named = pkey->get_fixture_preset(value.caller_id)) {
            named->name = value.s_value;
            return true;
        }
        return false;
    case vglui::event_button_pressed:
        if (pkey->get_fixture_preset(value.caller_id) == nullptr)
            return false;
        pkey->remove_fixture_preset(value.caller_id);
        presets_.auto_save();
        return true;
    case vglui::event_selection_moved: {
        int from = value.i_value - 1;
        const int to = static_cast<int>(value.a_data) - 1;
        if (from < 0 || from >= pkey->get_fixture_preset_count())
            return false;
        while (from > to && pkey->move_fixture_preset(from, true))
            --from;
        while (from < to && pkey->move_fixture_preset(from, false))
            ++from;
        return true;
    }
    default: return false;
    }
}

bool scene_preset_panel::on_led_key_event(primitive& p, const vglui::event& value, int32_t k)
{
    auto* led = dynamic_cast<led_processor*>(&p);
    led_processor_animation_key* key = current_led_key(p);
    if (led == nullptr || key == nullptr)
        return false;
    const int count = static_cast<int>(key->quads.size());
    switch (k) {
    case led_add_quad: key->add_quad(key->get_current_quad()); return true;
    case led_quad_list:
        switch (value.event_type) {
        case vglui::event_selection_changed: key->cur_q = value.i_value; return true;
        case vglui::event_rename:
            if (value.i_value < 0 || value.i_value >= count || value.s_value.empty())
                return false;
            key->quads[value.i_value].name = value.s_value;
            return true;
        case vglui::event_selection_moved:
            move_row(value.i_value, static_cast<int>(value.a_data + value.c_data), count, [key](int row, bool up) {
                const int other = up ? row - 1 : row + 1;
                if (other < 0 || other >= static_cast<int>(key->quads.size()))
                    return false;
                std::swap(key->quads[row], key->quads[other]);
                return true;
            });
            return true;
        case vglui::event_button_pressed:
            if (value.i_value < 0 || value.i_value >= count)
                return false;
            key->quads.erase(key->quads.begin() + value.i_value);
            if (key->quads.empty())
                key->add_quad(nullptr);
            key->cur_q = std::min<int32_t>(key->cur_q, static_cast<int32_t>(key->quads.size()) - 1);
            return true;
        default: return false;
        }
    case led_view_combo: led->calib_view = value.i_value != 0; return true;
    case led_width: led->out_w = value.d_value; return true;
    case led_height: led->out_h = value.d_value; return true;
    case led_width_offset: led->w_off = value.d_value; return true;
    case led_height_offset: led->h_off = value.d_value; return true;
    default: return false;
    }
}

// --- Reference objects, moving-light points, the paste prompt ------------------------------------------------

void scene_preset_panel::add_reference_object(primitive& p, int32_t model_id)
{
    projector_animation_key* key = get_current_projector_key(p);
    if (key == nullptr || !is_display(p))
        return;
    view_control* view = key->get_current_view_control();
    if (view == nullptr || key->get_view_control_count() != 1 || view->get_prim_ref_id() != -1)
        view = key->add_view_control();
    const primitive* model = model_id >= 0 && scene() != nullptr ? scene()->get_primitive(model_id) : nullptr;
    if (model == nullptr)
        return;
    view->set_reference_primitive(model, true);
    if (!p.is_type_of(depth_sensor_type))
        view->add_visibility_id(model_id);
    if (p.is_type_of(moving_light_type)) {
        view->get_calibration().set_calibration_mode(1);
        view->get_calibration().set_linked_fixture_id(key->fix_id);
    } else {
        view->get_calibration().set_calibration_mode(0);
    }
}

void scene_preset_panel::add_moving_light_point(primitive& p, int32_t beacon_id)
{
    if (!p.is_type_of(moving_light_type) || scene() == nullptr || scene()->get_corvax_primitive() == nullptr)
        return;
    // Without a tracking device, or a beacon the device does not know, nothing changes.
    const std::shared_ptr<varnix_corvax_device> device = varnix_interface::instance().get_active_device();
    math::vector<3, double> position;
    if (!device || !device->get_tracker_position(beacon_id, position))
        return;
    projector_animation_key* key = get_current_projector_key(p);
    view_control* view = key != nullptr ? key->get_current_view_control() : nullptr;
    if (view == nullptr)
        return;
    const math::vector<2, double> pan_tilt = get_fixture_pan_tilt(p);
    auto& calibration = view->get_calibration();
    calibration.add_point();
    calibration.set_current_point_active(true, math::vector<3, double>{{pan_tilt[0], 1.0 - pan_tilt[1], 1.0}});
    calibration.set_current_point_3d(position);
    calibration.set_current_pixel(math::vector<3, double>{{pan_tilt[0], 1.0 - pan_tilt[1], 1.0}}, false);
    calibration.init_from_fixture();
    view->apply_calibration(p.get_parent_world_matrix());
    key->capture_fixture_reference(*view);
}

void scene_preset_panel::reset_moving_light_points(primitive& p)
{
    projector_animation_key* key = p.is_type_of(moving_light_type) ? get_current_projector_key(p) : nullptr;
    view_control* view = key != nullptr ? key->get_current_view_control() : nullptr;
    if (view != nullptr)
        view->get_calibration().set_points({}, false);
}

void scene_preset_panel::show_paste_prompt(const vglui::event& trigger)
{
    const std::string text = read_calibration_preset_clipboard();
    if (text.empty())
        return;
    const auto answer = [&](int32_t choice) {
        vglui::event e(vglui::type_button, id_of(paste_calibration), static_cast<int>(choice));
        e.string_id = trigger.string_id;
        e.s_data = text;
        return e;
    };
    paste_prompt_ = std::make_unique<vglui::message_box>(
        "Paste Calibration Options", "", no_id, vglui::point{}, true,
        vglui::button_definition("Cancel", 0, answer(0), 27),
        vglui::button_definition("Merge Points", 2, answer(2), -1),
        vglui::button_definition("Replace Calibration", 1, answer(1), 13), nullptr);
    if (present_message_box)
        present_message_box(paste_prompt_.get());
    else
        vglui::vglui_interface::instance()->show_message_box(paste_prompt_.release(), true, true);
}

} // namespace vesk::sg
