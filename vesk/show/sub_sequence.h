#pragma once

// sub_sequence: the part of a sequence shown on one screen (stored as <sequence>); screen id -1 is the
// master sub-sequence, shown on every screen. It owns its layers in render order; index 0 is the base layer,
// which holds the base clip (type 14) and cannot be removed.
//
// Threads: main thread (the drawing thread reads it while the main thread waits); the own clock has its
// own lock, taken by select_single_container and get_clock_step.

#include "vesk/core/noncopyable.h"
#include "vesk/gl/framebuffer.h"
#include "vesk/gl/texture_rectangle.h"
#include "vesk/math/quad.h"
#include "vesk/show/layer.h"
#include "vesk/show/layer_container.h"
#include "vesk/show/time_engine/time_engine.h"
#include "vesk/show/time_region.h"
#include "vesk/timing/time.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vesk::show {

class show_data;
namespace type {
class time_code_data;
}

class sub_sequence : public noncopyable {
public:
    // Built by name: when it has no layer yet, gets the base layer (named like it, new layer id) holding the
    // base clip at time 0 with duration 0. The own clock runs at the global frame rate, speed 0.
    sub_sequence(std::string name, int32_t id, int32_t screen_id, show_data* data);
    virtual ~sub_sequence();

    // Copies source into a new layer inserted before index (index -1 or at/after the end appends), with a
    // new layer id and new clip ids when new_ids is set; the copy becomes the current layer.
    virtual layer* add_layer_copy(layer& source, int32_t index, bool new_ids);

    // Removes a layer (never the base layer at index 0); the layer now at its index, or the new last one,
    // becomes current. False for an unknown id or the base layer.
    bool remove_layer(int32_t layer_id);
    // A new clip on a layer of this sub-sequence (new clip id; duration the show's clip_show_time unless
    // type 14). Empty for an unknown layer, a locked layer or a base layer.
    std::shared_ptr<layer_container> add_container(int32_t layer_id, const timing::time& start, int32_t type);
    // A copy of source with a new clip id, type unchanged; empty under the same conditions.
    std::shared_ptr<layer_container> add_container_copy(int32_t layer_id, const layer_container& source);
    // Changes a clip's type (never a type-14 clip); an FX Stack clip on a layer at position 2 or later takes
    // the layer before it as both sources.
    void set_container_type(int32_t container_id, int32_t type);
    // A new region id from next_region_id.
    int32_t generate_region_id();

    // The ppr flag lives in the base clip's state (media_layer_play); false without one.
    bool get_ppr() const;
    void set_ppr(bool value);

    // Lookups.
    std::shared_ptr<layer_container> find_container(int32_t container_id) const;
    layer* find_layer(int32_t layer_id) const;
    // The layer holding the clip, null when none.
    layer* find_layer_of_container(int32_t container_id) const;
    int32_t get_layer_index(int32_t layer_id) const;
    std::vector<std::shared_ptr<layer_container>> get_selected_containers() const;
    // The latest non-zero clip edge strictly before time over all layers; 0 when none.
    timing::time find_previous_clip_edge(const timing::time& time, bool starts_only, bool only_selected) const;
    // The latest show time before time at which a key of a clip lies (the clips of each layer searched from the
    // last; the first that starts before time and has an earlier key decides); 0 when none.
    timing::time previous_keyframe_time(const timing::time& time, bool selected_only) const;
    // 0.3 s times the own clock's absolute speed; 0 when own_clock is off.
    double get_clock_step();

    // Selection (type-14 clips are never selected; locked layers are skipped except by unselect_all).
    void select_all();
    void select_from(const timing::time& time);
    void select_before(const timing::time& time);
    void select_media();
    void unselect_all();

    std::string name;
    std::string rename_layers_name;
    int32_t rename_layers_start = 1;
    int32_t id = -1;
    int32_t screen_id = -1;
    std::vector<layer*> layers;
    std::vector<time_region> regions;
    int32_t current_layer_id = -1;
    int32_t current_region_id = -1;
    bool enabled = true;
    bool visible = true;
    bool minimized = false;
    bool on_screen = true;
    int32_t current_entry = -1;
    // The sub-sequence's own canvas quad (used with canvas splitting); unit quad.
    math::quad quad;
    int32_t linked_id = -1;
    sub_sequence* linked = nullptr;
    bool own_clock = false;
    time_engine clock;
    bool itc_enabled = false;
    int32_t itc_id = -1;
    bool itc_auto_play = false;
    bool itc_auto_pause = false;
    int32_t itc_running_frames = 0;
    int32_t itc_still_frames = 0;
    int64_t itc_last_time = 0;
    int32_t dmx_fixture_id = -1;
    int32_t next_region_id = 1;
    show_data* data = nullptr;

    // Built without the base layer (duplicates and render copies bring their layers); the own clock at speed 1.
    struct no_base_layer {};
    sub_sequence(std::string name, int32_t id, int32_t screen_id, show_data* data, no_base_layer);

    // --- Render (sub_sequence_render.cpp, cross_fade.cpp) -------------------------------------------------
    // Drawing thread, with the GL context current; the targets are made on first use and kept.

    // Renders the sub-sequence into its target at time (its own clock's time when own_clock is set): linked
    // is drawn beneath the layers (may be null), master is searched for layers this one does not hold (null
    // for the master), black forces an empty picture, format is the GL texture format. The target is the
    // main texture, or the per-entry texture of current_entry when that is 0 or more. An empty screen costs
    // one 1 x 1 clear, and nothing while its target already is 1 x 1.
    void render(const timing::time& time, bool low_res, int32_t width, int32_t height, double speed,
                gl::texture_rectangle* linked, sub_sequence* master, bool black, int32_t format);
    // The size a screen renders at: with low_res capped at low_res_pixel_cap pixels (width a multiple of 8,
    // height even); without, scaled by a canvas quad narrower or lower than the unit square.
    static std::pair<int32_t, int32_t> render_size(int32_t width, int32_t height, bool low_res,
                                                   const math::quad& canvas);
    static constexpr double low_res_pixel_cap = 314572.8;
    // Replaces the canvas quad and its flag.
    void set_canvas_quad(const math::quad& canvas, bool flag);
    // The layer with that id here, else in master (when given), else null.
    layer* find_layer_or_master(int32_t layer_id, sub_sequence* master) const;
    // Mixes this screen's picture with a cross texture: (1 - x) x cross + x x own; x 0 copies the cross
    // texture, x below 0 does nothing. The per-entry form does the same for every entry of cross.
    void mix_cross_texture(gl::texture_rectangle& cross, double x);
    void mix_cross_textures(std::map<int32_t, gl::texture_rectangle>& cross, double x);
    // Closes the players of every layer (preloads stopped, effect stacks released); no clip is current after.
    void release_playback();
    // Follows a time-code input with the own clock (relocate, auto play and pause, counters); only with
    // itc_enabled and an active source itc_id.
    void chase_time_code(const std::shared_ptr<type::time_code_data>& time_codes);

    gl::texture_rectangle main_texture;
    gl::texture_rectangle second_texture;
    std::unique_ptr<gl::framebuffer> frame_buffer;
    std::map<int32_t, gl::texture_rectangle> entry_textures;
    bool quad_flag = false;
};

} // namespace vesk::show
