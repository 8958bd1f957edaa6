#pragma once

// The settings of a clip that are not keyframed: clip type, transition times, media name, the sources and
// options of each clip type, alpha transfer, colour correction, audio playback, in/out locks and the linked
// DMX fixture. Every clip (layer_container) embeds one; the layer playback and the render read it.
//
// Text form: one <cs2> element inside the clip's <cs>, written by write_container_state in a fixed layout
// (scalar groups on one line, texts and nested elements on lines of their own). The reader also takes the
// oldest layout <container_state>. Nested elements: <fxs> (effect stack), <fxts>, <pss>, <cats> (<ats>),
// <cccs> (<ccs> with the colour-correction record's <ccd>), <ccccs> (older colour curves <cccs>), <comst>,
// <apst>, <sss>.
//
// Password: the password kept with the host name is never written in clear. It is sealed by the secret store
// (vesk/system/secret_store.h) into one line "sv1:" + base64; the key file is the same on every server of a
// cluster, so a show loads on the servers it travels to. Reading:
//   - a sealed value opens to the password;
//   - a sealed value that does not open (another key, damaged text, an unknown version) gives an empty
//     password and one warning naming the clip; it is never taken as the password itself;
//   - a value without a version prefix is a plain password from an older show: it is used and is sealed at
//     the next save. The oldest layout's <password> is always plain.
// A sealed value is kept beside the password it opens to, so saving an unchanged password writes the same
// text again.
//
// Threads: owned by its clip; the main thread edits, reads and writes it; the render thread reads it while
// the main thread waits.

#include "vesk/color/color_correction_data.h"
#include "vesk/color/color_curves.h"
#include "vesk/show/alpha_transfer_settings.h"
#include "vesk/show/audio_playback_settings.h"
#include "vesk/show/composition_settings.h"
#include "vesk/show/fx_graph_source.h"
#include "vesk/show/particle_system_settings.h"
#include "vesk/show/shadow_session_settings.h"
#include "vesk/show/stack_fx.h"
#include "vesk/timing/time.h"

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

namespace vesk::show {

struct container_state {
    // Clip types this record treats apart.
    static constexpr int32_t media_mode_media = 1;
    static constexpr int32_t media_mode_fx_stack = 3;

    container_state();  // colour-correction record from color_correction_interface, shadow <pt> flags 88
    ~container_state(); // hands the colour-correction record back
    // A copy gets its own effect stack and its own colour-correction record with the same values.
    container_state(const container_state& other);
    container_state& operator=(const container_state& other);

    // Sets the clip type; type 3 gets a new empty effect stack (not volumetric), every other type none. The
    // stack is replaced even when the type does not change.
    void set_media_mode(int32_t type);

    int32_t media_mode = 0;
    double cmix = 0.0;        // seconds: cross-mix when a playing Media clip's media changes
    double auto_scroll = 0.0; // seconds: slide-show interval; 0 = off
    double fade_in = 0.0;     // seconds
    double fade_out = 0.0;    // seconds
    double fade_level = 1.0;  // computed by the layer playback; not stored
    double preload = 0.0;     // seconds: "preload time (s)"
    std::string media_name;
    std::string file_extension = ".mov";
    int32_t fx_src_1 = -1;
    int32_t fx_src_2 = -1;
    bool proxy_draw_only_in_composer = false;
    bool media_layer_play = false;
    int32_t cue_id = -1;
    int32_t sequence_id = -1;
    int32_t input_id = -1;
    int32_t virtual_projector_id = -1;
    timing::time offset_start;
    timing::time offset_end;
    std::string hostname;
    std::string password; // in memory only; stored sealed (see above)
    std::string playlist_name = "All Playback Media";
    std::array<double, 4> clip_color{0.3, 0.3, 0.3, 1.0}; // r, g, b stored; alpha stays
    std::unique_ptr<stack_fx> fx_stack;                   // present while media_mode is 3
    show::fx_graph_source fx_graph_source;
    particle_system_settings particle_system;
    alpha_transfer_settings alpha_transfer;
    std::shared_ptr<color::color_correction_data> color_correction; // never null
    composition_settings composition;
    audio_playback_settings audio_playback;
    shadow_session_settings shadow_session;
    bool virtual_projector_shadows = false;
    double virtual_projector_normal_shading = 0.0;
    double virtual_projector_inner_fade = 0.0;
    double virtual_projector_outer_fade = 0.0;
    bool lock_in_point = false;
    bool lock_out_point = false;
    int32_t linked_fixture_id = -1;

    // The sealed text last read or written and the password it stands for (see Password above).
    struct sealed_password_note {
        std::string password;
        std::string sealed;
    };
    mutable sealed_password_note sealed_password;

private:
    // Every member but the colour-correction record.
    void copy_values_from(const container_state& other);
};

// Deletes the stack held (if any) and stores a new empty one with the given flag.
void replace_stack_fx(std::unique_ptr<stack_fx>& stack, bool is_volumetric);

// Reads one <cs2> or <container_state> element; when the next token is neither, the stream is put back and
// the state is unchanged. clip_name names the clip in the warning about a password that does not open
// (empty: the clip is named by its colour-correction record's id).
std::istream& read_container_state(std::istream& in, container_state& state, const std::string& clip_name = {});
// Writes one <cs2> element.
std::ostream& write_container_state(std::ostream& out, const container_state& state);

// Nested readers of the clip state whose elements have no record of their own.
std::istream& read_fx_stack(std::istream& in, std::unique_ptr<stack_fx>& stack);
std::istream& read_color_correction_settings(std::istream& in, color::color_correction_data& data);
std::istream& read_color_curves(std::istream& in, color::color_curves& curves);

} // namespace vesk::show
