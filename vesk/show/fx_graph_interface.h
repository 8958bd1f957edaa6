#pragma once

// fx_graph_interface: the controller module of the show's effect graphs (type id 9). The graph editor and the
// node graphs belong to the node-graph subsystem; the show calls the operations below.
//
// Threads: main thread.

#include "vesk/show/show_controller_module.h"

#include <cstdint>

namespace vesk::show {

class fx_graph_interface : public show_controller_module {
public:
    int32_t get_type_id() const override { return module_fx_graph_interface; }

    // Shows the graph with that id in the editor (flag as the caller passes it).
    void show_graph(int32_t graph_id, bool flag);
    // Bit 9: its three list refreshes, then the graph editor's panels.
    void refresh_panels();
    void update();
    bool is_panel_visible() const;

    // --- Panel (show_module_panels.cpp): "FX Graph", item id base + 50763200 -------------------------------
    bool is_panel_in_front() const;
    void set_panel_visible(bool show);

protected:
    const char* module_name() const override { return "FX Graph"; }
};

} // namespace vesk::show
