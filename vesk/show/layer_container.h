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
//   playback; the keyframe model writes them (apply_keyframe_parameter).
//
// Keyframes: every clip has the common parameters 0 to 5, 121 to 143 and 145 (and one per exposed
// colour-correction value); update_keyframe_parameters adds those of its type (Media 8, 9, 10, 11, 146, 14, 15,
// 18; FX Stack 7, 144, 9 and its effects' parameters; Virtual Projector 144; FX Graph 7, 144, 9 and its numeric
// source modules' values; Composition 9, 15, 18). Each parameter has a default key, which behaves as a key at the
// clip start and is not in the key list; keys are made only after the clip start's frame. Times handed to the
// operations are show times unless named r (clip-relative). Operations on a parameter the clip lacks do nothing
// (answer null, 0 or false); a few report it through the assertion handler.
//
// Threads: main thread (the drawing thread reads clips while the main thread waits).

#include "vesk/show/composer.h"
#include "vesk/show/container_keyframe.h"
#include "vesk/show/container_state.h"
#include "vesk/show/keyframe_parameter.h"
#include "vesk/timing/time.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vesk {
class auto_parameter;
}
namespace vesk::gl {
class texture_rectangle;
}

namespace vesk::show {

class layer;
class player;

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

// A parameter's keys, sorted ascending by time (clip-relative).
using keyframe_list = std::vector<std::unique_ptr<container_keyframe>>;

// One point of a curve edited in the keyframe editor's curve view: frames at the global frame rate, handles
// absolute.
struct keyframe_curve_point {
    int64_t frame = 0;
    double value = 0.0;
    std::pair<double, double> in_handle;  // (frame, value)
    std::pair<double, double> out_handle; // (frame, value)
    int32_t interpolation = interpolation_curve;
};

// Parameter groups of is_parameter_group_modified.
inline constexpr int32_t parameter_group_crop = 0;
inline constexpr int32_t parameter_group_rotation = 1;
inline constexpr int32_t parameter_group_transform = 2;
inline constexpr int32_t parameter_group_blending = 3;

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

    // Keyframe queries.
    keyframe_parameter* find_keyframe_parameter(int64_t id);
    const keyframe_parameter* find_keyframe_parameter(int64_t id) const;
    double get_default_keyframe_value(int64_t id) const;              // 0 without the parameter
    const std::string* get_keyframe_parameter_name(int64_t id) const; // null without the parameter
    bool is_keyframe_parameter_enabled(int64_t id) const;
    bool is_keyframe_parameter_visible(int64_t id) const;
    // The default key (when the parameter exists), then the keys in time order; for 19 so for every key list
    // in ascending id order.
    std::vector<container_keyframe*> get_parameter_keyframes(int64_t id);
    // The key exactly at t: the default key at the clip start; null before the start or after the end of a
    // clip with a duration. For 19 the first key at t over the key lists. Creates an empty list for the id.
    container_keyframe* find_keyframe_at(const timing::time& t, int64_t id);
    // The last key before t (null at or before the clip start) and the first key after t (the default key
    // before the clip start). enabled_only skips parameters that are not both enabled and visible. For 19
    // the one nearest to t in whole frames over every parameter.
    container_keyframe* find_previous_keyframe(const timing::time& t, int64_t id, bool enabled_only);
    container_keyframe* find_next_keyframe(const timing::time& t, int64_t id, bool enabled_only);
    // The key at t, else the nearer (in whole frames) of the previous and the next; the previous on a tie.
    container_keyframe* find_nearest_keyframe(const timing::time& t, int64_t id);
    // The parameter's value at t from its keys (enabled or not); none when it has no key around t.
    std::optional<double> get_keyframe_value(int64_t id, const timing::time& t);
    // Not enabled: the default key's value differs from the table default; enabled: a key's value does.
    bool is_keyframe_parameter_modified(int64_t id) const;
    // The ids whose enabled flag is set, ascending (the <epn> list).
    std::vector<int64_t> get_enabled_parameter_ids() const;
    // The parameter's, its default key's or one of its keys' changed flag is set.
    bool has_pending_changes(int64_t id) const;

