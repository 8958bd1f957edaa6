#pragma once

// layer_container: one clip, a part of a layer's time line with a start, a duration and a clip type that
// says what it shows (the type is the clip state's media_mode). Layers hold clips through shared pointers:
// the render copies and pending operations may hold the same clip, which lives as long as any of them.
//
// Rules:
// - A duration of 0 makes an open clip: it lasts until a later clip of its layer begins (or the show data's
//   max_show_time).
// - Every copy of a clip goes through the copy constructor: it keeps the id (the tree hands out a new one
//   where the copy needs it), owns copies of the state, has no animation settings and has play_mov_changed
//   set.
// - The current values are the built-in parameters at the last evaluation, read by the render and the
//   playback; the keyframe model writes them.
//
// Threads: main thread (the drawing thread reads clips while the main thread waits).

#include "vesk/show/composer.h"
#include "vesk/show/container_state.h"
#include "vesk/timing/time.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace vesk::show {

// The clip types: the integers 0 to 21; other values are kept as read but have no name or colour.
inline constexpr int32_t clip_type_empty = 0;
inline constexpr int32_t clip_type_media = 1;
inline constexpr int32_t clip_type_fx_stack = 3;
inline constexpr int32_t clip_type_cue = 5;
inline constexpr int32_t clip_type_input_device = 9;
inline constexpr int32_t clip_type_proxy = 12;
inline constexpr int32_t clip_type_composer = 13;
inline constexpr int32_t clip_type_base = 14; // the one clip of a sub-sequence's base layer
inline constexpr int32_t clip_type_virtual_projector = 15;
inline constexpr int32_t clip_type_particle_system = 16;
inline constexpr int32_t clip_type_volumetric_fx = 18;
inline constexpr int32_t clip_type_fx_graph = 19;
inline constexpr int32_t clip_type_composition = 20;
inline constexpr int32_t clip_type_shadow_session = 21;
inline constexpr int32_t clip_type_count = 22;

// The parameter id that stands for every parameter of a clip.
inline constexpr int64_t all_parameters = 19;

// Red, green, blue, alpha in [0, 1].
using clip_color = std::array<double, 4>;

// "Empty Clip", "Media", "Not Supported", "FX Stack", ... by type; "" for type 14 and for any type outside
// 0 to 21.
const std::string& get_default_clip_name(int32_t type);
// The default time-line colour of a type (the show data starts its default_clip_colors from these); grey
// (0.3, 0.3, 0.3, 1) for the types without a colour of their own and outside 0 to 21.
clip_color get_default_clip_color(int32_t type);

class layer_container {
public:
    layer_container();
    layer_container(const layer_container& other);
    layer_container& operator=(const layer_container&) = delete;
    virtual ~layer_container();

    int32_t get_clip_type() const { return state.media_mode; }
    // Nothing when the type is unchanged; otherwise clears the name, stores the type, drops the media name
    // (raising its changed flag), resets the unlocked in and out points and, unless the type is Composer,
    // clears the composer's sources.
    void set_clip_type(int32_t type);

    // Sets id; a changed id is passed on to the clip's colour-correction data.
    void set_container_id(int32_t new_id);
    // name when not empty, else the media name when not empty, else the type's default name.
    const std::string& get_display_name() const;

    // The clip's end: start + duration (an open clip's end is its start).
    timing::time end() const { return start + duration; }

    // Re-points every layer reference of the clip (by type: FX Stack sources, the Proxy and Virtual
    // Projector source, composer sources, particle texture sources, FX-graph sources, and the alpha-transfer
    // source layer of every type) through map (old layer id -> new layer id); ids not in the map stay.
    void remap_layer_ids(const std::map<int32_t, int32_t>& map);

    // The keyframe editor's loop setting of a parameter: (loop mode, flag), (-1, true) when none is stored.
    std::pair<int32_t, bool> get_animation_setting(int64_t parameter_id) const;
    void set_animation_setting(int64_t parameter_id, int32_t loop_mode, bool flag);

    vesk::show::composer composer;
    timing::time start;
    timing::time duration;
    std::string name;
    bool selected = false;
    int32_t id = -1;
    // Here, with the keyframe model's records, come `parameters` (parameter id -> keyframe_parameter) and
    // `keyframes` (parameter id -> the parameter's keys, sorted by time), with the key-editing operations.
    std::map<int64_t, std::pair<int32_t, bool>> animation_settings;
    int64_t current_parameter = all_parameters;
    container_state state;

    // Current values of the built-in parameters (parameter id in the comment).
    double position_x = 0.5;     // 0
    double position_y = 0.5;     // 1
    double size_x = 1.0;         // 2
    double size_y = 1.0;         // 3
    int32_t blend_mode = 1;      // 4
    double opacity = 1.0;        // 5
    bool snap_to_source = true;  // 7
    bool play_mov = false;       // 8
    bool free_run = false;       // 9
    bool frame_accurate = true;  // 10
    bool frame_blending = false; // 11
    bool rt_splitting = false;   // 146
    bool downscale_hq = true;    // 145
    int32_t scaling_quality = 1; // 144
    double volume = 0.0;         // 14
    double speed = 1.0;          // 15
    int32_t play_mode = 0;       // 18
    double rotation_x = 0.0;     // 121
    double rotation_y = 0.0;     // 122
    double angle = 0.0;          // 123
    double color_r = 1.0;        // 131
    double color_g = 1.0;        // 132
    double color_b = 1.0;        // 133
    double translate_z = 0.0;    // 124
    double perspective = 0.0;    // 125
    double brightness = 0.0;     // 126
    double contrast = 1.0;       // 127
    double gamma = 1.0;          // 128
    double hue = 0.0;            // 129
    double saturation = 1.0;     // 130
    double crop_left = 0.0;      // 134
    double crop_right = 1.0;     // 135
    double crop_bottom = 0.0;    // 136
    double crop_top = 1.0;       // 137
    double crop_soft_edge = 0.0; // 138
    double crop_pan_x = 0.0;     // 139
    double crop_pan_y = 0.0;     // 140
    bool crop_resize = false;    // 141
    double center_x = 0.0;       // 142
    double center_y = 0.0;       // 143

    bool play_mov_changed = false;
};

} // namespace vesk::show
