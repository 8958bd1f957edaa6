#pragma once

// blending_interface: the scene's one blending record, held by value by the scene presets manager: the
// mask-blending part (the per-channel cache of blending objects and the resources of the mask computation)
// followed by the blending options.
//
// Text form <bi>: read here (the `gpu_cache` is emptied, every <bo> element reads the options, the last one
// wins); written by the scene preset writer as "<bi>\n<bo>\n" options "</bo>\n\n</bi>\n" (write_xml gives
// exactly that).
//
// The mask computation that fills the GL members belongs to the scene renderer; until it lands they are
// plain state. Threads: main thread; the renderer reads while the main thread waits.

#include "vesk/blending/blending_tools.h"
#include "vesk/math/quad.h"

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <vector>

namespace vesk::blending {

// One projector view of one object in the mask-blending cache (filled by the scene's mask blending).
struct blending_quad {
    int display_id = -1;
    int display_index = -1;
    double weight = 1.0;     // 0..1
    bool depth_check = true; // the shader tests depth only when every view of the object has it
    double view_projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; // world -> clip, row-major
    double model_view[16] = {}; // GL order; only with lens_distortion
    double projection[16] = {}; // GL order; only with lens_distortion
    double k1 = 0.0;
    double k2 = 0.0;
    bool fisheye = false;
    bool lens_distortion = false;
    double position[3] = {0, 0, 0};  // eye, world space
    double direction[3] = {0, 0, 0}; // view direction, world space, not normalised
};

// One object's entry of the mask-blending cache: its views in the order found, and the view dynamic
// blending chose (-1 none).
struct blending_object_entry {
    int selected_quad = -1;
    std::vector<blending_quad> blending_quads;
};

// The per-display masks of the methods below 7: four rectangle textures and five lists each, owned by the
// mask computation.
struct display_mask_record {
    int display_id = -1;
};

class mask_blending {
public:
    mask_blending();
    ~mask_blending();
    mask_blending(const mask_blending&) = delete;
    mask_blending& operator=(const mask_blending&) = delete;

    // Releases the masks (first mask value back to 0, display masks dropped).
    void reset_masks();

    int first_mask_value = 0;
    int mask_image_width = 640;
    int mask_image_height = 480;
    std::vector<int> mask_image; // 3 x width x height, made by the mask computation when it first runs
    math::quad mask_quad;
    // blending channel -> object id -> entry
    std::map<int, std::map<int, blending_object_entry>> gpu_cache;
    std::vector<display_mask_record> display_masks;
    int mask_state[14] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32, -1, 0};
    std::vector<int> mask_list;
    // Dynamic blending: the time of its last step (ms, -1 before the first), so the weights move with the
    // time that passed rather than per call.
    int64_t dynamic_blending_time_ms = -1;
};

class blending_interface : public mask_blending {
public:
    blending_interface() = default;
    ~blending_interface();

    void reset_masks() { mask_blending::reset_masks(); }
    std::ostream& write_xml(std::ostream& out) const; // <bi>
    std::istream& read_xml(std::istream& in);         // <bi>

    blending_options options;
};

} // namespace vesk::blending
