#pragma once

// object_manipulator: one gizmo of the scene editor (translate, rotate and scale handles, measurement points,
// 2D calibration tools). The scene graph holds two by value and sets their scene-graph pointer; the scene
// editor issue gives them their drawing and mouse handling.
//
// Threads: main thread.

namespace vesk::sg {

class scene_graph;

class object_manipulator {
public:
    object_manipulator() = default;
    object_manipulator(const object_manipulator&) = delete;
    object_manipulator& operator=(const object_manipulator&) = delete;

    void set_scene_graph(scene_graph* scene) { scene_ = scene; }
    scene_graph* get_scene_graph() const { return scene_; }

private:
    scene_graph* scene_ = nullptr;
};

} // namespace vesk::sg
