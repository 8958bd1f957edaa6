#pragma once

// sequence: a show sequence or a composition (stored as <ssd>). It owns one sub-sequence per screen plus the
// master sub-sequence (screen id -1), made with the sequence. Layer and clip ids are unique across every
// sequence of the show (show_ids.h).
//
// Threads: main thread (the drawing thread reads it while the main thread waits).

#include "vesk/show/layer_container.h"
#include "vesk/show/sub_sequence.h"
#include "vesk/timing/time.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vesk::sg {
class scene_graph;
}

namespace vesk::show {

class layer;
class sequence_proxy;
class show_data;
namespace type {
class time_code_data;
}

// The time line's edit of a sub-sequence's selected clips at a time (flag as given by the caller); the time line
// lives above the show and installs it.
using selected_clips_editor = std::function<void(sub_sequence& target, const timing::time& time, bool flag)>;
// Installs the time line's edit (empty: none); main thread.
void set_selected_clips_editor(selected_clips_editor editor);

class sequence {
public:
    // A new sequence: defaults, duration from the show data (composition or sequence show time), the master
    // sub-sequence and the master canvas 1920 x 1080.
    sequence(std::string name, int32_t id, show_data* data, sg::scene_graph* scene, bool is_composition = false);
    // A duplicate of a template: its sub-sequences with new ids, layers and clips with new ids (clip layer
    // references re-pointed), regions with new ids, links re-pointed, the template's master canvas.
    sequence(const sequence& source, std::string name, int32_t id, show_data* data, sg::scene_graph* scene);
    sequence(const sequence&) = delete;
    sequence& operator=(const sequence&) = delete;
    virtual ~sequence();

    // A sub-sequence for a screen (named after the scene's object, else "Root", or "Composition" in a
    // composition; new id), appended.
    sub_sequence* create_sub_sequence(int32_t screen_id);
    // Adds a clip on the first sub-sequence holding the layer; empty when none holds it.
    std::shared_ptr<layer_container> add_container(int32_t layer_id, const timing::time& start, int32_t type);
    // set_container_type in every sub-sequence.
    void set_container_type(int32_t container_id, int32_t type);
    // Fills a render copy from source (null: drops the sub-sequences).
    void copy(const sequence* source);

    // Lookups (first match in tree order: sub-sequences, then layers, then clips).
    std::shared_ptr<layer_container> find_container(int32_t container_id) const;
    layer* find_layer(int32_t layer_id) const;
    sub_sequence* find_sub_sequence_by_layer(int32_t layer_id) const;
    sub_sequence* find_sub_sequence_by_screen(int32_t screen_id) const;
    sub_sequence* find_sub_sequence(int32_t sub_sequence_id) const;
    layer* get_current_layer() const;
    int32_t get_current_layer_id() const;
    std::vector<std::shared_ptr<layer_container>> get_containers() const;
    std::vector<layer*> get_layers() const;
    std::vector<sub_sequence*> get_visible_sub_sequences() const;
    std::vector<sub_sequence*> get_own_clock_sub_sequences() const;
    std::vector<std::shared_ptr<layer_container>> get_selected_containers() const;
    std::vector<int32_t> get_selected_container_ids() const;
    // The only selected clip of the sequence, empty when none or several are selected.
    std::shared_ptr<layer_container> get_single_selected_container() const;
    // Width and height truncated; 0 x 0 without an entry.
    std::pair<int32_t, int32_t> get_sub_sequence_resolution(int32_t screen_id) const;
    // Whether clip a starts before clip b (false when either is missing): the time line's order of ids.
    bool is_container_before(int32_t container_a, int32_t container_b) const;

    // Selection and editing.
    void select_single_container(int32_t container_id);
    void set_current_layer(int32_t layer_id);
    void remove_selected_containers();
    void set_sub_sequence_width(int32_t screen_id, double width);
    void set_sub_sequence_height(int32_t screen_id, double height);
    // Hands the time line's edit of the selected clips at time to each sub-sequence in list order; without
    // a time line nothing is edited and that is said once.
    void edit_selected_at(const timing::time& time, bool flag);

