#pragma once

// auto_parameter_update_vglui_visitor: puts a parameter's current values back into the controls of its
// editor (built by auto_parameter_fill_vglui_visitor; UI ids in auto_parameter_visitor_handler.h).
//
// index is the parameter's id p to refresh every control of the editor, or p + k to refresh only the control
// of component k. The control of component k is the item of UI id offset + p + k and of the control's item
// type inside the editor container, with the visitor's string id when that is not empty. A control that is
// not there (editor removed, other layout, other string id) is skipped without a message. Sliders take the
// values without clamping. The media selection's combos live in its dialog and are found through the
// interface.
//
// Threads: the thread that runs the UI.

#include "vesk/core/auto_parameter/auto_parameter.h"
#include "vesk/core/auto_parameter/auto_parameter_particle.h"
#include "vesk/core/auto_parameter/auto_parameter_vector.h"

#include <cstdint>
#include <string>

namespace vesk::vglui {
class container;
class item;
} // namespace vesk::vglui

namespace vesk::vglui::auto_parameter_handler {

class auto_parameter_update_vglui_visitor : public auto_parameter_visitor {
public:
    auto_parameter_update_vglui_visitor(int32_t index, container* editor, int32_t id_offset, std::string string_id);
    ~auto_parameter_update_vglui_visitor() override;

    void visit(auto_parameter_media_selection_popup& parameter) override;
    void visit(auto_parameter_color_interpolation& parameter) override;
    void visit(auto_parameter_condition& parameter) override;
    void visit(auto_parameter_float3_interpolation& parameter) override;
    void visit(auto_parameter_float_interpolation& parameter) override;
    void visit(auto_parameter_color_picker& parameter) override;
    void visit(auto_parameter_time& parameter) override;
    void visit(auto_parameter_text& parameter) override;
    void visit(auto_parameter_selection& parameter) override;
    void visit(auto_parameter_float4& parameter) override;
    void visit(auto_parameter_float3& parameter) override;
    void visit(auto_parameter_float2& parameter) override;
    void visit(auto_parameter_float& parameter) override;
    void visit(auto_parameter_int& parameter) override;
    void visit(auto_parameter_bool& parameter) override;
    void visit(auto_parameter_button& parameter) override;

private:
    // Whether the refresh covers component k of the parameter.
    bool covers(const auto_parameter& parameter, int32_t k) const;
    // The control of component k with that item type, or null.
    item* control(const auto_parameter& parameter, int32_t k, int32_t type) const;
    void set_slider(const auto_parameter& parameter, int32_t k, double value) const;
    void select_value(const auto_parameter& parameter, int32_t k, int32_t value) const;
    void set_text(const auto_parameter& parameter, int32_t k, int32_t type, const std::string& text) const;
    void refresh_float3_interpolation(auto_parameter_float3_interpolation_base& parameter, bool colour) const;

    int32_t index_;
    container* editor_;
    int32_t id_offset_;
    std::string string_id_;
};

} // namespace vesk::vglui::auto_parameter_handler
