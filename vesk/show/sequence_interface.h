#pragma once

// sequence_interface: the show's sequences and compositions (at most max_sequences together), in creation
// order, with the current sequence and the cross-fade snapshot. A new interface holds one sequence, id 1,
// named "Sequence 1", which is current.
//
// Threads: main thread (the drawing thread reads it while the main thread waits).

#include "vesk/show/sequence.h"
#include "vesk/show/sequence_proxy.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesk::sg {
class scene_graph;
}

namespace vesk::show {

class show_data;
namespace type {
class time_code_data;
}

class sequence_interface {
public:
    static constexpr int32_t max_sequences = 99;

    explicit sequence_interface(show_data* data);
    sequence_interface(const sequence_interface&) = delete;
    sequence_interface& operator=(const sequence_interface&) = delete;
    ~sequence_interface();

    // A new sequence "Sequence n" (or composition "Composition n") with a new id n, appended and made
    // current; null, with nothing changed, when the show already holds max_sequences.
    sequence* add_sequence();
    sequence* add_composition();
    // A copy of the sequence at that list index, named like it followed by " new", with new ids throughout,
    // appended and made current; null for an index outside the list or a full show.
    sequence* duplicate_sequence(int32_t index);
    // Makes the sequence with that id current; an unknown id leaves the current sequence as it is.
    void set_current_sequence_id(int32_t id);
    int32_t generate_sequence_id();

    // Lookups.
    sequence* find_sequence(int32_t id) const;
    // The current sequence; with follow and follow_composition set, the composition that the current
    // sequence's single selected composition clip plays (when it exists).
    sequence* get_current_sequence(bool follow = false) const;
    sub_sequence* get_master_sub_sequence(bool follow = false) const;
    int32_t get_current_sub_sequence_id(bool follow = false) const;

    // --- Render (sequence_render.cpp, cross_fade.cpp) -----------------------------------------------------
    // Drawing thread, with the GL context current. One frame of the current sequence at time: data update,
    // cross-fade start on a jump of more than cross_fade_jump_frames, playback, compositions, every screen,
    // the cross-fade mix and the own-clock screens.
    void render(const timing::time& time, bool low_res, bool preview_shown);
    static constexpr int64_t cross_fade_jump_frames = 120;
    // The compositions played by the current sequence's composition clips at show time, into their layers.
    void render_compositions(sequence& current, const timing::time& time, bool low_res, bool preview_shown);
    // The time line's "Create VCI Cache": every Media clip's first frame rendered once.
    void create_vci_cache();
    // The current screen of the current sequence (not following compositions), null when none.
    sub_sequence* get_current_sub_sequence() const;

    std::vector<sequence*> sequences;
    int32_t current_sequence_id = -1;
    bool cleared = false;
    bool last_update_changed = false;
    bool follow_composition = false;
    double cross_fade_time = 0.0; // seconds
    bool cross_fade_enabled = false;
    int64_t last_frame = 0;
    bool restart_cross_fade = true;
    sg::scene_graph* scene = nullptr;
    show_data* data = nullptr;
    std::shared_ptr<type::time_code_data> time_codes;
    sequence_proxy cross_fade_snapshot;
    int32_t next_sequence_id = 1;
};

} // namespace vesk::show
