// The blending panels: a projector's blending parameters (+58) and the scene's blending options (+43), their
// refresh and the parameter events.

#include "vesk/sg/ui/scene_preset_panel.h"

#include "vesk/blending/blending_tools.h"
#include "vesk/gl/ui/vglui/button.h"
#include "vesk/gl/ui/vglui/combo.h"
#include "vesk/gl/ui/vglui/event.h"
#include "vesk/gl/ui/vglui/slider.h"
#include "vesk/gl/ui/vglui/toggle.h"
#include "vesk/gl/ui/vglui/vglui_types.h"
#include "vesk/gl/ui/vglui/widget.h"
#include "vesk/sg/primitive.h"

#include <algorithm>

namespace vesk::sg {

namespace {

vglui::slider* sized_slider(const std::string& label, int32_t id, double value, double minimum, double maximum,
                            bool sized)
{
    auto* made = new vglui::slider(label, id, value, minimum, maximum);
    if (sized)
        made->set_size(120, 16);
    return made;
}

} // namespace

vglui::container* scene_preset_panel::build_blending_group()
{
    auto* group = new vglui::widget("Blending", id_of(blending_group), true, true, false);
    group->insert_item(sized_slider("contrast", id_of(contrast_slider), 100, 0, 400, true));
    group->insert_item(sized_slider("gamma", id_of(gamma_slider), 2.2, 0.5, 5.0, true));
    group->insert_item(sized_slider("func", id_of(func_slider), 1, 1.0, 5.0, true));
    auto* black = sized_slider("black level", id_of(black_level_slider), 0, 0, 100.0, false);
    black->set_tooltip("Amount of black-level compensation");
    group->insert_item(black);
    auto* projectors = sized_slider("max projector", id_of(max_projector_slider), 2, 1.0, 5.0, false);
    projectors->set_tooltip("Max number of projectors blending onto surface for current blending-channel.\n"
                            "Required to compute black-level compensation.");
    group->insert_item(projectors);
    auto* reset = new vglui::button("Reset", id_of(reset_blending_button));
    reset->set_size(120, 16);
    group->insert_item(reset);
    return group;
}

vglui::widget* scene_preset_panel::build_blending_widget(int32_t control_width)
{
    const blending::blending_options& options = presets_.get_blending_interface().options;
    auto* holder = new vglui::widget("Blending", id_of(blending_widget), true, true, false);
    holder->set_colors({0.2, 0.2, 0.2, 1.0}, holder->second_color());
    auto* inner = new vglui::widget("", no_id, true, false, false);
    auto* enable = new vglui::toggle("Enable", id_of(blending_enable), options.enable_blending);
    auto* method = new vglui::combo("blending type", id_of(blending_type_combo));
    for (int number : options.blending_types) // a set: ascending
        method->insert_item({blending::get_blending_type_name(number), number});
    method->set_selected_value(options.blending_type);
    auto* compute = new vglui::button("Compute Mask", id_of(compute_mask_button));
    for (vglui::item* it : std::initializer_list<vglui::item*>{enable, method, compute}) {
        it->set_size(control_width, it->size().y);
        inner->insert_item(it);
    }
    holder->insert_item(inner);

    auto* more = new vglui::container("Options", id_of(blending_options), true, true, false);
    more->minimize();
    auto* reset = new vglui::button("Reset Blending Masks", id_of(reset_masks_button));
    reset->set_ask_confirmation(true);
    reset->set_confirmation_message("Are you sure you want to reset all blending masks?");
    for (vglui::item* it : std::initializer_list<vglui::item*>{
             new vglui::slider("width", id_of(mask_width_slider), options.mask_width, 50, 2048),
             new vglui::slider("height", id_of(mask_height_slider), options.mask_height, 50, 2048),
             new vglui::slider("blur", id_of(blending_blur_slider), options.blending_blur, 0, 5),
             new vglui::slider("blending zone size", id_of(blending_zone_slider), options.blending_zone_size, 0, 100),
             new vglui::toggle("Blending Debug", id_of(blending_debug_toggle), options.show_blending_debug), reset}) {
        it->set_size(control_width, it->size().y);
        more->insert_item(it);
    }
    holder->insert_item(more);
    return holder;
}

void scene_preset_panel::refresh_blending_parameters()
{
    auto* group = dynamic_cast<vglui::container*>(find(blending_group, 0));
    if (group == nullptr)
        return;
    const primitive* shown = get_target_primitive();
    group->set_visible(shown == nullptr ||
                       (shown->is_type_of(projector_type) && !shown->is_type_of(depth_sensor_type)));
    const blending::blending_parameters_data* found =
        shown != nullptr && shown->is_type_of(projector_type) ? presets_.get_blending_parameters(shown->id) : nullptr;
    group->set_enabled(found != nullptr);
    group->set_children_enabled(found != nullptr);
    if (found == nullptr)
        return;
    const std::pair<int32_t, double> shown_values[] = {{contrast_slider, found->alpha_contrast * 100.0},
                                                       {gamma_slider, found->alpha_gamma_new},
                                                       {func_slider, found->alpha_blend_1},
                                                       {black_level_slider, found->black_level * 1000.0},
                                                       {max_projector_slider, found->black_level_gamma}};
    for (const auto& [offset_value, v] : shown_values)
        if (auto* s = dynamic_cast<vglui::slider*>(find(offset_value, vglui::type_slider)))
            s->set_value(v);
}

void scene_preset_panel::refresh_blending_options()
{
    if (auto* holder = dynamic_cast<vglui::container*>(find(blending_widget, 0)))
        refresh_blending_options(*holder);
}

void scene_preset_panel::refresh_blending_options(vglui::container& holder)
{
    const blending::blending_options& options = presets_.get_blending_interface().options;
    const auto item = [&](int32_t offset_value, int32_t type) { return holder.get_item(id_of(offset_value), type); };
    if (auto* t = dynamic_cast<vglui::toggle*>(item(blending_enable, vglui::type_toggle)))
        t->set_value(options.enable_blending);
    if (auto* c = dynamic_cast<vglui::combo*>(item(blending_type_combo, vglui::type_combo)))
        c->set_selected_value(options.blending_type);
    const std::pair<int32_t, double> values[] = {{mask_width_slider, double(options.mask_width)},
                                                 {mask_height_slider, double(options.mask_height)},
                                                 {blending_blur_slider, options.blending_blur},
                                                 {blending_zone_slider, options.blending_zone_size}};
    for (const auto& [offset_value, v] : values)
        if (auto* s = dynamic_cast<vglui::slider*>(item(offset_value, vglui::type_slider)))
            s->set_value(v);
    if (auto* t = dynamic_cast<vglui::toggle*>(item(blending_debug_toggle, vglui::type_toggle)))
        t->set_value(options.show_blending_debug);
    if (auto* more = item(blending_options, 0))
        more->set_visible(options.blending_type < 7);
    if (auto* compute = item(compute_mask_button, 0))
        compute->set_visible(options.blending_type != 7);
}

bool scene_preset_panel::on_blending_parameter_event(const std::vector<primitive*>& targets, const vglui::event& value,
                                                     int32_t k)
{
    if (k != contrast_slider && k != gamma_slider && k != func_slider && k != black_level_slider &&
        k != max_projector_slider && k != reset_blending_button)
        return false;
    bool changed = false;
    for (primitive* p : targets) {
        if (!p->is_type_of(projector_type))
            continue;
        blending::blending_parameters_data* found = presets_.get_blending_parameters(p->id);
        if (found == nullptr)
            continue;
        switch (k) {
        case contrast_slider: found->alpha_contrast = std::max(value.d_value / 100.0, 0.0); break;
        case gamma_slider: found->alpha_gamma_new = value.d_value; break;
        case func_slider: found->alpha_blend_1 = value.d_value; break;
        case black_level_slider: found->black_level = value.d_value / 1000.0; break;
        case max_projector_slider: found->black_level_gamma = value.d_value; break;
        default: *found = blending::blending_parameters_data(); break;
        }
        changed = true;
    }
    return changed;
}

} // namespace vesk::sg
