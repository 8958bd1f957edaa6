#pragma once

// vglui::tree_graph_minimap (type 43): an overview of a tree graph (tree_graph.h): the whole canvas scaled
// into the minimap, every box as a small rectangle (selected boxes red) and the part of the canvas the graph
// shows as a grey rectangle. A press, a drag or a double click centres the graph's view on the canvas point
// under the pointer and sends event 12 (type 43, the minimap's id); the owner reads used() to know the
// minimap has been used.
//
// The graph is not owned: the owner keeps it alive while the minimap points at it.
//
// Threads: the UI thread only.

#include "vesk/gl/ui/vglui/container.h"

#include <cstdint>
#include <string>

namespace vesk::vglui {

class tree_graph;

class tree_graph_minimap : public container {
public:
    tree_graph_minimap(std::string name, int32_t id, tree_graph* graph);
    ~tree_graph_minimap() override;

    int32_t type() const override { return type_tree_graph_minimap; }
    bool mouse_event(const vglui::mouse_event& mouse) override;
    void draw_children(point origin, float alpha) override;

    void set_graph(tree_graph* graph) { graph_ = graph; }
    tree_graph* graph() const { return graph_; }
    bool used() const { return used_; }

private:
    tree_graph* graph_ = nullptr;
    bool used_ = false;
};

} // namespace vesk::vglui
