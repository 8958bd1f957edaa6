#pragma once

// Primitive property operations that the show, the editor panels and the automation call beside the
// primitive's own setters (primitive.h):
//
//   set_screen_texture ....... the show hands the texture of each rendered screen to the objects linked to
//                              it (rectangle texture name and its quad); the object draws it from then on
//   set_screen_regions ....... the screen's region map, copied
//   is_screen_enabled ........ an object (or depth-sensor mesher) takes a screen: search match on, hierarchy
//                              mode not 2, display mode not 1, blend mode neither 2 nor 3; false for others
//   set_render_width/height .. pix_res with the aspect lock (1920x1080 -> width 960 gives 960x540)
//   select_rigid_point ....... only an index inside the list moves the selection
//   set_comp_blend ........... on turns comp_blend_mode 0 into 1 and keeps other modes; off sets 0
//
// Threads: the main thread (the show's screen step runs there too); drawing threads read the texture name.

#include "vesk/math/quad.h"

#include <cstdint>
#include <map>
#include <string>

namespace vesk::sg {

class object;
class primitive;

struct screen_texture {
    uint32_t texture = 0; // GL rectangle texture name, 0 none
    math::quad quad;
};

void set_screen_texture(object& o, const screen_texture& texture);
screen_texture get_screen_texture(const object& o);
void set_screen_regions(object& o, const std::map<int32_t, math::quad>& regions);
std::map<int32_t, math::quad> get_screen_regions(const object& o);
bool is_screen_enabled(const primitive& p);

void set_render_width(primitive& p, double width);
void set_render_height(primitive& p, double height);
void select_rigid_point(primitive& p, int index);
void set_comp_blend(object& o, bool on);

} // namespace vesk::sg
