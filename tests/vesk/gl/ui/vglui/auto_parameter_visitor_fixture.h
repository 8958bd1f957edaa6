#pragma once

// Fixture of the parameter-editor tests: the real interface (from vglui_interface_fixture.h) and a top-level
// panel into which editors are built, so that lookups through the interface find their controls.

#include "tests/vesk/gl/ui/vglui/vglui_interface_fixture.h"
#include "vesk/core/auto_parameter/auto_parameter_choice.h"
#include "vesk/core/auto_parameter/auto_parameter_particle.h"
#include "vesk/core/auto_parameter/auto_parameter_scalar.h"
#include "vesk/core/auto_parameter/auto_parameter_time.h"
#include "vesk/core/auto_parameter/auto_parameter_vector.h"
#include "vesk/gl/ui/vglui/auto_parameter_visitor_callback.h"
#include "vesk/gl/ui/vglui/auto_parameter_visitor_event_data.h"
#include "vesk/gl/ui/vglui/auto_parameter_visitor_fill.h"
#include "vesk/gl/ui/vglui/auto_parameter_visitor_handler.h"
#include "vesk/gl/ui/vglui/auto_parameter_visitor_update.h"

#include <string>
#include <vector>

namespace vesk::vglui::test {

class parameter_editor_fixture : public interface_fixture {
protected:
    static constexpr int32_t base = 5000;
    static constexpr int32_t width = 300;

    void SetUp() override
    {
        interface_fixture::SetUp();
        if (IsSkipped())
            return;
        panel_ = new widget("parameters", 4999, true, true, false);
        ui_->add_container(panel_);
    }

    // Builds the editor of the parameter into the panel and returns its group.
    widget* build(auto_parameter& parameter, int32_t group_width = width, int32_t base_id = base)
    {
        auto_parameter_handler::auto_parameter_fill_vglui_visitor visitor(base_id, group_width);
        parameter.accept(visitor);
        widget* group = visitor.take_result().release();
        if (group)
            panel_->insert_item(group);
        return group;
    }

    template <class T>
    T* control(int32_t id, int32_t type)
    {
        return dynamic_cast<T*>(panel_->get_item(id, type));
    }

    // Texts of the group's labels, in order (captions and read-outs).
    static std::vector<std::string> label_texts(widget* group)
    {
        std::vector<std::string> texts;
        for (item* child : group->items())
            if (child->type() == type_label)
                texts.push_back(child->label());
        return texts;
    }

    // Names of the group's sliders, in order.
    static std::vector<std::string> slider_names(widget* group)
    {
        std::vector<std::string> names;
        for (item* child : group->items())
            if (child->type() == type_slider)
                names.push_back(child->label());
        return names;
    }

    widget* panel_ = nullptr;
};

} // namespace vesk::vglui::test
