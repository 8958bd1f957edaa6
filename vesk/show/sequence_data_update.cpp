// The sequence follows the scene's screens: one sub-sequence per screen primitive (plus the master, screen
// -1), named like it, shown and sized like it, and removed with it.

#include "vesk/show/sequence_data_update.h"

#include "vesk/core/assert.h"
#include "vesk/show/clip_mappings.h"
#include "vesk/show/layer.h"
#include "vesk/show/sequence.h"
#include "vesk/show/show_interface.h"
#include "vesk/show/sub_sequence.h"
#include "vesk/timing/frame_rate.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace vesk::show {

namespace {

constexpr int32_t data_update_object_blend_hidden = 3;
constexpr int32_t data_update_object_display_hidden = 1;

struct data_update_query_state {
    std::mutex mutex;
    scene_primitive_query query;
};

data_update_query_state& data_update_query()
{
    static data_update_query_state state;
    return state;
}

// Visits the scene's primitives through the installed query (nothing without one).
void data_update_visit(sg::scene_graph& scene, const scene_primitive_visitor& visit)
{
    auto& state = data_update_query();
    std::lock_guard lock(state.mutex);
    if (state.query)
        state.query(scene, visit);
}

void data_update_remove_clip_mappings(sub_sequence& removed)
{
    auto& link = get_mapping_manager_link();
    for (const layer* row : removed.layers) {
        for (const auto& clip : row->containers)
            link.extract_target_mappings(clip_mapping_key(clip->id), -1);
    }
}

} // namespace

bool is_screen_primitive_type(int32_t type)
{
    return type != primitive_type_virtual_camera && type != primitive_type_camera_tracking &&
           type != primitive_type_null && type != primitive_type_automation;
}

void set_scene_primitive_query(scene_primitive_query query)
{
    auto& state = data_update_query();
    std::lock_guard lock(state.mutex);
    state.query = std::move(query);
}

bool sequence::update_data()
{
    if (!scene) {
        // Without the scene subsystem (no query installed) a show has no scene and renders its master
        // alone; with it, a sequence left without one is a fault, said once rather than every frame.
        static std::atomic<bool> reported{false};
        bool has_query = false;
        {
            auto& state = data_update_query();
            std::lock_guard lock(state.mutex);
            has_query = static_cast<bool>(state.query);
        }
        if (has_query && !reported.exchange(true))
            assert_check(false, "sg_ != 0", "vesk/show/sequence_impl", __LINE__, nullptr);
        return false;
    }
    if (is_composition)
        return false;

    // The ids and types seen this frame, kept for the removal pass (the buffer keeps its capacity).
    static thread_local std::vector<std::pair<int32_t, int32_t>> seen;
    seen.clear();
    bool changed = false;
    // Two captures keep the visitor inside std::function's own storage: no allocation per frame.
    const scene_primitive_visitor visit = [this, &changed](const scene_primitive& primitive) {
        seen.emplace_back(primitive.id, primitive.type);
        if (!is_screen_primitive_type(primitive.type))
            return;
        const std::pair<double, double> size{static_cast<double>(static_cast<int32_t>(primitive.width)),
                                             static_cast<double>(static_cast<int32_t>(primitive.height))};
        sub_sequence* screen = find_sub_sequence_by_screen(primitive.id);
        if (!screen) {
            create_sub_sequence(primitive.id)->name = std::string(primitive.name);
            resolutions[primitive.id] = size;
            changed = true;
            return;
        }
        if (screen->visible != primitive.visible) {
            screen->visible = primitive.visible;
            changed = true;
        }
        // A screen faded out is switched off; whoever switches it on again decides that (no change here).
        if (primitive.intensity <= 0.0)
            screen->enabled = false;
        if (primitive.type == primitive_type_object) {
            const bool shown = primitive.blend_mode != data_update_object_blend_hidden &&
                               primitive.display_mode != data_update_object_display_hidden;
            if (screen->on_screen != shown) {
                screen->on_screen = shown;
                changed = true;
            }
        }
        if (screen->name != primitive.name) {
            screen->name = std::string(primitive.name);
            changed = true;
        }
        resolutions[primitive.id] = size;
    };
    data_update_visit(*scene, visit);
    const auto type_of = [](int32_t id) -> const std::pair<int32_t, int32_t>* {
        for (const auto& entry : seen) {
            if (entry.first == id)
                return &entry;
        }
        return nullptr;
    };

    for (size_t index = 0; index < sub_sequences.size();) {
        sub_sequence* screen = sub_sequences[index];
        const int32_t screen_id = screen->screen_id;
        const auto* primitive = type_of(screen_id);
        const bool keep = primitive ? is_screen_primitive_type(primitive->second) : screen_id == -1;
        if (keep) {
            ++index;
            continue;
        }
        if (screen_id == current_screen_id && find_sub_sequence_by_screen(-1))
            current_screen_id = -1;
        data_update_remove_clip_mappings(*screen);
        resolutions.erase(screen_id);
        sub_sequences.erase(sub_sequences.begin() + static_cast<std::ptrdiff_t>(index));
        delete screen;
        changed = true;
    }
    return changed;
}

void sequence::select_containers(const std::vector<int32_t>& container_ids, bool toggle)
{
    if (container_ids.size() == 1) {
        const auto only = find_container(container_ids.front());
        if (only && only->get_clip_type() == clip_type_base)
            toggle = false;
    }
    if (!toggle) {
        for (auto& clip : get_containers())
            clip->selected = false;
    }
    for (const int32_t container_id : container_ids) {
        if (const auto clip = find_container(container_id))
            clip->selected = toggle ? !clip->selected : true;
    }
    const auto selected = get_selected_containers();
    if (selected.size() >= 2) {
        for (const auto& clip : selected) {
            if (clip->get_clip_type() == clip_type_base)
                clip->selected = false;
        }
    }
}

void sequence::set_media_clip_loops(int32_t n)
{
    for (const sub_sequence* screen : sub_sequences) {
        for (const layer* row : screen->layers) {
            for (const auto& clip : row->containers) {
                if (!clip->selected || clip->get_clip_type() != clip_type_media)
                    continue;
                const int64_t range = (clip->state.offset_end - clip->state.offset_start).total_frames();
                clip->duration.set_frames(range * n);
            }
        }
    }
}

void show_interface::set_scene(sg::scene_graph* new_scene)
{
    scene = new_scene;
    data().sequences.scene = new_scene;
    for (auto& held : data().sequences.sequences)
        held->scene = new_scene;
    for (auto& held : data().sequences.sequences)
        held->update_data();
}

} // namespace vesk::show
