#pragma once

// led_processor: the video processor that feeds an LED wall (kind 6). It owns an output raster (1920 x 1080 by
// default) and, per preset (its keys are LED-processor keys, kind 2, animation_key.h), a list of quads: each
// quad cuts a rectangle out of the rendered image of one scene primitive and places it, turned by quarter
// turns and optionally mirrored, on a rectangle of the output. The renderer draws the output with the
// processor's brightness and contrast; the processor itself is never drawn in the 3D view.
//
// A quad's corners are numbered 0 = (x, y), 1 = (x + w, y), 2 = (x + w, y + h), 3 = (x, y + h); destination
// corner i takes source corner (orientation + i) mod 4. flap mirrors the destination horizontally (origin at
// x + w, width negated), flip vertically.
//
// XML: "<led_processor>" around "<vc_object>" (the base element), the blank-form out_w, out_h, w_off, h_off and
// the line-form calib_view, brightness, contrast. A quad is "<lpq>" (names escaped, read back decoded); its
// opacity is not saved.
//
// Threads: the scene thread only.

#include "vesk/sg/primitive.h"

#include <array>
#include <iosfwd>
#include <string>

namespace vesk::sg {

class led_quad {
public:
    std::string name;
    int32_t id = 0;
    int32_t prim = -1; // id of the primitive whose rendered image is the source
    vector2 src_pos{{0.0, 0.0}};
    vector2 src_size{{1.0, 1.0}};
    vector2 dst_pos{{0.0, 0.0}};
    vector2 dst_size{{1.0, 1.0}};
    double opacity = 1.0;    // not saved
    int32_t orientation = 0; // quarter turns, taken modulo 4
    bool flip = false;
    bool flap = false;

    // The source corner that destination corner i shows (0 .. 3), for any orientation (negative included).
    int source_corner(int i) const;
    // The destination rectangle (x, y, w, h) after the mirrors and the output offset (w_off, -h_off).
    std::array<double, 4> destination(double w_off, double h_off) const;

    bool operator==(const led_quad&) const = default;
};
using led_processor_quad = led_quad;

// One "<lpq>" element. The reader leaves the stream and the quad as they were when the next token is not "<lpq>".
std::istream& read_led_processor_quad(std::istream& in, led_quad& quad);
std::ostream& write_led_processor_quad(std::ostream& out, const led_quad& quad);
// One "<lpak>" element (its reader is led_processor_animation_key::read_xml). "<cur_pr>" holds the linked id at
// the current index (-1 when the index is outside the list).
std::ostream& write_led_processor_key(std::ostream& out, const led_processor_animation_key& key);

class led_processor : public primitive {
public:
    explicit led_processor(const std::string& name);
    led_processor(const led_processor& other) = default;
    ~led_processor() override;

    int type() const override { return led_processor_type; }
    bool is_type_of(int t) const override { return t == led_processor_type; }
    void render(const render_parameters&) override {}
    std::istream& load(std::istream& in) override;
    std::ostream& save(std::ostream& out, bool with_children) const override;

    bool calib_view = true;
    double brightness = 0.0;
    double contrast = 1.0;
    double out_w = 1920.0;
    double out_h = 1080.0;
    double w_off = 0.0;
    double h_off = 0.0;
};

} // namespace vesk::sg
