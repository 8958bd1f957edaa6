#pragma once

// sg_ui: the scene editor's state and panels, held by value by the scene graph. The scene editor issue fills
// it in; until then it holds only the pointer to its scene graph, which the scene graph sets on construction.
//
// Threads: main thread.

namespace vesk::sg {

class scene_graph;

class sg_ui {
public:
    sg_ui() = default;
    sg_ui(const sg_ui&) = delete;
    sg_ui& operator=(const sg_ui&) = delete;

    void set_scene_graph(scene_graph* scene) { scene_ = scene; }
    scene_graph* get_scene_graph() const { return scene_; }

private:
    scene_graph* scene_ = nullptr;
};

} // namespace vesk::sg
