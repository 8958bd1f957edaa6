#pragma once

// Helpers of the show-interface tests: a show with layers on its master screen, the calls the show made of its
// modules, and the outside services reset around each test.

#include "vesk/show/dmx_manager.h"
#include "vesk/show/show_interface.h"
#include "vesk/show/show_outside_services.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vesk::show::test {

inline timing::time seconds(double s)
{
    return timing::time(s * 1e6);
}

// Records every thin module call as "type id:operation".
class module_calls {
public:
    module_calls()
    {
        show_controller_module::set_call_observer(
            [this](int32_t id, const std::string& call) { calls.push_back(std::to_string(id) + ":" + call); });
    }
    ~module_calls() { show_controller_module::set_call_observer(nullptr); }
    std::vector<std::string> calls;
};

struct show_fixture : ::testing::Test {
    show_fixture() { set_show_outside_services({}); }
    ~show_fixture() override
    {
        set_show_outside_services({});
        dmx_manager::instance().set_controls_source(nullptr);
    }

    show_interface show;
    sequence& first() { return *show.data().sequences.sequences.front(); }
    sub_sequence& master() { return *first().sub_sequences.front(); }
    layer* add_layer(const std::string& name = "layer")
    {
        layer blank(name, &show.data());
        return master().add_layer_copy(blank, -1, true);
    }
    std::shared_ptr<layer_container> add_clip(layer* target, double start_s, int32_t type, double duration_s = 0.0)
    {
        auto clip = master().add_container(target->id, seconds(start_s), type);
        if (clip)
            clip->duration = seconds(duration_s);
        return clip;
    }
};

} // namespace vesk::show::test
