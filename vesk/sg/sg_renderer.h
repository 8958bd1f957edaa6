#pragma once

// sg_renderer: the scene renderer's state (programs, render targets, depth maps, caches), held by value by
// the scene graph. The scene renderer issue fills in the drawing; this holds the flags the scene graph and
// its neighbours already set: `depth_maps_dirty`, `shadow_mode` (the renderer's update-all flag) and
// `programs_loaded`, and the test-pattern settings the constructor gives.
//
// Threads: drawing on the thread that holds the GL context; flags are set on the main thread.

namespace vesk::sg {

struct test_pattern_settings {
    int spacing = 200;
    int line_width = 20;
    int subdivision_width = 5;
    int label_font_size = 60;
};

class sg_renderer {
public:
    sg_renderer() = default;
    sg_renderer(const sg_renderer&) = delete;
    sg_renderer& operator=(const sg_renderer&) = delete;

    // Releases every depth-map record and marks the depth maps dirty (after a scene is cleared).
    void invalidate_depth_maps() { depth_maps_dirty = true; }

    bool depth_maps_dirty = true;
    bool shadow_mode = false;
    bool programs_loaded = false;
    test_pattern_settings test_patterns;
};

} // namespace vesk::sg
