#pragma once

// layer: one row of a sub-sequence's time line. It shares its clips (sorted by start, compared as whole
// frames at the global frame rate) and owns three media players (current, outgoing, preloaded).
// The base layer (index 0 of its sub-sequence) holds exactly one clip of type 14; it takes no other clip
// and cannot be removed. A locked layer takes no new clips and is skipped by the select operations.
//
// Threads: main thread (the drawing thread reads layers while the main thread waits).

#include "vesk/core/noncopyable.h"
#include "vesk/show/layer_container.h"
#include "vesk/show/player.h"
#include "vesk/timing/time.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesk::show {

class show_data;

class layer : public noncopyable {
public:
    layer(std::string name, show_data* data);
    // A copy of source: name, id, visible, or, alpha and data; each clip copied into a new shared clip (same
    // ids: the sub-sequence gives new ones when asked); unlocked; no current clip; its own new players.
    explicit layer(const layer& source);
    virtual ~layer();

    // Inserts a shared clip and re-sorts the list by start.
    void insert_container(std::shared_ptr<layer_container> clip);
    // Appends a copy of clip as a new shared clip and sorts.
    std::shared_ptr<layer_container> add_container_copy(const layer_container& clip);
    void sort_containers_by_time();
    // Removes the clip with that id; false when the layer does not hold it.
    bool remove_container(int32_t container_id);

    // Lookups.
    std::shared_ptr<layer_container> find_container(int32_t container_id) const;
    // Walking back from the last clip, the first one starting at or before time decides: it is the answer
    // when time is at or before its end (end included) or it is open (duration 0); otherwise none.
    std::shared_ptr<layer_container> get_container_at(const timing::time& time) const;
    // Where a clip of this layer ends: start + duration; for an open clip (duration 0) the start of the next
    // clip that begins after it, else the show data's max_show_time (no data: its start).
    timing::time get_container_end(const layer_container& clip) const;
    // True when the layer holds exactly one clip and it is of type 14.
    bool is_base_layer() const;
    // The current player's frame position of a kind, -1 without an open media file; the same in ms.
    int64_t get_player_frame(int32_t kind) const;
    double get_player_time_ms(int32_t kind) const;

    void unselect_all();
    // Keeps the current player on the clip being played (speed, in and out points, play mode, seek).
    void sync_player(double show_speed);

    player* current_player() const { return players[0].get(); }

    std::vector<std::shared_ptr<layer_container>> containers;
    std::string name;
    int32_t id = -1;
    int32_t current_container_id = -1;
    int32_t previous_container_id = -1;
    int32_t container_index_hint = -1;
    bool lock = false;
    bool visible = true;
    bool or_flag = false; // stored as <or>
    // Current, outgoing and preloaded player.
    std::array<std::unique_ptr<player>, 3> players;
    double alpha = 1.0;
    timing::time time;
    double last_render_ms = 0.0;
    bool time_invalid = true;
    bool paused = false;
    show_data* data = nullptr;

    // Playback working state (layer playback and cross-mix).
    double free_run_offset_ms = 0.0;
    std::shared_ptr<layer_container> outgoing_container;

    // --- Cross fades (cross_fade.cpp) -------------------------------------------------------------------------
    // A render copy takes over from its source: settings, playback state and clips (the current clip privately
    // copied unless it is a Media clip); the current players, player volumes and layer textures are exchanged
    // when the source's player has a media file open, else both layers' textures are emptied.
    void take_over(layer& source);
};

} // namespace vesk::show
