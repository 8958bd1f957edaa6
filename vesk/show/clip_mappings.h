#pragma once

// Clip-bound mappings: an input mapping (MIDI, OSC, DMX...) whose name holds a clip's key acts only while
// that clip is under the play head on its layer. sequence::update_clip_mappings switches them once per frame.
//
// mapping_manager_link is what the show asks of the mapping manager, which lives above the show: it installs
// its link with set_mapping_manager_link. Until then the null link answers "nothing changed", switches
// nothing and logs once that mappings are not available.
//
// Threads: main thread (the frame's update runs there or on the drawing thread while the main thread waits).

#include <cstdint>
#include <string>

namespace vesk::show {

class mapping_manager_link {
public:
    virtual ~mapping_manager_link() = default;
    // Whether the mapping set changed in this frame (the manager's per-frame change flag).
    virtual bool get_mappings_changed() { return false; }
    // Switches the state of every enabled mapping whose name contains text.
    virtual void set_mappings_state(const std::string& text, bool state);
    // Switches off every enabled mapping of every preset and of the global preset.
    virtual void reset_mapping_states() {}
    // Removes (and discards) the mappings whose target holds text, at any target index when index is -1
    // (a screen and its clips are deleted).
    virtual void extract_target_mappings(const std::string& text, int32_t index)
    {
        (void)text;
        (void)index;
    }
};

// Installs the mapping manager's link (null restores the null link); main thread.
void set_mapping_manager_link(mapping_manager_link* link);
mapping_manager_link& get_mapping_manager_link();

// The key that binds a mapping to a clip: "</cid> " + id + " ".
std::string clip_mapping_key(int32_t container_id);

} // namespace vesk::show
