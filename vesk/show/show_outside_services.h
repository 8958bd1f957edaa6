#pragma once

// What the show asks of subsystems built above or beside it: node-graph lookups, the cue editor, the input
// devices, the input sessions and the scene. Each owner installs its part (set_show_outside_services); until
// then every call answers nothing and says once that the owner is not available.
//
// Threads: main thread.

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace vesk::show {

struct show_outside_services {
    // Node graphs: ids of graphs whose names match; cues selected in cue modules; media names that modules use.
    std::function<std::vector<int32_t>(const std::string&)> find_fx_graph_ids;
    std::function<std::set<int32_t>()> get_graph_cue_ids;
    std::function<std::set<std::string>()> get_graph_media_names;
    // The values of an FX Graph clip's numeric source modules, in graph order: sets the value at position.
    std::function<bool(int32_t graph_id, size_t position, float value)> set_graph_numeric_value;
    // Searches by text.
    std::function<std::vector<int32_t>(const std::string&)> find_cues;
    std::function<std::vector<int32_t>(const std::string&)> find_input_devices;
    std::function<std::vector<int32_t>(const std::string&)> find_shadow_sessions;
    std::function<std::vector<int32_t>(const std::string&)> find_scene_objects;
    // Whether the cue has an action for the command id, and its delay in whole frames.
    std::function<bool(int32_t cue_id, int32_t command_id, int64_t& delay_frames)> find_cue_action;
    // Runs a cue (a Cue clip becoming current on its layer).
    std::function<void(int32_t cue_id)> execute_cue;
};

// Installs the services (fields left empty stay "not available").
void set_show_outside_services(show_outside_services services);

std::vector<int32_t> find_fx_graph_ids(const std::string& text);
std::set<int32_t> get_graph_cue_ids();
std::set<std::string> get_graph_media_names();
bool set_graph_numeric_value(int32_t graph_id, size_t position, float value);
std::vector<int32_t> find_cues(const std::string& text);
std::vector<int32_t> find_input_devices(const std::string& text);
std::vector<int32_t> find_shadow_sessions(const std::string& text);
std::vector<int32_t> find_scene_objects(const std::string& text);
bool find_cue_action(int32_t cue_id, int32_t command_id, int64_t& delay_frames);
void execute_cue(int32_t cue_id);

} // namespace vesk::show