    // Switches the clip-bound mappings as the play head moves from clip to clip (clip_mappings.h); once per
    // frame before the layers are updated.
    void update_clip_mappings(const timing::time& time);

    // --- Playback (layer_playback.cpp) -----------------------------------------------------------------
    // The per-frame step: brings every layer of the enabled, on-screen sub-sequences without an own clock
    // to t, decides which layers are active (kept_layer_id and play_all: the one layer the clip editor
    // plays) and starts or stops their clips.
    void update_playback(const timing::time& t, int32_t kept_layer_id, bool play_all);
    // Activates the layers of one sub-sequence (walked from the top) that the active layers read as
    // sources; needs (layer id -> needed as a source) is shared by the calls of one step.
    void mark_source_layers(const std::vector<layer*>& layers, std::map<int32_t, bool>& needs);
    // Set by whoever draws the master sub-sequence's layers itself: the step then leaves their active flags.
    bool master_layers_kept = false;

    // --- Data update (sequence_data_update.cpp) ----------------------------------------------------------
    // Brings the sub-sequences in line with the scene's screens (created, renamed, shown, hidden, removed;
    // canvas sizes); true when anything changed. Without a scene: reported, false.
    bool update_data();
    // Clip selection from the time line (a base clip is only ever selected alone).
    void select_containers(const std::vector<int32_t>& container_ids, bool toggle);
    // Every selected Media clip lasts n times its media's play range (out point - in point).
    void set_media_clip_loops(int32_t n);

    std::string name;
    int32_t id = -1;
    int32_t current_screen_id = -1;
    uint64_t creation_stamp = 0;
    bool master_linked = false;
    std::vector<sub_sequence*> sub_sequences;
    std::map<int32_t, std::pair<double, double>> resolutions;
    show_data* data = nullptr;
    sg::scene_graph* scene = nullptr;
    // Layer id -> the clip under the play head at the last switch of clip-bound mappings (-1: none).
    std::map<int32_t, int32_t> mapped_clip_ids;
    bool is_composition = false;
    timing::time duration;
    bool auto_loop = false;
    bool feeds_screens = true;
    bool root_aspect_ratio_locked = false;
    // Render copies for sub-sequences that run their own clock, by screen id.
    std::map<int32_t, std::unique_ptr<std::pair<sequence_proxy, sequence_proxy>>> screen_proxies;

    // --- Render (sequence_render.cpp, cross_fade.cpp) -----------------------------------------------------
    // Drawing thread, with the GL context current.

    // Renders every screen that renders this frame: the master at its canvas, then the others in list order
    // (not own-clock ones; on a Controller with "Controller Render Optimisation" only the current screen).
    void render(const timing::time& time, double speed, bool low_res);
    // The clip-bound mappings for time, then the layers' playback update (kept layer and play-all flag from
    // low_res, preview_shown, composition and "Force Root Rendering").
    void prepare_playback(const timing::time& time, bool low_res, bool preview_shown);
    // The screens with their own clock: each renders through its proxy pair at its own time (with its own
    // cross fade on jumps) and is copied into the real screen; pairs of screens that lost their clock go.
    void render_own_clock_screens(bool low_res, bool preview_shown, const timing::time& cross_fade_duration,
                                  const std::shared_ptr<type::time_code_data>& time_codes);
    // Hands the clips of the proxy sub-sequences back to the given sub-sequences with the same screen ids.
    void take_back_clips(const std::vector<sub_sequence*>& subs);
    // Every screen's players closed, the own-clock proxies deleted.
    void release_playback();
    // The first sub-sequence with screen id -1, null when none.
    sub_sequence* get_master_sub_sequence() const;
    // The canvas size of a screen as rendered: a missing entry or a side below 16 is reported (at most once
    // per second per place) and falls back to fallback (missing) or 16 x 16.
    std::pair<int32_t, int32_t> render_canvas(int32_t screen_id, std::pair<int32_t, int32_t> fallback) const;

protected:
    // For sequence_proxy: no master sub-sequence and no canvas (copy() fills them).
    struct no_master {};
    sequence(std::string name, int32_t id, show_data* data, sg::scene_graph* scene, bool is_composition, no_master);
    void delete_sub_sequences();
};

} // namespace vesk::show
