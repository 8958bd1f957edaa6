#pragma once

// blending_options: the scene's blending switches (on/off, method, mask size, blur, zone, debug view) and the
// names of the blending methods.
//
// Text form <blending_options>: written inside <bo> of the scene presets' <bi> element by the scene preset
// writer (write_xml here gives that exact text); `blending_types` is not saved. The reader takes tags in any
// order, skips unknown tokens, reports a wrong closing tag and goes on.
//
// Threads: main thread for changes; the renderer reads it while the main thread waits for its frame.

#include <iosfwd>
#include <set>
#include <string>

namespace vesk::blending {

// Blending methods by number. 7 and 8 use the mask-blending cache; the others the per-display masks.
enum blending_method : int {
    blending_original = 0,
    blending_orvane = 1,
    blending_orvane_v3 = 2,
    blending_orvane_v3_1 = 3,
    blending_orvane_v3_2 = 4,
    blending_orvane_v3_3_gpu = 5,
    blending_orvane_v3_4_gpu = 6,
    blending_real_time = 7,
    blending_static = 8,
};

// "original", "orvane", ..., "Real-Time Blending", "Static Blending"; any other number gives "".
std::string get_blending_type_name(int number);

struct blending_options {
    bool enable_blending = true;
    bool show_blending_debug = false;
    int mask_width = 512;
    int mask_height = 512;
    std::set<int> blending_types{blending_orvane_v3_4_gpu, blending_real_time, blending_static};
    int blending_type = blending_real_time;
    double preset_mix_time = 0.0;
    double blending_blur = 0.0;
    double blending_zone_size = 0.0;

    std::ostream& write_xml(std::ostream& out) const;
    std::istream& read_xml(std::istream& in);

    bool operator==(const blending_options&) const = default;
};

} // namespace vesk::blending
