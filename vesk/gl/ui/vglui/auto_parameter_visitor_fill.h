#pragma once

// auto_parameter_fill_vglui_visitor: builds the editor group of one exposed parameter (see
// auto_parameter_visitor_handler.h for the UI ids). Constructed with the panel's base id B and the group width
// W, accepted by one parameter; the built group is then taken by the caller.
//
// Groups: most kinds get a "standard group" (a widget named after the parameter, with a title bar, margin 8,
// item spacing 2, fixed width G, shown by is_visible; G is W, or 200 for time, colour picker, interpolation
// and condition); bool, button and media selection get a "bare group" (no name, no title bar, margin 0) whose
// control carries is_visible instead. Controls are W - 16 wide (184 when G is 200). Items other than the
// controls carry no id; the condition group itself carries the id of component 4.
//
// Threads: the thread that runs the UI.

#include "vesk/core/auto_parameter/auto_parameter.h"
#include "vesk/core/auto_parameter/auto_parameter_particle.h"
#include "vesk/core/auto_parameter/auto_parameter_vector.h"
#include "vesk/gl/ui/vglui/widget.h"

#include <cstdint>
#include <memory>

namespace vesk::vglui::auto_parameter_handler {

class auto_parameter_fill_vglui_visitor : public auto_parameter_visitor {
public:
    static constexpr int32_t fixed_group_width = 200;
    static constexpr int32_t fixed_child_width = 184;
    static constexpr int32_t group_margin = 8;
    static constexpr int32_t group_item_spacing = 2;
    static constexpr int32_t condition_group_component = 4;
    // Only an optional minus sign in front of the digits.
    static constexpr const char* int_filter = "\\x2D?\\d*";

    auto_parameter_fill_vglui_visitor(int32_t base_id, int32_t width);
    ~auto_parameter_fill_vglui_visitor() override;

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

    int32_t base_id() const { return base_id_; }
    int32_t width() const { return width_; }
    // The group of the last visit (null before); still owned by the visitor.
    widget* result() const { return result_.get(); }
    // Hands the group to the caller.
    std::unique_ptr<widget> take_result() { return std::move(result_); }

private:
    widget* standard_group(const auto_parameter& parameter, int32_t group_width);
    widget* bare_group();
    template <int N>
    void fill_float_n(auto_parameter_float_n<N>& parameter);
    void fill_float3_interpolation(auto_parameter_float3_interpolation_base& parameter, bool colour);

    int32_t base_id_;
    int32_t width_;
    std::unique_ptr<widget> result_;
};

} // namespace vesk::vglui::auto_parameter_handler
