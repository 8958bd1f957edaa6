#pragma once

// An output view: draws each output it holds (indices into the local server's output list) in a cell of
// its area. An output linked to a scene display (a projector, camera, moving light, virtual camera or LED
// processor) is drawn by the scene editor's per-output drawing (sg_ui::render_output); an output that links
// none shows the show's master screen over its viewport, or its background colour (black unless a remote
// client set one) while the show has no picture.
//
// Threads: draw on the thread that draws the dialog (as sorvel_view); the rest on the main thread.

#include "products/sorvel/app/sorvel_view.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sorvel {

class sorvel_controller;
class sorvel_model;
struct sorvel_output;

// Where an output is drawn in its window, in GL window coordinates (origin bottom-left).
struct output_viewport {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const output_viewport& other) const = default;
};

class projector_view {
public:
    explicit projector_view(const std::vector<int>& output_indices);
    ~projector_view();
    projector_view(const projector_view&) = delete;
    projector_view& operator=(const projector_view&) = delete;

    // Draws every output of output_indices. x_offset: where the first cell starts (the UI's width when the
    // window also shows the UI); window_height: the window's client height. Nothing without the local record.
    void draw(int x_offset, int window_height);
    // The viewport of the i-th entry of output_indices; false when the local data has no such output.
    bool output_rectangle(size_t i, int x_offset, int window_height, output_viewport& viewport) const;

    const std::vector<int>& get_output_indices() const { return output_indices; }
    // Set by the views with the model.
    void set_local_data_source(local_data_source source) { local_data_ = std::move(source); }

    int width = 1920;
    int height = 1080;
    sorvel_controller* sorvel_controller_ = nullptr;
    sorvel_model* sorvel_model_ = nullptr;
    std::vector<int> output_indices;

private:
    local_data_source local_data_;

    // One output: the scene's per-output drawing for a linked display, else the master screen or background.
    void render_output(const sorvel_output& output, int width, int height);
};

} // namespace sorvel
