#include "vesk/show/layer_editing.h"

#include "vesk/show/layer.h"
#include "vesk/show/layer_container.h"
#include "vesk/show/sequence.h"
#include "vesk/show/show_ids.h"
#include "vesk/show/sub_sequence.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace vesk::show {

namespace {

edit_undo_hook& editing_installed_undo_hook()
{
    static edit_undo_hook hook;
    return hook;
}

// Brackets one sequence-level edit for the undo recording.
class editing_undo_scope {
public:
    editing_undo_scope(sequence& target, std::string_view operation) : target_(target), operation_(operation)
    {
        if (const auto& hook = editing_installed_undo_hook())
            hook(target_, operation_, false);
    }
    ~editing_undo_scope()
    {
        if (const auto& hook = editing_installed_undo_hook())
            hook(target_, operation_, true);
    }
    editing_undo_scope(const editing_undo_scope&) = delete;
    editing_undo_scope& operator=(const editing_undo_scope&) = delete;

private:
    sequence& target_;
    std::string_view operation_;
};

timing::time editing_frames_time(int64_t frames)
{
    timing::time made;
    made.set_frames(frames);
    return made;
}

// The start frames(start) + x frames, the fractional part cut off towards zero, never before 0.
timing::time editing_shifted_start(const timing::time& start, double frames)
{
    const double sum = static_cast<double>(start.total_frames()) + frames;
    const auto whole = static_cast<int64_t>(std::trunc(sum));
    return editing_frames_time(std::max<int64_t>(whole, 0));
}

// Seconds taken as whole milliseconds.
timing::time editing_seconds_time(double seconds)
{
    return timing::time(static_cast<double>(static_cast<int64_t>(seconds * 1000.0)) * 1000.0);
}

int32_t editing_layer_index(const sub_sequence& target, const layer* row)
{
    const auto found = std::find(target.layers.begin(), target.layers.end(), row);
    return found == target.layers.end() ? -1 : static_cast<int32_t>(found - target.layers.begin());
}

// Every selected clip not of type 14 in every sub-sequence with its layer, in selection order.
template <typename Edit>
void editing_for_selected(sequence& target, Edit edit)
{
    for (auto* sub : target.sub_sequences) {
        for (auto& clip : sub->get_selected_containers()) {
            if (clip->get_clip_type() == clip_type_base)
                continue;
            auto* row = find_container_layer(*sub, *clip);
            if (!row)
                continue;
            edit(*clip);
            row->sort_containers_by_time();
        }
    }
}

std::vector<sub_sequence*> editing_chosen(const sequence& target, int32_t screen_id)
{
    if (screen_id == every_screen)
        return target.sub_sequences;
    if (auto* found = target.find_sub_sequence_by_screen(screen_id))
        return {found};
    return {};
}

struct editing_time_targets {
    std::vector<layer_container*> clips;
    std::vector<time_region*> regions;
};

// The clips (not of type 14) of the chosen sub-sequences and, when asked, the master's regions that end at or
// after at.
editing_time_targets editing_collect(sequence& target, const timing::time& at, int32_t screen_id, bool regions)
{
    editing_time_targets found;
    for (auto* sub : editing_chosen(target, screen_id)) {
        for (auto* row : sub->layers) {
            for (auto& clip : row->containers) {
                if (clip->get_clip_type() != clip_type_base && clip->end() >= at)
                    found.clips.push_back(clip.get());
            }
        }
    }
    if (regions) {
        if (auto* master = target.find_sub_sequence_by_screen(-1)) {
            for (auto& region : master->regions) {
                if (region.start + region.duration >= at)
                    found.regions.push_back(&region);
            }
        }
    }
    return found;
}

void editing_select_step(sequence& target, const timing::time& t, bool next)
{
    for (auto* sub : target.sub_sequences) {
        auto* row = sub->find_layer(sub->current_layer_id);
        if (!row || row->lock)
            continue;
        // The first clip starting after from (next) or the last starting before it (previous); fallback
        // when there is none.
        const auto neighbour = [row, next](const timing::time& from, const timing::time& fallback) {
            if (next) {
                for (const auto& clip : row->containers) {
                    if (clip->start > from)
                        return clip->start;
                }
            } else {
                for (auto it = row->containers.rbegin(); it != row->containers.rend(); ++it) {
                    if ((*it)->start < from)
                        return (*it)->start;
                }
            }
            return fallback;
        };
        std::shared_ptr<layer_container> found;
        const auto selected = sub->get_selected_containers();
        if (selected.size() == 1 && contains_container(*row, *selected.front())) {
            const auto from = selected.front()->start;
            found = row->get_container_at(neighbour(from, from));
        } else if (auto covering = row->get_container_at(t)) {
            found = covering;
        } else {
            found = row->get_container_at(neighbour(t, t));
        }
        if (!found)
            continue;
        sub->unselect_all();
        found->selected = true;
    }
}

} // namespace

