#pragma once

// show_controller: the show's eight controller modules, in construction order (destroyed in reverse): clip and
// layer panels, time line, time-code inputs, media lists, render to file, keyframe editor, preview windows,
// effect graphs. The show wires them (callback, show data) in its own order.
//
// Threads: main thread.

#include "vesk/show/fx_graph_interface.h"
#include "vesk/show/keyframe_editor.h"
#include "vesk/show/layer_interface.h"
#include "vesk/show/media_file_interface.h"
#include "vesk/show/preview_window_manager.h"
#include "vesk/show/rendering_interface.h"
#include "vesk/show/time_code_interface.h"
#include "vesk/show/time_line.h"

#include <array>

namespace vesk::show {

class show_controller {
public:
    show_controller() = default;
    show_controller(const show_controller&) = delete;
    show_controller& operator=(const show_controller&) = delete;
    ~show_controller();

    // The modules in the order the show wires them: layer interface, rendering, media files, time line,
    // time code, keyframe editor, preview windows, FX graphs.
    std::array<show_controller_module*, 8> wiring_order();

    vesk::show::layer_interface layer_interface;
    vesk::show::time_line time_line;
    vesk::show::time_code_interface time_code_interface;
    vesk::show::media_file_interface media_file_interface;
    vesk::show::rendering_interface rendering_interface;
    vesk::show::keyframe_editor keyframe_editor;
    vesk::show::preview_window_manager preview_window_manager;
    vesk::show::fx_graph_interface fx_graph_interface;
};

} // namespace vesk::show
