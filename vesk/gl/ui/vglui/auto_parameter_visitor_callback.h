#pragma once

// auto_parameter_vglui_callback_visitor: applies a UI event that a control of a parameter's editor sent to
// the parameter (UI ids in auto_parameter_visitor_handler.h). It lives for one event: constructed with the
// index p + k of the sending control and a copy of the event, accepted by the parameter, destroyed.
//
// Values are taken as they come, without clamping. A change of interpolation, of the condition's property or
// statement sets the parameter's refresh_mode to refresh_rebuild (the editor's layout changes). Typed text
// that does not read (an int editor given something that is not a whole number, a time that is not a
// timecode) changes nothing; for the int editor the parameter asks for a refresh (refresh_update) so that its
// label shows the kept value again. Events from another server (network_event) never open dialogs here.
// An index outside the parameter's components changes nothing.
//
// Threads: the thread that runs the UI.

#include "vesk/core/auto_parameter/auto_parameter.h"
#include "vesk/core/auto_parameter/auto_parameter_particle.h"
#include "vesk/core/auto_parameter/auto_parameter_vector.h"
#include "vesk/gl/ui/vglui/event.h"

#include <cstdint>

namespace vesk::vglui::auto_parameter_handler {

class auto_parameter_vglui_callback_visitor : public auto_parameter_visitor {
public:
    auto_parameter_vglui_callback_visitor(int32_t index, const event& value);
    ~auto_parameter_vglui_callback_visitor() override;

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

    int32_t index() const { return index_; }
    // The visitor's copy of the event (the Play/Pause component records in it whether the engine played).
    const event& event_copy() const { return event_; }

private:
    template <int N>
    void apply_float_n(auto_parameter_float_n<N>& parameter);
    void open_media_dialog(const auto_parameter_media_selection_popup& parameter, int32_t k);

    int32_t index_;
    event event_;
};

} // namespace vesk::vglui::auto_parameter_handler
