#pragma once

// layer: one row of a sub-sequence's time line. It shares its clips (sorted by start, compared as whole
// frames at the global frame rate) and owns three media players (current, outgoing, preloaded).
// The base layer (index 0 of its sub-sequence) holds exactly one clip of type 14; it takes no other clip
// and cannot be removed. A locked layer takes no new clips and is skipped by the select operations.
//
// Threads: main thread (the drawing thread reads layers while the main thread waits).

#include "vesk/core/noncopyable.h"
#include "vesk/gl/texture_rectangle.h"
#include "vesk/math/quad.h"
#include "vesk/show/layer_container.h"
#include "vesk/show/player.h"
#include "vesk/show/preload_container.h"
#include "vesk/timing/time.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesk::gl {
class framebuffer;
}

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

    // --- Layer render and compose (layer_render.cpp, layer_compose.cpp) ---
    // This frame's picture of the current clip, for a target of width x height: a media clip's frame
    // (cross-mixing two players while its media changes), an input, proxy, composer, effect or graph
    // picture. source1 and source2 are the pictures of the clip's source layers (null when none),
    // screen_id the sub-sequence's screen, canvas the screen's canvas quad. Sets picture_present.
    void render(int32_t width, int32_t height, double speed, const gl::texture_rectangle* source1,
                const gl::texture_rectangle* source2, int32_t screen_id, const math::quad& canvas);
    // An FX Stack clip's picture: the stack drawn at its own output size (or the processing size w x h) with
    // the source pictures as inputs and the clip time; the picture texture takes the stack's result.
    void render_fx_stack(layer_container& clip, int32_t w, int32_t h, double dt_ms,
                         const gl::texture_rectangle* source1, const gl::texture_rectangle* source2, int32_t screen_id);
    // Draws the picture onto the bound draw target with the clip's placement, crop, colour correction,
    // blend mode and opacity times alpha; m is the master factor (the base layer's alpha in a screen's
    // compose pass, else 1). override_picture replaces the picture (the base clip's); mask is the
    // alpha-transfer source's picture. A premixed picture is drawn as it is.
    void compose(int32_t width, int32_t height, bool wrap, const gl::texture_rectangle* override_picture,
                 const gl::texture_rectangle* mask, double m);
    // The current media clip's frame position at the layer's time (fractional; speed applied); 0 when
    // the current clip is not a media clip with an open file.
    double get_media_frame() const;
    // True when the layer has a current clip whose type is not 0.
    bool current_clip_type() const;
    gl::texture_rectangle& layer_texture() { return textures[texture_picture]; }
    const gl::texture_rectangle& layer_texture() const { return textures[texture_picture]; }
    // Made on first use (a layer that never composes its own picture never makes one).
    gl::framebuffer& layer_framebuffer();

    static constexpr size_t texture_picture = 0;
    static constexpr size_t texture_incoming = 1;
    static constexpr size_t texture_outgoing = 2;
    static constexpr size_t texture_background = 3;
    // This frame only: the picture texture already holds the clip placed (cross mix); the layer rendered.
    bool premixed = false;
    bool rendered = false;
    // A cross mix is running this frame.
    bool cross_mixing = false;
    // The outgoing player's volume when the mix that began at outgoing_volume_mix_ms started: its mixed
    // volume is taken from this each frame, never from the volume of the frame before.
    double outgoing_base_volume = 0.0;
    int64_t outgoing_volume_mix_ms = -1;
    // The part of the media the layer's picture holds when it is not the current player's.
    decoded_region region;

    // Playback working state (layer playback and cross-mix).
    double free_run_offset_ms = 0.0;
    std::shared_ptr<layer_container> outgoing_container;

    // --- Cross fades (cross_fade.cpp) -------------------------------------------------------------------------
    // A render copy takes over from its source: settings, playback state and clips (the current clip privately
    // copied unless it is a Media clip); the current players, player volumes and layer textures are exchanged
    // when the source's player has a media file open, else both layers' textures are emptied.
    void take_over(layer& source);

    // --- Playback (layer_playback.cpp) -----------------------------------------------------------------
    // Rules: everything here runs on the thread that updates the show; the preloaded player (players[2]) and
    // the preload record are touched only once the preload thread is idle, and only where the cut takes
    // the preload (open_current_clip) or a new one is requested, never to poll it.
    // Finds the clip at t (nothing when t is unchanged and force is off; a later clip wins an overlap),
    // handles a change of clip and requests the preload of the next clip whose preload time has come.
    void set_time(const timing::time& t, bool force);
    // Per frame for the current clip of an active layer: opens or reopens its media (a missing file is
    // retried with back-off), keeps its keyframe parameters and slide show going.
    void update_current_clip();
    // Opens the current clip's media in the current player, or swaps in the preloaded player; true when the
    // current player plays the clip.
    bool open_current_clip();
    // The layer stops playing: textures released; a Media clip's players closed, an FX Stack reset.
    void stop_playback();
    // Closes the current and the outgoing player and clears the free-run paused flag.
    void close_players();
    // Releases the valid textures and clears picture_present.
    void release_textures();
    // The clip's fade level (state.fade_level) at the layer's time from its fade-in and fade-out.
    void update_fade(layer_container& clip) const;
    // A slide-show Media clip moves to the next media of its playlist once its interval has passed.
    void advance_slide_show();
    // The clip being played, empty when none.
    std::shared_ptr<layer_container> current_container() const { return find_container(current_container_id); }

    // Plays and renders in this frame (set by the sequence step).
    bool active = false;
    // textures[0] holds a picture for this frame.
    bool picture_present = false;
    // Volume factor of the current player (a sequence cross fade sets it; it moves with the player).
    double player_volume = 1.0;
    // Millisecond system timer (timing::get_milliseconds64) when the cross mix started.
    int64_t cross_mix_start_ms = 0;
    // The layer's pictures: 0 the layer texture, 1 incoming and 2 outgoing (cross mix), 3 the background
    // copy of the custom blend modes.
    std::array<gl::texture_rectangle, 4> textures;
    // Millisecond system timer (timing::get_milliseconds64) when the slide show started (the cross mix's
    // start is the layer render's cross_mix_start_ms).
    int64_t slide_show_start_ms = 0;
    // A frame the current player must be moved to when that clip's media is next opened (-1: none).
    int32_t pending_seek_container_id = -1;
    int64_t pending_seek_frame = 0;
    // Opens the next clip's media ahead of its start on its own thread (declared after players: destroyed
    // first, waiting for an open into players[2] to end).
    std::unique_ptr<preload_container> preload = std::make_unique<preload_container>();
    // A Media clip whose media could not be opened: its id, name and when the next try is due.
    struct open_retry {
        int32_t container_id = -1;
        std::string media_name;
        uint64_t next_try_ms = 0;
        uint64_t delay_ms = 0;
    };
    open_retry open_retry_state;
    // The media name last opened (or tried) for the current clip: a different name is a change of media.
    std::string played_media_name;

private:
    // Layer render: the media clip's frame and cross mix; the framebuffer made on first use.
    void render_media(layer_container& clip, player& current, double speed, int32_t width, int32_t height,
                      const math::quad& canvas);
    std::shared_ptr<gl::framebuffer> framebuffer_;
};

} // namespace vesk::show
