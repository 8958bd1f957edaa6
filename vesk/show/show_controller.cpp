#include "vesk/show/show_controller.h"

#include <chrono>
#include <cstdio>

namespace vesk::show {

show_controller::~show_controller()
{
    // The stopwatch ends as soon as it starts: the line says the controller is going, the members follow in
    // reverse order.
    const auto start = std::chrono::steady_clock::now();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("~show_controller() duration : %g sec\n", elapsed.count());
}

std::array<show_controller_module*, 8> show_controller::wiring_order()
{
    return {&layer_interface,     &rendering_interface, &media_file_interface,   &time_line,
            &time_code_interface, &keyframe_editor,     &preview_window_manager, &fx_graph_interface};
}

} // namespace vesk::show
