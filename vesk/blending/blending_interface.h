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

// One object's entry of the mask-blending cache; filled by the mask blending of the scene renderer.
struct blending_object_entry {
    int object_id = -1;
    bool valid = false;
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