void set_edit_undo_hook(edit_undo_hook hook)
{
    editing_installed_undo_hook() = std::move(hook);
}

layer* insert_layer(sub_sequence& target, bool after_current)
{
    const int32_t new_id = generate_layer_id();
    const bool prefixed = !target.rename_layers_name.empty();
    int32_t number = static_cast<int32_t>(target.layers.size());
    if (prefixed)
        number += target.rename_layers_start - 1;
    auto* made =
        new layer((prefixed ? target.rename_layers_name : target.name) + " " + std::to_string(number), target.data);
    made->id = new_id;
    const int32_t current = target.get_layer_index(target.current_layer_id);
    if (after_current && current >= 0)
        target.layers.insert(target.layers.begin() + current + 1, made);
    else
        target.layers.push_back(made);
    target.current_layer_id = new_id;
    return made;
}

layer* move_layer(sub_sequence& target, int32_t from, int32_t to, bool copy)
{
    const auto count = static_cast<int32_t>(target.layers.size());
    if (from < 0 || from >= count || to < 0 || to > count)
        return nullptr;
    auto* source = target.layers[static_cast<size_t>(from)];
    if (copy) {
        auto* made = new layer(*source);
        made->id = generate_layer_id();
        made->name = "Copy of " + source->name;
        for (auto& clip : made->containers)
            clip->set_container_id(generate_container_id());
        target.layers.insert(target.layers.begin() + to, made);
        return made;
    }
    target.layers.insert(target.layers.begin() + to, source);
    target.layers.erase(target.layers.begin() + (from < to ? from : from + 1));
    return source;
}

std::vector<layer*> get_displayed_layers(const sequence& target)
{
    std::vector<layer*> shown;
    for (const auto* sub : target.sub_sequences) {
        if (!sub->visible)
            continue;
        for (auto* row : sub->layers) {
            if (!sub->minimized || row->is_base_layer())
                shown.push_back(row);
        }
    }
    return shown;
}

bool contains_container(const layer& row, const layer_container& clip)
{
    return std::any_of(row.containers.begin(), row.containers.end(),
                       [&clip](const auto& held) { return held.get() == &clip; });
}

layer* find_container_layer(const sub_sequence& target, const layer_container& clip)
{
    for (auto* row : target.layers) {
        if (contains_container(*row, clip))
            return row;
    }
    return nullptr;
}

layer* find_container_layer(const sequence& target, const layer_container& clip)
{
    for (const auto* sub : target.sub_sequences) {
        if (auto* row = find_container_layer(*sub, clip))
            return row;
    }
    return nullptr;
}

sub_sequence* find_sub_sequence_of_container(const sequence& target, int32_t container_id)
{
    for (auto* sub : target.sub_sequences) {
        if (sub->find_container(container_id))
            return sub;
    }
    return nullptr;
}

