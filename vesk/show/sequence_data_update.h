#pragma once

// What a sequence's data update reads from the scene. The scene graph lives above the show and installs
// scene_primitive_query when it is built; until then a show with a scene sees no primitives, and a show
// without one renders only its master sub-sequence (screen -1, canvas from <res>).
//
// Threads: the query is installed on the main thread before the first frame and called by the sequence
// update (main thread, or the drawing thread while the main thread waits).

#include <cstdint>
#include <functional>
#include <string_view>

namespace vesk::sg {
class scene_graph;
}

namespace vesk::show {

// Primitive types that are not screens: virtual cameras and projectors, camera tracking, null primitives
// (groups and the root), automation. Every other primitive gets a sub-sequence.
inline constexpr int32_t primitive_type_virtual_camera = 1;
inline constexpr int32_t primitive_type_camera_tracking = 3;
inline constexpr int32_t primitive_type_object = 0;
inline constexpr int32_t primitive_type_null = 7;
inline constexpr int32_t primitive_type_automation = 9;
bool is_screen_primitive_type(int32_t type);

// One primitive of the scene as the data update sees it (name valid during the visit only).
struct scene_primitive {
    int32_t id = -1;
    std::string_view name;
    int32_t type = primitive_type_null;
    bool visible = true;
    double intensity = 1.0; // the current value of its fade animation
    int32_t blend_mode = 0; // objects only
    int32_t display_mode = 0;
    double width = 0.0; // canvas size in pixels
    double height = 0.0;
};

// Visits every primitive of the scene in the scene's order (the root is not one). The update runs every
// frame: a visit that copies nothing lets an unchanged scene cost no allocation.
using scene_primitive_visitor = std::function<void(const scene_primitive& primitive)>;
using scene_primitive_query = std::function<void(sg::scene_graph& scene, const scene_primitive_visitor& visit)>;
// Installs the scene's query (empty: none).
void set_scene_primitive_query(scene_primitive_query query);

} // namespace vesk::show
