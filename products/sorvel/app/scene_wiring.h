#pragma once

// The scene inside the product model: the model owns exactly one scene graph. This file holds the wiring:
// its construction, the model library's assets folder at start-up, the output display ids the model hands it
// every frame, the scene's per-frame step and the project's "<scene_graph>" section (the scene's <sg> form).
//
// Threads: the main thread (the drawing threads read the scene while the main thread waits for them).

#include "vesk/sg/scene_graph_update.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesk::sg {
class scene_graph;
}

namespace sorvel {

class data;

class scene_wiring {
public:
    scene_wiring();
    ~scene_wiring();
    scene_wiring(const scene_wiring&) = delete;
    scene_wiring& operator=(const scene_wiring&) = delete;

    vesk::sg::scene_graph& scene() { return *scene_; }

    // The model library's folder of the program's assets ("<assets>/models"), loaded at once.
    static void add_assets_models(const std::string& assets_folder);
    // The ids of the display primitives this server's outputs show (replaced whole).
    void set_output_display_ids(const std::vector<int32_t>& ids);

    // The scene's per-frame step (before any output draws). The options name the blending and tracking steps
    // their components provide; set once at start-up.
    void update_frame();
    vesk::sg::scene_update_options& update_options() { return update_options_; }

    // Registers the owner of the project's "<scene_graph>" section: reading takes the <sg> element (a damaged
    // one is reported by the scene and the sections after it still load), writing gives the scene's <sg>.
    void register_project_section(data& project);

private:
    std::unique_ptr<vesk::sg::scene_graph> scene_;
    vesk::sg::scene_update_options update_options_;
};

} // namespace sorvel
