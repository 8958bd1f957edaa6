#include "vesk/show/sub_sequence.h"

#include "vesk/core/assert.h"
#include "vesk/show/show_data.h"
#include "vesk/show/show_ids.h"
#include "vesk/timing/clock/clocks.h"
#include "vesk/timing/frame_rate.h"

#include <algorithm>
#include <cmath>

namespace vesk::show {

sub_sequence::sub_sequence(std::string sub_name, int32_t sub_id, int32_t screen, show_data* show)
    : sub_sequence(std::move(sub_name), sub_id, screen, show, no_base_layer{})
{
    clock.set_speed(0.0);
    if (layers.empty()) {
        auto* base = new layer(name, data);
        base->id = generate_layer_id();
        layers.push_back(base);
        add_container(base->id, timing::time(), clip_type_base);
    }
}

sub_sequence::sub_sequence(std::string sub_name, int32_t sub_id, int32_t screen, show_data* show, no_base_layer)
    : name(std::move(sub_name)), id(sub_id), screen_id(screen),
      clock(static_cast<int32_t>(timing::get_frame_rate_or_default()), false), data(show)
{
}

sub_sequence::~sub_sequence()
{
    for (auto* owned : layers)
        delete owned;
}

layer* sub_sequence::add_layer_copy(layer& source, int32_t index, bool new_ids)
{
    auto* copy = new layer(source);
    if (new_ids) {
        copy->id = generate_layer_id();
        for (auto& clip : copy->containers)
            clip->set_container_id(generate_container_id());
    }
    if (index < 0 || static_cast<size_t>(index) >= layers.size())
        layers.push_back(copy);
    else
        layers.insert(layers.begin() + index, copy);
    current_layer_id = copy->id;
    return copy;
}

bool sub_sequence::remove_layer(int32_t layer_id)
{
    const int32_t index = get_layer_index(layer_id);
    if (index <= 0)
        return false;
    delete layers[static_cast<size_t>(index)];
    layers.erase(layers.begin() + index);
    if (static_cast<size_t>(index) < layers.size())
        current_layer_id = layers[static_cast<size_t>(index)]->id;
    else
        current_layer_id = layers.back()->id;
    return true;
}

namespace {

// The layer may take a new clip: not locked and not a base layer.
bool sub_sequence_accepts_clips(const layer* target)
{
    return target && !target->lock && !target->is_base_layer();
}

} // namespace

std::shared_ptr<layer_container> sub_sequence::add_container(int32_t layer_id, const timing::time& start, int32_t type)
{
    auto* target = find_layer(layer_id);
    if (!sub_sequence_accepts_clips(target))
        return {};
    auto clip = std::make_shared<layer_container>();
    clip->set_container_id(generate_container_id());
    clip->start = start;
    if (type != clip_type_base && data)
        clip->duration = data->clip_show_time;
    target->insert_container(clip);
    set_container_type(clip->id, type);
    return clip;
}

std::shared_ptr<layer_container> sub_sequence::add_container_copy(int32_t layer_id, const layer_container& source)
{
    auto* target = find_layer(layer_id);
    if (!sub_sequence_accepts_clips(target))
        return {};
    auto clip = std::make_shared<layer_container>(source);
    clip->set_container_id(generate_container_id());
    target->insert_container(clip);
    return clip;
}

void sub_sequence::set_container_type(int32_t container_id, int32_t type)
{
    auto* holder = find_layer_of_container(container_id);
    if (!holder)
        return;
    auto clip = holder->find_container(container_id);
    if (clip->get_clip_type() == clip_type_base)
        return;
    const int32_t old_type = clip->get_clip_type();
    clip->set_clip_type(type);
    if (old_type != type && type == clip_type_fx_stack) {
        const int32_t index = get_layer_index(holder->id);
        if (index >= 2) {
            const int32_t before = layers[static_cast<size_t>(index - 1)]->id;
            clip->state.fx_src_1 = before;
            clip->state.fx_src_2 = before;
        }
    }
}

int32_t sub_sequence::generate_region_id()
{
    return take_id(next_region_id);
}

bool sub_sequence::get_ppr() const
{
    if (layers.empty() || layers.front()->containers.empty())
        return false;
    return layers.front()->containers.front()->state.media_layer_play;
}

void sub_sequence::set_ppr(bool value)
{
    if (layers.empty() || layers.front()->containers.empty())
        return;
    layers.front()->containers.front()->state.media_layer_play = value;
}

std::shared_ptr<layer_container> sub_sequence::find_container(int32_t container_id) const
{
    for (const auto* searched : layers) {
        if (auto found = searched->find_container(container_id))
            return found;
    }
    return {};
}

layer* sub_sequence::find_layer(int32_t layer_id) const
{
    for (auto* searched : layers) {
        if (searched->id == layer_id)
            return searched;
    }
    return nullptr;
}

layer* sub_sequence::find_layer_of_container(int32_t container_id) const
{
    for (auto* searched : layers) {
        if (searched->find_container(container_id))
            return searched;
    }
    return nullptr;
}

int32_t sub_sequence::get_layer_index(int32_t layer_id) const
{
    for (size_t i = 0; i < layers.size(); ++i) {
        if (layers[i]->id == layer_id)
            return static_cast<int32_t>(i);
    }
    return -1;
}

std::vector<std::shared_ptr<layer_container>> sub_sequence::get_selected_containers() const
{
    std::vector<std::shared_ptr<layer_container>> selected;
    for (const auto* searched : layers) {
        for (const auto& clip : searched->containers) {
            if (clip->selected)
                selected.push_back(clip);
        }
    }
    return selected;
}

timing::time sub_sequence::previous_keyframe_time(const timing::time& at, bool selected_only) const
{
    timing::time result;
    for (const auto* searched : layers) {
        for (auto it = searched->containers.rbegin(); it != searched->containers.rend(); ++it) {
            auto& clip = **it;
            if ((selected_only && !clip.selected) || !(clip.start < at))
                continue;
            if (const auto* key = clip.find_previous_keyframe(at, all_parameters, false)) {
                const timing::time candidate = clip.start + key->get_time();
                if (candidate < at && candidate > result)
                    result = candidate;
                break;
            }
        }
    }
    return result;
}

timing::time sub_sequence::find_previous_clip_edge(const timing::time& at, bool starts_only, bool only_selected) const
{
    timing::time result;
    for (const auto* searched : layers) {
        timing::time candidate = at;
        for (auto it = searched->containers.rbegin(); it != searched->containers.rend(); ++it) {
            const auto& clip = *it;
            if (only_selected && !clip->selected)
                continue;
            if (starts_only) {
                if (clip->start < at) {
                    candidate = clip->start;
                    break;
                }
            } else if (clip->end() < at) {
                candidate = clip->end();
                break;
            } else if (clip->start < at) {
                candidate = clip->start;
                break;
            }
        }
        if (!candidate.is_zero() && candidate > result && candidate < at)
            result = candidate;
    }
    return result;
}

double sub_sequence::get_clock_step()
{
    if (!own_clock)
        return 0.0;
    return 0.3 * std::fabs(clock.get_speed());
}

namespace {

template <typename Pick>
void sub_sequence_select(std::vector<layer*>& layers, Pick pick)
{
    for (auto* searched : layers) {
        if (searched->lock)
            continue;
        for (auto& clip : searched->containers) {
            if (clip->get_clip_type() != clip_type_base && pick(*clip))
                clip->selected = true;
        }
    }
}

} // namespace

void sub_sequence::select_all()
{
    sub_sequence_select(layers, [](const layer_container&) { return true; });
}

void sub_sequence::select_from(const timing::time& at)
{
    sub_sequence_select(layers, [&at](const layer_container& clip) { return clip.start >= at; });
}

void sub_sequence::select_before(const timing::time& at)
{
    sub_sequence_select(layers, [&at](const layer_container& clip) { return clip.start < at; });
}

void sub_sequence::select_media()
{
    sub_sequence_select(layers, [](const layer_container& clip) { return clip.get_clip_type() == clip_type_media; });
}

void sub_sequence::unselect_all()
{
    for (auto* searched : layers)
        searched->unselect_all();
}

} // namespace vesk::show
