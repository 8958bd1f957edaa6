#include "vesk/show/sequence.h"

#include "vesk/core/assert.h"
#include "vesk/core/config_singleton.h"
#include "vesk/core/log_entry.h"
#include "vesk/show/clip_mappings.h"
#include "vesk/show/sequence_proxy.h"
#include "vesk/show/show_data.h"
#include "vesk/show/show_ids.h"
#include "vesk/show/sub_sequence_proxy.h"
#include "vesk/timing/clock/clocks.h"

#include <algorithm>

namespace vesk::show {

namespace {

// Menu setting "Cross Fade Optimize (WIP)": a render copy of the same sequence is refreshed in place.
constexpr int sequence_cross_fade_optimize_setting = 41;

const std::pair<double, double> sequence_default_canvas{1920.0, 1080.0};

selected_clips_editor& sequence_installed_editor()
{
    static selected_clips_editor editor;
    return editor;
}

} // namespace

void set_selected_clips_editor(selected_clips_editor editor)
{
    sequence_installed_editor() = std::move(editor);
}

sequence::sequence(std::string sequence_name, int32_t sequence_id, show_data* show, sg::scene_graph* scene_graph,
                   bool composition)
    : sequence(std::move(sequence_name), sequence_id, show, scene_graph, composition, no_master{})
{
    if (data)
        duration = is_composition ? data->composition_show_time : data->sequence_show_time;
    create_sub_sequence(-1);
    resolutions[-1] = sequence_default_canvas;
}

sequence::sequence(std::string sequence_name, int32_t sequence_id, show_data* show, sg::scene_graph* scene_graph,
                   bool composition, no_master)
    : name(std::move(sequence_name)), id(sequence_id), creation_stamp(timing::get_milliseconds64()), data(show),
      scene(scene_graph), is_composition(composition)
{
}

sequence::sequence(const sequence& source, std::string sequence_name, int32_t sequence_id, show_data* show,
                   sg::scene_graph* scene_graph)
    : sequence(std::move(sequence_name), sequence_id, show, scene_graph, source.is_composition, no_master{})
{
    duration = source.duration;
    auto_loop = source.auto_loop;
    std::map<int32_t, int32_t> layer_ids;
    for (const auto* from : source.sub_sequences) {
        auto* made = new sub_sequence(from->name, generate_sub_sequence_id(), from->screen_id, data,
                                      sub_sequence::no_base_layer{});
        sub_sequences.push_back(made);
        for (auto* copied : from->layers) {
            const auto* added = made->add_layer_copy(*copied, -1, true);
            layer_ids[copied->id] = added->id;
        }
        for (const auto& region : from->regions) {
            time_region added = region;
            added.id = made->generate_region_id();
            made->regions.push_back(added);
        }
        made->clock.set_speed(0.0);
        made->current_layer_id = made->layers.empty() ? -1 : made->layers.front()->id;
        made->enabled = from->enabled;
        made->visible = from->visible;
        made->minimized = from->minimized;
        made->linked_id = from->linked_id;
        VESK_ASSERT(from->layers.size() == made->layers.size(), "src_ss_layers.size() == dst_ss_layers.size()");
    }
    for (auto* made : sub_sequences) {
        if (made->linked_id < 0)
            continue;
        int32_t relinked = -1;
        for (size_t j = 0; j < source.sub_sequences.size(); ++j) {
            if (source.sub_sequences[j]->id == made->linked_id) {
                relinked = sub_sequences[j]->id;
                break;
            }
        }
        made->linked_id = relinked;
        made->linked = nullptr;
    }
    for (auto& clip : get_containers())
        clip->remap_layer_ids(layer_ids);
    const auto master = source.resolutions.find(-1);
    resolutions[-1] = master != source.resolutions.end() ? master->second : sequence_default_canvas;
}

sequence::~sequence()
{
    screen_proxies.clear();
    delete_sub_sequences();
}

void sequence::delete_sub_sequences()
{
    for (auto* owned : sub_sequences)
        delete owned;
    sub_sequences.clear();
}

sub_sequence* sequence::create_sub_sequence(int32_t screen_id)
{
    // The screen's own name arrives with the scene; until then every screen is named like the master.
    std::string sub_name = is_composition ? "Composition" : "Root";
    auto* made = new sub_sequence(std::move(sub_name), generate_sub_sequence_id(), screen_id, data);
    sub_sequences.push_back(made);
    return made;
}

std::shared_ptr<layer_container> sequence::add_container(int32_t layer_id, const timing::time& start, int32_t type)
{
    if (auto* holder = find_sub_sequence_by_layer(layer_id))
        return holder->add_container(layer_id, start, type);
    return {};
}

void sequence::set_container_type(int32_t container_id, int32_t type)
{
    for (auto* searched : sub_sequences)
        searched->set_container_type(container_id, type);
}

void sequence::copy(const sequence* source)
{
    if (config_singleton::get_menu_setting(sequence_cross_fade_optimize_setting) &&
        (!source || (source->creation_stamp == creation_stamp && source->sub_sequences.size() == sub_sequences.size())))
        return;
    delete_sub_sequences();
    if (!source)
        return;
    name = source->name;
    id = source->id;
    current_screen_id = source->current_screen_id;
    master_linked = source->master_linked;
    resolutions = source->resolutions;
    data = source->data;
    scene = source->scene;
    mapped_clip_ids = source->mapped_clip_ids;
    is_composition = source->is_composition;
    duration = source->duration;
    auto_loop = source->auto_loop;
    creation_stamp = source->creation_stamp;
    for (const auto* from : source->sub_sequences) {
        auto* made = new sub_sequence_proxy(from->name, from->id, from->screen_id, data);
        made->enabled = from->enabled;
        made->visible = from->visible;
        made->minimized = from->minimized;
        made->on_screen = from->on_screen;
        made->linked_id = from->linked_id;
        made->own_clock = from->own_clock;
        made->regions = from->regions;
        for (auto* copied : from->layers)
            made->add_layer_copy(*copied, -1, false);
        made->current_layer_id = from->current_layer_id;
        sub_sequences.push_back(made);
    }
}

std::shared_ptr<layer_container> sequence::find_container(int32_t container_id) const
{
    for (const auto* searched : sub_sequences) {
        if (auto found = searched->find_container(container_id))
            return found;
    }
    return {};
}

layer* sequence::find_layer(int32_t layer_id) const
{
    for (const auto* searched : sub_sequences) {
        if (auto* found = searched->find_layer(layer_id))
            return found;
    }
    return nullptr;
}

sub_sequence* sequence::find_sub_sequence_by_layer(int32_t layer_id) const
{
    for (auto* searched : sub_sequences) {
        if (searched->find_layer(layer_id))
            return searched;
    }
    return nullptr;
}

sub_sequence* sequence::find_sub_sequence_by_screen(int32_t screen_id) const
{
    for (auto* searched : sub_sequences) {
        if (searched->screen_id == screen_id)
            return searched;
    }
    return nullptr;
}

sub_sequence* sequence::find_sub_sequence(int32_t sub_sequence_id) const
{
    for (auto* searched : sub_sequences) {
        if (searched->id == sub_sequence_id)
            return searched;
    }
    return nullptr;
}

layer* sequence::get_current_layer() const
{
    for (const auto* searched : sub_sequences) {
        if (auto* found = searched->find_layer(searched->current_layer_id))
            return found;
    }
    return nullptr;
}

int32_t sequence::get_current_layer_id() const
{
    for (const auto* searched : sub_sequences) {
        if (searched->current_layer_id != -1)
            return searched->current_layer_id;
    }
    return -1;
}

std::vector<std::shared_ptr<layer_container>> sequence::get_containers() const
{
    std::vector<std::shared_ptr<layer_container>> all;
    for (const auto* searched : sub_sequences) {
        for (const auto* held : searched->layers)
            all.insert(all.end(), held->containers.begin(), held->containers.end());
    }
    return all;
}

std::vector<layer*> sequence::get_layers() const
{
    std::vector<layer*> all;
    for (const auto* searched : sub_sequences)
        all.insert(all.end(), searched->layers.begin(), searched->layers.end());
    return all;
}

std::vector<sub_sequence*> sequence::get_visible_sub_sequences() const
{
    std::vector<sub_sequence*> found;
    for (auto* searched : sub_sequences) {
        if (searched->visible)
            found.push_back(searched);
    }
    return found;
}

std::vector<sub_sequence*> sequence::get_own_clock_sub_sequences() const
{
    std::vector<sub_sequence*> found;
    for (auto* searched : sub_sequences) {
        if (searched->on_screen && searched->own_clock)
            found.push_back(searched);
    }
    return found;
}

std::vector<std::shared_ptr<layer_container>> sequence::get_selected_containers() const
{
    std::vector<std::shared_ptr<layer_container>> all;
    for (const auto* searched : sub_sequences) {
        auto selected = searched->get_selected_containers();
        all.insert(all.end(), selected.begin(), selected.end());
    }
    return all;
}

std::vector<int32_t> sequence::get_selected_container_ids() const
{
    std::vector<int32_t> ids;
    for (const auto& clip : get_selected_containers())
        ids.push_back(clip->id);
    return ids;
}

std::shared_ptr<layer_container> sequence::get_single_selected_container() const
{
    auto selected = get_selected_containers();
    if (selected.size() != 1)
        return {};
    return selected.front();
}

std::pair<int32_t, int32_t> sequence::get_sub_sequence_resolution(int32_t screen_id) const
{
    const auto found = resolutions.find(screen_id);
    if (found == resolutions.end())
        return {0, 0};
    return {static_cast<int32_t>(found->second.first), static_cast<int32_t>(found->second.second)};
}

bool sequence::is_container_before(int32_t container_a, int32_t container_b) const
{
    const auto a = find_container(container_a);
    const auto b = find_container(container_b);
    return a && b && a->start < b->start;
}

void sequence::select_single_container(int32_t container_id)
{
    for (auto* searched : sub_sequences)
        searched->unselect_all();
    for (auto* searched : sub_sequences) {
        const auto clip = searched->find_container(container_id);
        if (!clip)
            continue;
        clip->selected = true;
        searched->clock.set_current_time(clip->start.microseconds());
    }
}

void sequence::set_current_layer(int32_t layer_id)
{
    for (auto* searched : sub_sequences) {
        if (searched->find_layer(layer_id)) {
            searched->current_layer_id = layer_id;
            current_screen_id = searched->screen_id;
        } else {
            searched->current_layer_id = -1;
        }
    }
}

void sequence::remove_selected_containers()
{
    for (auto* searched : sub_sequences) {
        for (auto* held : searched->layers) {
            if (held->is_base_layer())
                continue;
            std::erase_if(held->containers, [](const auto& clip) { return clip->selected; });
        }
    }
}

void sequence::set_sub_sequence_width(int32_t screen_id, double width)
{
    if (screen_id != -1) {
        // The screen primitive's render width is set through the scene; without a scene nothing changes.
        if (!scene)
            return;
        resolutions[screen_id].first = width;
        return;
    }
    auto& canvas = resolutions[-1];
    if (root_aspect_ratio_locked && canvas.second > 0.0) {
        const double ratio = canvas.first / canvas.second;
        if (ratio > 0.0)
            canvas.second = width / ratio;
    }
    canvas.first = width;
}

void sequence::set_sub_sequence_height(int32_t screen_id, double height)
{
    if (screen_id != -1) {
        if (!scene)
            return;
        resolutions[screen_id].second = height;
        return;
    }
    auto& canvas = resolutions[-1];
    if (root_aspect_ratio_locked && canvas.second > 0.0) {
        const double ratio = canvas.first / canvas.second;
        if (ratio > 0.0)
            canvas.first = height * ratio;
    }
    canvas.second = height;
}

void sequence::edit_selected_at(const timing::time& time, bool flag)
{
    const auto& editor = sequence_installed_editor();
    if (!editor) {
        VESK_LOG_ONCE(log_level::warning, "show.data",
                      "Time line not available: the selected clips cannot be edited at a time until the time line "
                      "is installed.");
        return;
    }
    for (auto* target : sub_sequences)
        editor(*target, time, flag);
}

void sequence::update_clip_mappings(const timing::time& time)
{
    std::map<int32_t, int32_t> playing;
    for (const auto* held : get_layers()) {
        const auto clip = held->get_container_at(time);
        playing[held->id] = clip ? clip->id : -1;
    }
    auto& mappings = get_mapping_manager_link();
    if (mappings.get_mappings_changed()) {
        mappings.reset_mapping_states();
        mapped_clip_ids.clear();
    }
    for (const auto& [layer_id, now] : playing) {
        const auto before = mapped_clip_ids.find(layer_id);
        if (before != mapped_clip_ids.end()) {
            if (before->second == now)
                continue;
            if (now != -1)
                mappings.set_mappings_state(clip_mapping_key(now), true);
            if (before->second != -1)
                mappings.set_mappings_state(clip_mapping_key(before->second), false);
        } else if (now != -1) {
            mappings.set_mappings_state(clip_mapping_key(now), true);
        }
    }
    mapped_clip_ids = std::move(playing);
}

} // namespace vesk::show
