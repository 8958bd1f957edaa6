// The scene preset panels: building "Scene Presets", "Scene Preset" and "Primitive Presets", their refresh,
// the preset-level events and the undo records of both event levels.

#include "vesk/sg/ui/scene_preset_panel.h"

#include "vesk/core/log_stream.h"
#include "vesk/core/xml_stream.h"
#include "vesk/gl/ui/vglui/button.h"
#include "vesk/gl/ui/vglui/contextual_menu.h"
#include "vesk/gl/ui/vglui/event.h"
#include "vesk/gl/ui/vglui/label.h"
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
#include "vesk/sg/primitive.h"
#include "vesk/sg/scene_graph.h"

#include <sstream>

namespace vesk::sg {

namespace {

constexpr int32_t preset_list_width = 240;
constexpr int32_t preset_row_width = 220;
constexpr int32_t preset_list_height = 230;
constexpr uint32_t first_press = 1u << 1; // the key-state mask of a key's first press

bool is_slider_kind(int32_t type)
{
    return type == vglui::type_slider || type == vglui::type_slider_ltc || type == 6 ||
           type == vglui::type_pan_zoom_slider || type == vglui::type_slider_2d;
}

vglui::slider* make_slider(const std::string& label, int32_t id, double value, double minimum, double maximum,
                           int32_t width)
{
    auto* made = new vglui::slider(label, id, value, minimum, maximum);
    if (width > 0)
        made->set_length(width);
    return made;
}

} // namespace

scene_preset_panel::scene_preset_panel(sg_animation_key_interface& presets, int32_t base_id)
    : presets_(presets), base_id_(base_id)
{
    presets_.set_panel_view(this);
}

scene_preset_panel::~scene_preset_panel()
{
    if (presets_.get_panel_view() == this)
        presets_.set_panel_view(nullptr);
}

vglui::item* scene_preset_panel::find(int32_t offset_value, int32_t type) const
{
    return root_ != nullptr ? root_->get_item(id_of(offset_value), type) : nullptr;
}

std::string scene_preset_panel::selection_text() const
{
    return presets_.make_selection_text("", task_mode == 1);
}

primitive* scene_preset_panel::get_target_primitive() const
{
    scene_graph* graph = scene();
    if (graph == nullptr)
        return nullptr;
    if (task_mode == 1)
        return graph->get_primitive(selected_calibration_display);
    if (selected_sg_model >= 0)
        return graph->get_primitive(selected_sg_model);
    return graph->get_selected_primitive();
}

// --- Building ------------------------------------------------------------------------------------------------

vglui::widget* scene_preset_panel::build_panel()
{
    auto* whole = new vglui::widget("Scene Presets", id_of(panel), true, false, false);
    whole->set_layout(vglui::layout_horizontal);
    auto* left = new vglui::container("", no_id, true, false, false);
    left->insert_item(build_scene_presets_panel());
    left->insert_item(build_scene_preset_fades_panel(preset_row_width));
    left->insert_item(build_blending_widget(150));
    whole->insert_item(left);
    whole->insert_item(build_primitive_presets_panel());
    root_ = whole;
    return whole;
}

vglui::widget* scene_preset_panel::build_scene_presets_panel()
{
    auto* holder = new vglui::widget("Scene Presets", id_of(scene_presets_widget), true, false, false);
    auto* row = new vglui::container("", no_id, true, false, false);
    row->set_layout(vglui::layout_horizontal);
    auto* add = new vglui::button("add animation key", id_of(add_preset_button));
    add->apply_style(button_style);
    auto* locked = new vglui::toggle("auto save locked", id_of(auto_save_locked_toggle), presets_.auto_save_locked);
    locked->apply_style(toggle_style);
    locked->set_size(add->size());
    row->insert_item(add);
    row->insert_item(locked);
    holder->insert_item(row);

    auto* rows = new vglui::list("", id_of(preset_list), true, false, false);
    rows->set_selection_mode(1);
    rows->set_item_spacing(1);
    rows->set_items_size({preset_row_width, vglui::default_item_height});
    const int32_t height = preset_list_height - row->size().y;
    rows->set_min_size(preset_list_width, height);
    rows->set_max_size(preset_list_width, height);
    if (!preset_list_menu_) {
        auto menu = std::make_shared<vglui::contextual_menu>("", no_id);
        menu->insert_item(vglui::menu_button("Delete", id_of(delete_preset_menu)));
        menu->insert_separator();
        menu->insert_item(vglui::menu_button("Add All Primmitives", id_of(add_all_primitives)));
        menu->insert_item(vglui::menu_button("Remove All Primitives", id_of(remove_all_primitives)));
        preset_list_menu_ = menu;
    }
    rows->set_items_contextual_menu(preset_list_menu_);
    // Delete without a modifier on the list: an event of the list itself (no command id), kind 6.
    // The interface's list holds it too, so the shortcut editor shows it and the interface's key dispatch finds it.
    const vglui::key_shortcut delete_key("Delete Animation Key", "3D Scene", 46, false, false, false, vglui::invalid_id,
                                         first_press, false);
    rows->set_shortcuts({delete_key});
    vglui::vglui_interface::instance()->add_shortcut(rows->id(), delete_key);
    holder->insert_item(rows);
    return holder;
}

vglui::container* scene_preset_panel::build_scene_preset_fades_panel(int32_t width)
{
    auto* holder = new vglui::widget("Scene Preset", id_of(fades_panel), true, true, false);
    holder->insert_item(make_slider("fade out", id_of(fade_out_slider), presets_.pfod, 0, 15, width));
    holder->insert_item(make_slider("black duration", id_of(black_duration_slider), presets_.pbd, 0, 20, width));
    holder->insert_item(make_slider("fade in", id_of(fade_in_slider), presets_.pfid, 0, 15, width));
    return holder;
}

vglui::widget* scene_preset_panel::build_primitive_presets_panel()
{
    auto* holder = new vglui::widget("Primitive Presets", id_of(primitive_presets_widget), true, true, false);
    holder->set_min_size(730, 180);
    holder->set_item_spacing(1);
    vglui::widget* inner = build_primitive_panel();
    inner->set_bar_visible(false);
    holder->insert_item(inner);
    return holder;
}

// --- Refresh -------------------------------------------------------------------------------------------------

void scene_preset_panel::refresh_panel()
{
    if (root_ == nullptr)
        return;
    if (auto* locked = dynamic_cast<vglui::toggle*>(find(auto_save_locked_toggle, vglui::type_toggle)))
        locked->set_value(presets_.auto_save_locked);
    if (auto* rows = dynamic_cast<vglui::list*>(find(preset_list, vglui::type_list))) {
        const int count = presets_.get_preset_count();
        if (rows->row_count() != count) {
            rows->clear_items(false);
            for (int i = 0; i < count; ++i) {
                const scene_preset* preset = presets_.get_preset(i);
                auto* row = new vglui::list_item(preset->name, preset->id);
                row->set_icon(true, list_icon_element);
                rows->insert_item(row);
            }
        } else {
            for (int i = 0; i < count; ++i) {
                const scene_preset* preset = presets_.get_preset(i);
                vglui::list_item* row = rows->row_item(i);
                row->set_label(preset->name);
                row->set_custom_id(preset->id);
            }
        }
        rows->set_selected_value(presets_.cur);
    }
    if (auto* sliders = find(fades_panel, 0)) {
        (void)sliders;
        const std::pair<int32_t, double> fades[] = {
            {fade_out_slider, presets_.pfod}, {fade_in_slider, presets_.pfid}, {black_duration_slider, presets_.pbd}};
        for (const auto& [offset_value, seconds] : fades)
            if (auto* s = dynamic_cast<vglui::slider*>(find(offset_value, vglui::type_slider)))
                s->set_value(seconds);
    }
    const primitive* shown = get_target_primitive();
    if (auto* frame = dynamic_cast<vglui::container*>(find(primitive_presets_widget, 0))) {
        frame->set_label(shown != nullptr ? "Primitive Preset - " + shown->get_name() : "Primitive Preset");
        frame->set_string_id(selection_text(), true, true);
    }
    refresh_primitive_presets();
    refresh_blending_parameters();
    refresh_depth_sensor_panel();
    refresh_blending_options();
}

// --- Events --------------------------------------------------------------------------------------------------

bool scene_preset_panel::on_ui_event(const vglui::event& value)
{
    const int32_t k = value.id - base_id_;
    switch (k) {
    case add_preset_button:
    case delete_preset_menu:
    case auto_save_event:
    case preset_list:
    case auto_save_locked_toggle:
    case add_to_preset:
    case add_calibration_to_preset:
    case remove_from_preset:
    case remove_calibration_from_preset:
    case add_all_primitives:
    case remove_all_primitives:
    case blending_enable:
    case blending_type_combo:
    case compute_mask_button:
    case mask_width_slider:
    case mask_height_slider:
    case blending_blur_slider:
    case blending_zone_slider:
    case blending_debug_toggle:
    case reset_masks_button:
    case reference_model_combo:
    case reference_list_alias:
    case beacon_slider:
    case fade_out_slider:
    case fade_in_slider:
    case black_duration_slider:
    case add_select_preset_button: return on_preset_event(value, k);
    default: return on_primitive_event(value, k);
    }
}

bool scene_preset_panel::on_preset_event(const vglui::event& value, int32_t k)
{
    const bool recording = is_undo_enabled();
    const std::string before = recording ? write_presets_text() : std::string();
    scene_graph* graph = scene();
    blending::blending_interface& blending_state = presets_.get_blending_interface();
    blending::blending_options& blending = blending_state.options;
    switch (k) {
    case add_preset_button: presets_.add_preset(""); break;
    case delete_preset_menu: presets_.delete_preset(presets_.cur); break;
    case auto_save_event: presets_.auto_save(); break;
    case auto_save_locked_toggle: presets_.auto_save_locked = value.b_value; break;
    case add_to_preset:
    case add_calibration_to_preset:
    case remove_from_preset:
    case remove_calibration_from_preset:
    case add_all_primitives:
    case remove_all_primitives: {
        if (graph == nullptr)
            break;
        scene_preset* current = presets_.get_current_preset();
        if (k == add_to_preset)
            presets_.add_entries(current, graph->get_selected_primitives());
        else if (k == add_calibration_to_preset)
            presets_.add_entries(current, graph->get_calibration_selection());
        else if (k == remove_from_preset)
            presets_.remove_entries(current, graph->get_selected_primitives());
        else if (k == remove_calibration_from_preset)
            presets_.remove_entries(current, graph->get_calibration_selection());
        else if (k == add_all_primitives)
            presets_.add_entries(current, graph->get_primitive_list());
        else if (current != nullptr)
            current->entries.clear();
        break;
    }
    case blending_enable: blending.enable_blending = value.b_value; break;
    case blending_type_combo: blending.blending_type = value.i_value; break;
    case compute_mask_button: presets_.compute_masks(); break;
    case mask_width_slider: blending.mask_width = static_cast<int32_t>(value.d_value); break;
    case mask_height_slider: blending.mask_height = static_cast<int32_t>(value.d_value); break;
    case blending_blur_slider: blending.blending_blur = value.d_value; break;
    case blending_zone_slider: blending.blending_zone_size = value.d_value; break;
    case blending_debug_toggle: blending.show_blending_debug = value.b_value; break;
    case reset_masks_button:
        blending_state.reset_masks();
        for (int i = 0; i < presets_.get_preset_count(); ++i)
            for (sg_animation_key_data& entry : presets_.get_preset(i)->entries)
                if (entry.mask)
                    entry.mask->reset();
        break;
    case reference_model_combo:
    case reference_list_alias: reference_model_id = value.i_value; break;
    case beacon_slider: presets_.caci = static_cast<uint32_t>(static_cast<int32_t>(value.d_value)); break;
    case fade_out_slider: presets_.pfod = value.d_value; break;
    case fade_in_slider: presets_.pfid = value.d_value; break;
    case black_duration_slider: presets_.pbd = value.d_value; break;
    case add_select_preset_button: show_add_preset_window(true, value.string_id); break;
    case preset_list:
        switch (value.event_type) {
        case vglui::event_button_pressed: presets_.delete_preset(value.caller_id); break;
        case vglui::event_shortcut_key:
            if (value.i_value == 46 && value.a_data == 0.0 && value.b_data == 0.0 && value.c_data == 0.0)
                presets_.delete_preset(presets_.cur);
            break;
        case vglui::event_rename:
            if (scene_preset* named = presets_.find_preset(value.caller_id))
                named->name = value.s_value;
            break;
        case vglui::event_selection_changed:
            if (presets_.find_preset(value.caller_id) != nullptr) {
                presets_.recall_preset(value.caller_id);
                presets_.sort_current_preset_entries();
                presets_.refresh_panel();
            }
            break;
        case vglui::event_selection_moved: {
            int row = value.i_value;
            const int destination = static_cast<int>(value.a_data + value.c_data);
            if (row < 0 || row >= presets_.get_preset_count())
                break;
            if (destination < row) {
                while (row > destination && presets_.move_preset(row, true))
                    --row;
            } else {
                while (row < destination - 1 && presets_.move_preset(row, false))
                    ++row;
            }
            if (const scene_preset* moved = presets_.get_preset(row))
                presets_.cur = moved->id;
            break;
        }
        default: break;
        }
        break;
    default: break;
    }
    if (recording && !(is_slider_kind(value.type) && !value.b_value))
        push_undo("scene_preset_undo", before);
    return true;
}

// --- Undo ----------------------------------------------------------------------------------------------------

std::string scene_preset_panel::write_presets_text() const
{
    std::ostringstream out;
    presets_.write_xml(out);
    return out.str();
}

std::string scene_preset_panel::write_primitives_text(const std::vector<primitive*>& targets) const
{
    std::ostringstream out;
    out << write_presets_text() << "\n<primitives>\n";
    for (const primitive* p : targets) {
        out << "<primitive> " << p->id << " " << p->get_max_speed_t() << " " << p->get_max_acc_t() << " "
            << p->get_max_speed_r() << " " << p->get_max_acc_r() << " " << p->get_max_speed_s() << " "
            << p->get_max_acc_s() << "\n";
        p->get_keys().write_xml(out);
        out << "\n</primitive>\n";
    }
    out << "</primitives>\n";
    return out.str();
}

void scene_preset_panel::push_undo(const std::string& action_name, const std::string& before)
{
    auto action = std::make_unique<undo_action>(this, action_name);
    action->set_undo_data(xml_stream::create("before", before));
    undo_manager::instance()->push_action(std::move(action));
}

std::unique_ptr<undo_action> scene_preset_panel::make_inverse_action(const undo_action& action)
{
    auto inverse = std::make_unique<undo_action>(this, action.name());
    std::vector<primitive*> touched;
    if (action.name() == "primitive_undo_action" && action.undo_data() && scene() != nullptr) {
        std::istringstream in(action.undo_data()->value());
        std::string token;
        while (in >> token)
            if (token == "<primitive>") {
                int32_t id = -1;
                in >> id;
                if (primitive* p = scene()->get_primitive(id))
                    touched.push_back(p);
            }
    }
    inverse->set_undo_data(xml_stream::create(
        "before", action.name() == "primitive_undo_action" ? write_primitives_text(touched) : write_presets_text()));
    return inverse;
}

void scene_preset_panel::undo(const undo_action& action)
{
    if (!action.undo_data())
        return;
    const int32_t current_before = presets_.cur;
    std::istringstream in(action.undo_data()->value());
    presets_.read_xml(in);
    if (action.name() == "primitive_undo_action" && scene() != nullptr) {
        std::string token;
        while (in >> token) {
            if (token != "<primitive>")
                continue;
            int32_t id = -1;
            double speeds[6] = {};
            in >> id >> speeds[0] >> speeds[1] >> speeds[2] >> speeds[3] >> speeds[4] >> speeds[5];
            primitive* p = scene()->get_primitive(id);
            animation_key_list scratch;
            animation_key_list& keys = p != nullptr ? p->get_keys() : scratch;
            keys.read_xml(in);
            if (p == nullptr)
                continue;
            p->set_max_speed_t(speeds[0]);
            p->set_max_acc_t(speeds[1]);
            p->set_max_speed_r(speeds[2]);
            p->set_max_acc_r(speeds[3]);
            p->set_max_speed_s(speeds[4]);
            p->set_max_acc_s(speeds[5]);
        }
    } else if (presets_.cur != current_before) {
        presets_.recall_preset(presets_.cur);
    }
    presets_.refresh_panel();
}

} // namespace vesk::sg