void move_selected_containers(sub_sequence& target, double frames, int32_t layers, bool copy)
{
    for (auto& clip : target.get_selected_containers()) {
        auto* own = find_container_layer(target, *clip);
        if (!own || own->is_base_layer())
            continue;
        const int32_t to = editing_layer_index(target, own) + layers;
        if (to < 0 || to >= static_cast<int32_t>(target.layers.size()))
            continue;
        auto* destination = target.layers[static_cast<size_t>(to)];
        const auto new_start = editing_shifted_start(clip->start, frames);
        if (copy) {
            auto made = std::make_shared<layer_container>(*clip);
            made->set_container_id(generate_container_id());
            made->start = new_start;
            clip->selected = false;
            destination->insert_container(std::move(made));
        } else if (destination == own) {
            clip->start = new_start;
            own->sort_containers_by_time();
        } else {
            // The moved clip keeps its id: it is the same clip on another row.
            auto made = std::make_shared<layer_container>(*clip);
            made->start = new_start;
            own->remove_container(clip->id);
            destination->insert_container(std::move(made));
        }
    }
}

void duplicate_selection_to_new_layers(sequence& target)
{
    editing_undo_scope undo(target, "duplicate_selection_to_new_layers");
    for (auto* sub : target.sub_sequences) {
        std::vector<layer*> holding;
        for (auto& clip : sub->get_selected_containers()) {
            auto* row = find_container_layer(*sub, *clip);
            if (row && std::find(holding.begin(), holding.end(), row) == holding.end())
                holding.push_back(row);
        }
        if (holding.empty())
            continue;
        for (auto* row : holding) {
            if (row->is_base_layer())
                continue;
            sub->current_layer_id = row->id;
            insert_layer(*sub, true);
        }
        move_selected_containers(*sub, 0.0, 1, true);
    }
}

void move_selected_starts_to(sequence& target, const timing::time& t)
{
    editing_undo_scope undo(target, "move_selected_starts_to");
    editing_for_selected(target, [&t](layer_container& clip) { clip.start = t; });
}

namespace {

// Moves a closed clip by whole frames so that edge lands on t's frame, never before 0.
void editing_move_edge_to(layer_container& clip, const timing::time& edge, const timing::time& t)
{
    int64_t d = t.total_frames() - edge.total_frames();
    const int64_t start_frames = clip.start.total_frames();
    if (start_frames + d < 0)
        d = -start_frames;
    clip.start = editing_frames_time(start_frames + d);
}

} // namespace

void move_selected_ends_to(sequence& target, const timing::time& t)
{
    if (t.is_zero())
        return;
    editing_undo_scope undo(target, "move_selected_ends_to");
    editing_for_selected(target, [&t](layer_container& clip) {
        if (!clip.duration.is_zero())
            editing_move_edge_to(clip, clip.end(), t);
    });
}

void move_selected_fade_in_ends_to(sequence& target, const timing::time& t)
{
    editing_undo_scope undo(target, "move_selected_fade_in_ends_to");
    editing_for_selected(target,
                         [&t](layer_container& clip) { clip.start = t - editing_seconds_time(clip.state.fade_in); });
}

void move_selected_fade_out_starts_to(sequence& target, const timing::time& t)
{
    if (t.is_zero())
        return;
    editing_undo_scope undo(target, "move_selected_fade_out_starts_to");
    editing_for_selected(target, [&t](layer_container& clip) {
        if (!clip.duration.is_zero())
            editing_move_edge_to(clip, clip.end() - editing_seconds_time(clip.state.fade_out), t);
    });
}

void trim_selected_starts_to(sequence& target, const timing::time& t)
{
    editing_undo_scope undo(target, "trim_selected_starts_to");
    editing_for_selected(target, [&t](layer_container& clip) {
        const auto end = clip.end();
        const int64_t d = t.total_frames() - clip.start.total_frames();
        if (t < end) {
            clip.start = t;
            clip.duration = end - t;
        } else if (clip.duration.is_zero()) {
            clip.start = t;
        } else {
            return;
        }
        auto& state = clip.state;
        if (clip.get_clip_type() == clip_type_media && d > 0 &&
            d < state.offset_end.total_frames() - state.offset_start.total_frames() && !state.lock_in_point)
            state.offset_start += editing_frames_time(d);
        // Keys keep their show time: the clip-relative times move against the start.
        clip.shift_keyframes(all_parameters, d <= 0, editing_frames_time(std::llabs(d)));
        if (clip.duration < timing::time())
            clip.duration = timing::time();
    });
}

