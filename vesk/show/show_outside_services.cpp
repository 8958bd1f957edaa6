#include "vesk/show/show_outside_services.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_entry.h"

#include <mutex>

namespace vesk::show {

namespace {

struct outside_state {
    std::mutex mutex;
    show_outside_services services;
    std::set<std::string> reported;
};

outside_state& outside()
{
    static outside_state state;
    return state;
}

// A copy of the installed function, or empty after saying once that its owner is not available.
template <class F>
F outside_take(F show_outside_services::*member, const char* owner)
{
    auto& state = outside();
    std::lock_guard lock(state.mutex);
    F function = state.services.*member;
    if (!function && state.reported.insert(owner).second)
        log_repeated(log_level::warning, "show.services",
                     std::string(owner) + " not available: the show finds nothing there until it is installed.");
    return function;
}

} // namespace

void set_show_outside_services(show_outside_services services)
{
    auto& state = outside();
    std::lock_guard lock(state.mutex);
    state.services = std::move(services);
}

std::vector<int32_t> find_fx_graph_ids(const std::string& text)
{
    const auto f = outside_take(&show_outside_services::find_fx_graph_ids, "Node graphs");
    return f ? f(text) : std::vector<int32_t>();
}

std::set<int32_t> get_graph_cue_ids()
{
    const auto f = outside_take(&show_outside_services::get_graph_cue_ids, "Node graphs (cue modules)");
    return f ? f() : std::set<int32_t>();
}

std::set<std::string> get_graph_media_names()
{
    const auto f = outside_take(&show_outside_services::get_graph_media_names, "Node graphs (media modules)");
    return f ? f() : std::set<std::string>();
}

bool set_graph_numeric_value(int32_t graph_id, size_t position, float value)
{
    const auto f = outside_take(&show_outside_services::set_graph_numeric_value, "Node graphs (numeric sources)");
    return f ? f(graph_id, position, value) : false;
}

std::vector<int32_t> find_cues(const std::string& text)
{
    const auto f = outside_take(&show_outside_services::find_cues, "Cue editor");
    return f ? f(text) : std::vector<int32_t>();
}

std::vector<int32_t> find_input_devices(const std::string& text)
{
    const auto f = outside_take(&show_outside_services::find_input_devices, "Input devices");
    return f ? f(text) : std::vector<int32_t>();
}

std::vector<int32_t> find_shadow_sessions(const std::string& text)
{
    const auto f = outside_take(&show_outside_services::find_shadow_sessions, "Input sessions");
    return f ? f(text) : std::vector<int32_t>();
}

std::vector<int32_t> find_scene_objects(const std::string& text)
{
    const auto f = outside_take(&show_outside_services::find_scene_objects, "Scene search");
    return f ? f(text) : std::vector<int32_t>();
}

bool find_cue_action(int32_t cue_id, int32_t command_id, int64_t& delay_frames)
{
    const auto f = outside_take(&show_outside_services::find_cue_action, "Cue editor (cue actions)");
    return f ? f(cue_id, command_id, delay_frames) : false;
}

void execute_cue(int32_t cue_id)
{
    if (const auto f = outside_take(&show_outside_services::execute_cue, "Cue editor (cue execution)"))
        f(cue_id);
}

} // namespace vesk::show