    // Key edits.
    // The key at t, or a new curve key there with the interpolated value and automatic handles; null without
    // the parameter or in or before the clip start's frame.
    container_keyframe* add_keyframe(const timing::time& t, int64_t id);
    void set_keyframe_value_at(int64_t id, bool create, const timing::time& t, double value);
    // In-handle (out-handle) value offset := y - the nearest key's value; a curve key's other handle mirrors it.
    void set_keyframe_ease_in_at(int64_t id, bool create, const timing::time& t, double y);
    void set_keyframe_ease_out_at(int64_t id, bool create, const timing::time& t, double y);
    void set_default_keyframe_value(int64_t id, double value);
    void set_keyframe_parameter_enabled(int64_t id, bool enabled); // 19: every parameter
    // Destroys the keys (default keys stay). 19: every list, whose parameters are flagged changed.
    void clear_keyframes(int64_t id);
    // Moves the keys with the clip's start (19: every list): forward adds offset; backward subtracts it,
    // drops the keys of the first offset's frames and keeps the value at the new start as the default.
    void shift_keyframes(int64_t id, bool forward, const timing::time& offset);
    // Rebuilds the parameter set for the clip type (after a type change and after the state is read): every
    // parameter but the common ones goes (its keys destroyed, its list kept empty), the type's are added.
    void update_keyframe_parameters();
    // Parameters of an effect of the stack, of a graph module value, of a colour-correction parameter p (its
    // kinds bool, float, float2 and float3; ids id and up). Nothing when the id exists (reported).
    void add_effect_keyframe_parameter(int64_t id);
    // One parameter for each parameter of each effect of an FX Stack clip's stack (id: the effect's base id +
    // the parameter's id) that has none yet.
    void add_stack_keyframe_parameters();
    void add_graph_keyframe_parameter(int64_t id);
    void add_color_keyframe_parameters(int64_t id, const auto_parameter& p);
    // Evaluates the parameter at t and writes the value to its current value (blend mode, play mode and
    // scaling quality take the previous key's value; flags the previous key's value above 0.5).
    void apply_keyframe_parameter(const keyframe_parameter& parameter, const timing::time& t);

    // Key editing for the keyframe editor.
    // Selected default keys in parameter order, then selected keys list by list in time order.
    std::vector<container_keyframe*> get_selected_keyframes();
    // The only selected key when it belongs to current_parameter (19: any parameter); else null.
    container_keyframe* get_single_selected_keyframe();
    // Moves the single selected key (not a default key) to show time t and re-sorts its list.
    void move_selected_keyframe(const timing::time& t);
    // Finds or makes the key at q's time and gives it every field of q but is_default.
    void replace_keyframe(const container_keyframe& q);
    void sort_keyframes(int64_t id);
    void keep_selected_keyframes(int64_t id); // destroys the unselected keys
    void unselect_all_keyframes();
    void remove_keyframe_parameter(int64_t id); // keys destroyed (list kept), record removed
    // Hiding a parameter (19: every parameter) deselects its default key and keys.
    void set_keyframe_parameter_visible(int64_t id, bool visible);
    // Replaces the parameter's keys by a curve's points: the first sets the default key, the others make
    // keys; the parameter's animation setting goes.
    void apply_curve(int64_t id, const std::vector<keyframe_curve_point>& points);

    vesk::show::composer composer;
    timing::time start;
    timing::time duration;
    std::string name;
    bool selected = false;
    int32_t id = -1;
    std::map<int64_t, keyframe_parameter> parameters;
    // A list may exist for an id and be empty.
    std::map<int64_t, keyframe_list> keyframes;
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

    // --- Compose (layer_compose.cpp) ---
    // Draws picture (or override_picture) as this clip onto the bound draw target of width x height:
    // placed, cropped and colour-corrected by the shared transform effect, blended by the clip's blend mode
    // with colour (m, m, m, opacity x fade level x owner's alpha) as the mode's colour rule makes it. The
    // texture mapping comes from current's decoded region for a media clip with an open file, else from the
    // owner's region; the custom modes copy the target into the owner's background texture. With blend the
    // mode's GL blend state is set before and (add, SRC_ALPHA, ONE_MINUS_SRC_ALPHA) after; without, the
    // blend state is the caller's. wrap draws a second time one canvas width to the right.
    // picture_present is read and, for the base clip, written.
    void draw_picture(layer& owner, player* current, int32_t width, int32_t height, bool wrap,
                      const gl::texture_rectangle* override_picture, const gl::texture_rectangle* mask, double m,
                      bool& picture_present, const gl::texture_rectangle& picture, bool blend);

    // --- Playback (layer_playback.cpp) -----------------------------------------------------------------
    // Every keyframe parameter of the clip, or the one with that id when the clip has it, evaluated at the
    // layer time t into the current values.
    void apply_keyframe_parameters(const timing::time& t);
    void apply_keyframe_parameter_by_id(int64_t id, const timing::time& t);

private:
    void add_table_parameter(int64_t id);
    // An effect parameter's key value into the clip's stack, by the parameter's kind.
    void apply_effect_keyframe_value(int64_t id, double a, double h, bool b);
    container_keyframe* find_in_list(keyframe_list& list, const timing::time& r);
    // One parameter's neighbours of the clip-relative time r: its default key first, then its keys.
    container_keyframe* next_in_parameter(int64_t id, const timing::time& r, bool enabled_only);
    container_keyframe* previous_in_parameter(int64_t id, const timing::time& r, bool enabled_only);
};

// False for a null clip; else whether a parameter of the group (crop, rotation, transform, blending) is
// modified.
bool is_parameter_group_modified(const layer_container* clip, int32_t group);

} // namespace vesk::show