void trim_selected_ends_to(sequence& target, const timing::time& t)
{
    editing_undo_scope undo(target, "trim_selected_ends_to");
    editing_for_selected(target, [&t](layer_container& clip) {
        if (t > clip.start)
            clip.duration = t - clip.start;
        if (clip.duration < timing::time())
            clip.duration = timing::time();
    });
}

void trim_selected_containers(sub_sequence& target, double frames, int32_t edge, const timing::time& duration)
{
    const auto plus = [frames](int64_t base) { return static_cast<int64_t>(static_cast<double>(base) + frames); };
    for (auto& clip : target.get_selected_containers()) {
        if (clip->get_clip_type() == clip_type_base)
            continue;
        auto* row = find_container_layer(target, *clip);
        if (!row)
            continue;
        const int64_t length = clip->duration.total_frames();
        if (edge == edge_out_point) {
            if (length != 0)
                clip->duration = editing_frames_time(plus(length));
            else if (clip->duration.is_zero() && frames < 0.0)
                clip->duration = editing_frames_time(plus(duration.total_frames()) - clip->start.total_frames());
        } else if (edge == edge_in_point) {
            const auto end = clip->end();
            clip->start = editing_frames_time(plus(clip->start.total_frames()));
            if (length != 0)
                clip->duration = end - clip->start;
        }
        if (clip->duration < timing::time())
            clip->duration = timing::time();
        row->sort_containers_by_time();
    }
}

void trim_selected_containers(sequence& target, double frames, int32_t edge)
{
    editing_undo_scope undo(target, "trim_selected_containers");
    for (auto* sub : target.sub_sequences)
        trim_selected_containers(*sub, frames, edge, target.duration);
}

void select_next_container(sequence& target, const timing::time& t)
{
    editing_select_step(target, t, true);
}

void select_previous_container(sequence& target, const timing::time& t)
{
    editing_select_step(target, t, false);
}

void insert_time(sequence& target, const timing::time& at, timing::time& amount, int32_t screen_id, bool regions)
{
    editing_undo_scope undo(target, "insert_time");
    auto found = editing_collect(target, at, screen_id, regions);
    for (const auto* clip : found.clips) {
        if (clip->end() + amount > target.duration)
            amount = target.duration - clip->end();
    }
    for (const auto* region : found.regions) {
        const auto end = region->start + region->duration;
        if (end + amount > target.duration)
            amount = target.duration - end;
    }
    for (auto* clip : found.clips) {
        if (clip->start >= at)
            clip->start += amount;
        else if (clip->duration.total_frames() > 0)
            clip->duration += amount;
    }
    for (auto* region : found.regions) {
        if (region->start >= at)
            region->start += amount;
        else
            region->duration += amount;
    }
}

void remove_time(sequence& target, const timing::time& at, timing::time& amount, int32_t screen_id, bool regions)
{
    editing_undo_scope undo(target, "remove_time");
    auto found = editing_collect(target, at, screen_id, regions);
    for (const auto* clip : found.clips) {
        const int64_t length = clip->duration.total_frames();
        if (clip->start >= at && clip->start.total_frames() < amount.total_frames())
            amount = clip->start;
        else if (clip->start < at && length > 0 && length <= amount.total_frames())
            amount = editing_frames_time(length - 1);
    }
    for (const auto* region : found.regions) {
        const int64_t length = region->duration.total_frames();
        if (region->start >= at && region->start.total_frames() < amount.total_frames())
            amount = region->start;
        else if (region->start < at && length <= amount.total_frames())
            amount = editing_frames_time(length - 1);
    }
    for (auto* clip : found.clips) {
        if (clip->start >= at)
            clip->start -= amount;
        else if (clip->duration.total_frames() > 0)
            clip->duration -= amount;
    }
    for (auto* region : found.regions) {
        if (region->start >= at)
            region->start -= amount;
        else
            region->duration -= amount;
    }
}

} // namespace vesk::show
