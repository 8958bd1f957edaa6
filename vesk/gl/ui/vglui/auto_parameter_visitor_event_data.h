#pragma once

// auto_parameter_vglui_fill_event_data_visitor: writes a parameter's current value for one control of its
// editor into a UI event, as if that control had sent it (replays, cues and remote servers ask for it).
// index is p + k for component k (UI ids in auto_parameter_visitor_handler.h). Only the value fields of the
// control's kind are written (d_value, i_value, b_value, s_value, a_data .. c_data); every other field of the
// event stays as it was. An index outside the parameter's components writes nothing.
//
// Threads: the thread that runs the UI.

#include "vesk/core/auto_parameter/auto_parameter.h"
#include "vesk/core/auto_parameter/auto_parameter_particle.h"
#include "vesk/core/auto_parameter/auto_parameter_vector.h"

#include <cstdint>

namespace vesk::vglui {
struct event;
}

namespace vesk::vglui::auto_parameter_handler {

class auto_parameter_vglui_fill_event_data_visitor : public auto_parameter_visitor {
public:
    // The event is filled in place; it is not owned.
    auto_parameter_vglui_fill_event_data_visitor(int32_t index, event& target);
    ~auto_parameter_vglui_fill_event_data_visitor() override;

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
    template <int N>
    void fill_float_n(const auto_parameter_float_n<N>& parameter);
    void fill_float3_interpolation(const auto_parameter_float3_interpolation_base& parameter, bool colour);

    int32_t index_;
    event& event_;
};

} // namespace vesk::vglui::auto_parameter_handler
