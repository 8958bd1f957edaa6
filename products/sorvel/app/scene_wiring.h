#pragma once

// The scene inside the product model: the model owns exactly one scene graph. This file holds the wiring:
// its construction, the model library's assets folder at start-up, and the output display ids the model
// hands it every frame.
//
// Threads: the main thread (the drawing threads read the scene while the main thread waits for them).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesk::sg {
class scene_graph;
}

namespace sorvel {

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

private:
    std::unique_ptr<vesk::sg::scene_graph> scene_;
};

} // namespace sorvel
