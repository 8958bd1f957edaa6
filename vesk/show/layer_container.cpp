#include "vesk/show/layer_container.h"

#include "vesk/core/assert.h"
#include "vesk/core/auto_parameter/auto_parameter_scalar.h"
#include "vesk/core/auto_parameter/auto_parameter_vector.h"
#include "vesk/show/keyframe.h"
#include "vesk/show/keyframe_parameter_table.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vesk::show {

namespace {

constexpr clip_color clip_grey{0.3, 0.3, 0.3, 1.0};

const std::array<std::string, clip_type_count>& clip_default_names()
{
    static const std::array<std::string, clip_type_count> names{"Empty Clip",
                                                                "Media",
                                                                "Not Supported",
                                                                "FX Stack",
                                                                "Not Supported",
                                                                "Cue",
                                                                "Not Supported",
                                                                "Not Supported",
                                                                "Not Supported",
                                                                "Input Device",
                                                                "Not Supported",
                                                                "Not Supported",
                                                                "Proxy",
                                                                "Composer",
                                                                "",
                                                                "Virtual Projector",
                                                                "Particle System",
                                                                "Not Supported",
                                                                "Volumetric FX",
                                                                "FX Graph",
                                                                "Composition",
                                                                "Shadow Session"};
    return names;
}

constexpr const char* clip_keys_source = "vesk/show/layer_container_impl";

// A missing (or already present) parameter is reported under the clip's source and the operation does nothing.
bool clip_check(bool condition, const char* expression)
{
    return assert_check(condition, expression, clip_keys_source, __LINE__, nullptr);
}

bool clip_is_common_parameter(int64_t id)
{
    return (id >= 0 && id <= 5) || (id >= 121 && id <= 143) || id == 145;
}

// The parameters a clip type adds to the common ones.
std::vector<int64_t> clip_type_parameters(int32_t type)
{
    switch (type) {
    case clip_type_media: return {8, 9, 10, 11, 146, 14, 15, 18};
    case clip_type_fx_stack:
    case clip_type_fx_graph: return {7, 144, 9};
    case clip_type_virtual_projector: return {144};
    case clip_type_composition: return {9, 15, 18};
    default: return {};
    }
}

void clip_sort_keys(keyframe_list& list)
{
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return a->get_time() < b->get_time(); });
}

// The distance in whole frames, in doubles so that keys at the ends of the range cannot overflow.
double clip_frame_distance(const timing::time& a, const timing::time& b)
{
    return std::fabs(static_cast<double>(key_frame(a)) - static_cast<double>(key_frame(b)));
}

void clip_remap(int32_t& layer_id, const std::map<int32_t, int32_t>& map)
{
    if (const auto found = map.find(layer_id); found != map.end())
        layer_id = found->second;
}

} // namespace

const std::string& get_default_clip_name(int32_t type)
{
    static const std::string none;
    if (type < 0 || type >= clip_type_count)
        return none;
    return clip_default_names()[static_cast<size_t>(type)];
}

clip_color get_default_clip_color(int32_t type)
{
    switch (type) {
    case clip_type_media: return {189 / 255.0, 0.0, 16 / 255.0, 1.0};
    case clip_type_fx_stack: return {48 / 255.0, 92 / 255.0, 240 / 255.0, 1.0};
    case clip_type_cue: return {76 / 255.0, 158 / 255.0, 13 / 255.0, 1.0};
    case clip_type_input_device: return {169 / 255.0, 106 / 255.0, 1.0, 1.0};
    case clip_type_proxy: return {127 / 255.0, 70 / 255.0, 107 / 255.0, 1.0};
    case clip_type_composer: return {224 / 255.0, 120 / 255.0, 40 / 255.0, 1.0};
    case clip_type_virtual_projector: return {220 / 255.0, 202 / 255.0, 0.0, 1.0};
    case clip_type_particle_system: return {173 / 255.0, 3 / 255.0, 159 / 255.0, 1.0};
    case clip_type_fx_graph: return {35 / 255.0, 0.0, 189 / 255.0, 1.0};
    case clip_type_composition: return {160 / 255.0, 65 / 255.0, 13 / 255.0, 1.0};
    case clip_type_shadow_session: return {12 / 255.0, 194 / 255.0, 136 / 255.0, 1.0};
    default: return clip_grey;
    }
}

layer_container::layer_container()
{
    for (const auto& entry : keyframe_parameter_table::instance().entries())
        if (clip_is_common_parameter(entry.id))
            parameters.insert_or_assign(entry.id, keyframe_parameter(entry));
    // The colour-correction interface exposes no parameter set until the colour correction's panel arrives;
    // its parameters are added here through add_color_keyframe_parameters once it does.
}

layer_container::layer_container(const layer_container& other)
    : composer(other.composer), start(other.start), duration(other.duration), name(other.name),
      selected(other.selected), id(other.id), current_parameter(other.current_parameter), state(other.state),
      position_x(other.position_x), position_y(other.position_y), size_x(other.size_x), size_y(other.size_y),
      blend_mode(other.blend_mode), opacity(other.opacity), snap_to_source(other.snap_to_source),
      play_mov(other.play_mov), free_run(other.free_run), frame_accurate(other.frame_accurate),
      frame_blending(other.frame_blending), rt_splitting(other.rt_splitting), downscale_hq(other.downscale_hq),
      scaling_quality(other.scaling_quality), volume(other.volume), speed(other.speed), play_mode(other.play_mode),
      rotation_x(other.rotation_x), rotation_y(other.rotation_y), angle(other.angle), color_r(other.color_r),
      color_g(other.color_g), color_b(other.color_b), translate_z(other.translate_z), perspective(other.perspective),
      brightness(other.brightness), contrast(other.contrast), gamma(other.gamma), hue(other.hue),
      saturation(other.saturation), crop_left(other.crop_left), crop_right(other.crop_right),
      crop_bottom(other.crop_bottom), crop_top(other.crop_top), crop_soft_edge(other.crop_soft_edge),
      crop_pan_x(other.crop_pan_x), crop_pan_y(other.crop_pan_y), crop_resize(other.crop_resize),
      center_x(other.center_x), center_y(other.center_y), play_mov_changed(true)
{
    // The animation settings belong to the clip edited in the keyframe editor; a copy starts without.
    parameters = other.parameters;
    for (const auto& [parameter_id, list] : other.keyframes) {
        auto& copy = keyframes[parameter_id];
        copy.reserve(list.size());
        for (const auto& key : list)
            copy.push_back(std::make_unique<container_keyframe>(*key));
    }
    if (state.color_correction)
        state.color_correction->id = id;
}

layer_container::~layer_container()
{
    clear_keyframes(all_parameters);
}

void layer_container::set_clip_type(int32_t type)
{
    if (type == state.media_mode)
        return;
    name.clear();
    state.set_media_mode(type);
    state.media_name.clear();
    if (!state.lock_in_point)
        state.offset_start = timing::time();
    if (!state.lock_out_point)
        state.offset_end = timing::time();
    if (type != clip_type_composer)
        composer.sources.clear();
    update_keyframe_parameters();
}

void layer_container::set_container_id(int32_t new_id)
{
    if (new_id == id)
        return;
    id = new_id;
    if (state.color_correction)
        state.color_correction->id = new_id;
}

const std::string& layer_container::get_display_name() const
{
    if (!name.empty())
        return name;
    if (!state.media_name.empty())
        return state.media_name;
    return get_default_clip_name(state.media_mode);
}

void layer_container::remap_layer_ids(const std::map<int32_t, int32_t>& map)
{
    switch (state.media_mode) {
    case clip_type_fx_stack:
        clip_remap(state.fx_src_1, map);
        clip_remap(state.fx_src_2, map);
        break;
    case clip_type_proxy:
    case clip_type_virtual_projector: clip_remap(state.fx_src_1, map); break;
    case clip_type_composer:
        for (auto& source : composer.sources)
            clip_remap(source.id, map);
        break;
    case clip_type_particle_system:
        for (auto& [key, layer_id] : state.particle_system.texture_sources)
            clip_remap(layer_id, map);
        break;
    case clip_type_fx_graph: {
        // A re-pointed graph source is a new source: the clip's running instance (if any) leaves its graph
        // and is made again when the clip starts.
        auto source = state.fx_graph_source;
        for (auto& [module, layer_id] : source.sources)
            clip_remap(layer_id, map);
        state.fx_graph_source = source;
        break;
    }
    default: break;
    }
    if (state.alpha_transfer.source_layer != -1)
        clip_remap(state.alpha_transfer.source_layer, map);
}

std::pair<int32_t, bool> layer_container::get_animation_setting(int64_t parameter_id) const
{
    if (const auto found = animation_settings.find(parameter_id); found != animation_settings.end())
        return found->second;
    return {-1, true};
}

void layer_container::set_animation_setting(int64_t parameter_id, int32_t loop_mode, bool flag)
{
    animation_settings[parameter_id] = {loop_mode, flag};
}

// Keyframe queries.

keyframe_parameter* layer_container::find_keyframe_parameter(int64_t id)
{
    const auto found = parameters.find(id);
    return found != parameters.end() ? &found->second : nullptr;
}

const keyframe_parameter* layer_container::find_keyframe_parameter(int64_t id) const
{
    const auto found = parameters.find(id);
    return found != parameters.end() ? &found->second : nullptr;
}

double layer_container::get_default_keyframe_value(int64_t id) const
{
    const auto* parameter = find_keyframe_parameter(id);
    return parameter != nullptr ? parameter->default_key.get_value() : 0.0;
}

const std::string* layer_container::get_keyframe_parameter_name(int64_t id) const
{
    const auto* parameter = find_keyframe_parameter(id);
    return parameter != nullptr ? &parameter->name : nullptr;
}

bool layer_container::is_keyframe_parameter_enabled(int64_t id) const
{
    const auto* parameter = find_keyframe_parameter(id);
    return parameter != nullptr && parameter->enabled;
}

bool layer_container::is_keyframe_parameter_visible(int64_t id) const
{
    const auto* parameter = find_keyframe_parameter(id);
    return parameter != nullptr && parameter->visible;
}

std::vector<container_keyframe*> layer_container::get_parameter_keyframes(int64_t id)
{
    std::vector<container_keyframe*> result;
    const auto add = [&](int64_t parameter_id) {
        if (auto* parameter = find_keyframe_parameter(parameter_id))
            result.push_back(&parameter->default_key);
        if (const auto found = keyframes.find(parameter_id); found != keyframes.end())
            for (const auto& key : found->second)
                result.push_back(key.get());
    };
    if (id == all_parameters) {
        for (const auto& [parameter_id, list] : keyframes)
            add(parameter_id);
    } else {
        add(id);
    }
    return result;
}

container_keyframe* layer_container::find_in_list(keyframe_list& list, const timing::time& r)
{
    if (list.empty())
        return nullptr;
    size_t lo = 0;
    size_t hi = list.size() - 1;
    while (hi - lo > 1) {
        const size_t mid = lo + (hi - lo) / 2;
        if (list[mid]->get_time() == r)
            return list[mid].get();
        if (list[mid]->get_time() > r)
            hi = mid;
        else
            lo = mid;
    }
    if (list[lo]->get_time() == r)
        return list[lo].get();
    if (list[hi]->get_time() == r)
        return list[hi].get();
    return nullptr;
}

container_keyframe* layer_container::find_keyframe_at(const timing::time& t, int64_t id)
{
    if (t < start || (!duration.is_zero() && t > start + duration))
        return nullptr;
    if (t == start) {
        auto* parameter = find_keyframe_parameter(id);
        return parameter != nullptr ? &parameter->default_key : nullptr;
    }
    const timing::time r = t - start;
    if (id == all_parameters) {
        for (auto& [parameter_id, list] : keyframes)
            if (auto* key = find_in_list(list, r))
                return key;
        return nullptr;
    }
    return find_in_list(keyframes[id], r);
}

container_keyframe* layer_container::next_in_parameter(int64_t id, const timing::time& r, bool enabled_only)
{
    auto* parameter = find_keyframe_parameter(id);
    if (enabled_only && (parameter == nullptr || !parameter->enabled || !parameter->visible))
        return nullptr;
    if (parameter != nullptr && parameter->default_key.get_time() > r)
        return &parameter->default_key;
    const auto found = keyframes.find(id);
    if (found == keyframes.end())
        return nullptr;
    const auto& list = found->second;
    const auto after = std::upper_bound(
        list.begin(), list.end(), r, [](const timing::time& time, const auto& key) { return time < key->get_time(); });
    return after != list.end() ? after->get() : nullptr;
}

container_keyframe* layer_container::previous_in_parameter(int64_t id, const timing::time& r, bool enabled_only)
{
    auto* parameter = find_keyframe_parameter(id);
    const auto found = keyframes.find(id);
    const bool has_keys = found != keyframes.end() && !found->second.empty();
    if ((parameter == nullptr && !has_keys) ||
        (enabled_only && (parameter == nullptr || !parameter->enabled || !parameter->visible)))
        return parameter != nullptr ? &parameter->default_key : nullptr;
    if (has_keys) {
        const auto& list = found->second;
        const auto at_or_after =
            std::lower_bound(list.begin(), list.end(), r,
                             [](const auto& key, const timing::time& time) { return key->get_time() < time; });
        if (at_or_after != list.begin())
            return std::prev(at_or_after)->get();
    }
    if (parameter != nullptr && parameter->default_key.get_time() < r)
        return &parameter->default_key;
    return nullptr;
}

container_keyframe* layer_container::find_next_keyframe(const timing::time& t, int64_t id, bool enabled_only)
{
    if (t < start) {
        auto* parameter = id == all_parameters ? nullptr : find_keyframe_parameter(id);
        return parameter != nullptr ? &parameter->default_key : nullptr;
    }
    const timing::time r = t - start;
    if (id != all_parameters)
        return next_in_parameter(id, r, enabled_only);
    container_keyframe* best = nullptr;
    double best_distance = 0.0;
    for (const auto& [parameter_id, parameter] : parameters) {
        auto* key = next_in_parameter(parameter_id, r, enabled_only);
        if (key == nullptr)
            continue;
        const double distance = clip_frame_distance(start + key->get_time(), t);
        if (best == nullptr || distance < best_distance) {
            best = key;
            best_distance = distance;
        }
    }
    return best;
}

container_keyframe* layer_container::find_previous_keyframe(const timing::time& t, int64_t id, bool enabled_only)
{
    if (t <= start)
        return nullptr;
    const timing::time r = t - start;
    if (id != all_parameters)
        return previous_in_parameter(id, r, enabled_only);
    container_keyframe* best = nullptr;
    double best_distance = 0.0;
    for (const auto& [parameter_id, parameter] : parameters) {
        if (enabled_only && (!parameter.enabled || !parameter.visible))
            continue;
        auto* key = previous_in_parameter(parameter_id, r, enabled_only);
        if (key == nullptr)
            continue;
        const double distance = clip_frame_distance(start + key->get_time(), t);
        if (best == nullptr || distance < best_distance) {
            best = key;
            best_distance = distance;
        }
    }
    return best;
}

container_keyframe* layer_container::find_nearest_keyframe(const timing::time& t, int64_t id)
{
    if (auto* exact = find_keyframe_at(t, id))
        return exact;
    auto* previous = find_previous_keyframe(t, id, false);
    auto* next = find_next_keyframe(t, id, false);
    if (previous == nullptr || next == nullptr)
        return previous != nullptr ? previous : next;
    const timing::time r = t - start;
    return clip_frame_distance(next->get_time(), r) < clip_frame_distance(previous->get_time(), r) ? next : previous;
}

std::optional<double> layer_container::get_keyframe_value(int64_t id, const timing::time& t)
{
    if (const auto* exact = find_keyframe_at(t, id))
        return exact->get_value();
    const auto* previous = find_previous_keyframe(t, id, false);
    const auto* next = find_next_keyframe(t, id, false);
    if (previous == nullptr && next == nullptr)
        return std::nullopt;
    if (previous == nullptr || next == nullptr)
        return (previous != nullptr ? previous : next)->get_value();
    return interpolate_keyframes(*previous, *next, t - start);
}

bool layer_container::is_keyframe_parameter_modified(int64_t id) const
{
    const auto* kfi = find_keyframe_parameter(id);
    if (!clip_check(kfi != nullptr, "kfi != 0"))
        return false;
    const auto* parameter = kfi;
    if (!parameter->enabled)
        return parameter->default_key.get_value() != parameter->default_value;
    const auto found = keyframes.find(id);
    if (found == keyframes.end())
        return false;
    return std::any_of(found->second.begin(), found->second.end(),
                       [&](const auto& key) { return key->get_value() != parameter->default_value; });
}

std::vector<int64_t> layer_container::get_enabled_parameter_ids() const
{
    std::vector<int64_t> ids;
    for (const auto& [parameter_id, parameter] : parameters)
        if (parameter.enabled)
            ids.push_back(parameter_id);
    return ids;
}

bool layer_container::has_pending_changes(int64_t id) const
{
    if (const auto* parameter = find_keyframe_parameter(id))
        if (parameter->changed || parameter->default_key.changed)
            return true;
    const auto found = keyframes.find(id);
    return found != keyframes.end() &&
           std::any_of(found->second.begin(), found->second.end(), [](const auto& key) { return key->changed; });
}

// Key edits.

container_keyframe* layer_container::add_keyframe(const timing::time& t, int64_t id)
{
    if (find_keyframe_parameter(id) == nullptr)
        return nullptr;
    if (auto* exact = find_keyframe_at(t, id))
        return exact;
    if (key_frame(start) >= key_frame(t))
        return nullptr;
    const container_keyframe* previous = find_previous_keyframe(t, id, false);
    const container_keyframe* next = find_next_keyframe(t, id, false);
    if (previous == nullptr)
        previous = next;
    if (next == nullptr)
        next = previous;
    if (previous == nullptr)
        return nullptr;
    const timing::time r = t - start;
    auto key = std::make_unique<container_keyframe>();
    key->set_parameter_id(id);
    key->set_time(r);
    key->set_value(interpolate_keyframes(*previous, *next, r));
    key->set_interpolation(interpolation_curve);
    compute_auto_handles(*key, previous, next, true);
    auto* added = key.get();
    // Inserted after the keys at or before its time: the list stays sorted as a stable sort would leave it,
    // without sorting the whole list for every key a long file adds.
    auto& list = keyframes[id];
    const auto after = std::upper_bound(list.begin(), list.end(), r,
                                        [](const timing::time& time, const auto& k) { return time < k->get_time(); });
    list.insert(after, std::move(key));
    return added;
}

void layer_container::set_keyframe_value_at(int64_t id, bool create, const timing::time& t, double value)
{
    if (create)
        add_keyframe(t, id);
    auto* key = find_nearest_keyframe(t, id);
    if (key == nullptr)
        return;
    const auto* kfi = find_keyframe_parameter(id);
    if (!clip_check(kfi != nullptr, "kfi != 0"))
        return;
    key->set_value(value);
}

void layer_container::set_keyframe_ease_in_at(int64_t id, bool create, const timing::time& t, double y)
{
    if (create)
        add_keyframe(t, id);
    auto* key = find_nearest_keyframe(t, id);
    if (key == nullptr)
        return;
    const key_handle in{key->get_ease_in().first, y - key->get_value()};
    key->set_ease_in(in);
    if (key->get_interpolation() == interpolation_curve)
        key->set_ease_out({-in.first, -in.second});
}

void layer_container::set_keyframe_ease_out_at(int64_t id, bool create, const timing::time& t, double y)
{
    if (create)
        add_keyframe(t, id);
    auto* key = find_nearest_keyframe(t, id);
    if (key == nullptr)
        return;
    const key_handle out{key->get_ease_out().first, y - key->get_value()};
    key->set_ease_out(out);
    if (key->get_interpolation() == interpolation_curve)
        key->set_ease_in({-out.first, -out.second});
}

void layer_container::set_default_keyframe_value(int64_t id, double value)
{
    auto* parameter = find_keyframe_parameter(id);
    auto* dkf = parameter != nullptr ? &parameter->default_key : nullptr;
    if (!clip_check(dkf != nullptr, "dkf != 0"))
        return;
    dkf->set_value(value);
}

void layer_container::set_keyframe_parameter_enabled(int64_t id, bool enabled)
{
    const auto set = [&](keyframe_parameter& parameter) {
        parameter.changed = true;
        parameter.enabled = enabled;
    };
    if (id == all_parameters) {
        for (auto& [parameter_id, parameter] : parameters)
            set(parameter);
    } else if (auto* parameter = find_keyframe_parameter(id)) {
        set(*parameter);
    }
}

void layer_container::clear_keyframes(int64_t id)
{
    if (id != all_parameters) {
        keyframes[id].clear();
        return;
    }
    for (const auto& [parameter_id, list] : keyframes)
        if (auto* parameter = find_keyframe_parameter(parameter_id))
            parameter->changed = true;
    keyframes.clear();
}

void layer_container::shift_keyframes(int64_t id, bool forward, const timing::time& offset)
{
    const auto shift = [&](int64_t parameter_id, keyframe_list& list) {
        const auto value = get_keyframe_value(parameter_id, start + offset);
        if (forward) {
            for (auto& key : list)
                key->set_time(key->get_time() + offset);
        } else {
            std::erase_if(list, [&](const auto& key) {
                return static_cast<double>(key_frame(key->get_time())) - static_cast<double>(key_frame(offset)) < 0.0;
            });
            for (auto& key : list)
                key->set_time(key->get_time() - offset);
        }
        if (auto* parameter = find_keyframe_parameter(parameter_id)) {
            parameter->changed = true;
            if (!forward && value)
                parameter->default_key.set_value(*value);
        }
    };
    if (id == all_parameters) {
        for (auto& [parameter_id, list] : keyframes)
            shift(parameter_id, list);
    } else if (const auto found = keyframes.find(id); found != keyframes.end()) {
        shift(id, found->second);
    }
}

void layer_container::add_table_parameter(int64_t id)
{
    if (const auto* entry = keyframe_parameter_table::instance().find(id))
        parameters.insert_or_assign(id, keyframe_parameter(*entry));
}

void layer_container::update_keyframe_parameters()
{
    for (auto& [parameter_id, list] : keyframes)
        if (!clip_is_common_parameter(parameter_id))
            list.clear();
    std::erase_if(parameters, [](const auto& entry) { return !clip_is_common_parameter(entry.first); });
    for (const int64_t id : clip_type_parameters(state.media_mode))
        add_table_parameter(id);
    add_stack_keyframe_parameters();
    // The numeric source modules of a graph and the colour-correction interface's exposed parameters offer
    // no parameter list yet: their parameters are added through the add_*_keyframe_parameter calls once the
    // graph and the colour correction arrive.
}

void layer_container::add_effect_keyframe_parameter(int64_t id)
{
    const auto* default_ck = find_keyframe_parameter(id);
    if (!clip_check(default_ck == nullptr, "default_ck == 0"))
        return;
    if (state.media_mode != clip_type_fx_stack || state.fx_stack == nullptr)
        return;
    const media::fx::fx_parameter p = state.fx_stack->get_parameter(static_cast<int32_t>(id));
    if (p.id > 0)
        parameters.insert_or_assign(id,
                                    keyframe_parameter(id, "fx_" + p.name, p.min_value, p.max_value, p.default_value));
}

void layer_container::add_stack_keyframe_parameters()
{
    if (state.media_mode != clip_type_fx_stack || state.fx_stack == nullptr)
        return;
    const media::fx::stack_fx& stack = *state.fx_stack;
    for (size_t i = 0; i < stack.size(); ++i) {
        media::fx::light_fx* member = stack.fx_at(i);
        const int64_t base = stack.fx_base_id_at(i);
        for (const media::fx::fx_parameter& p : member->get_parameters())
            if (find_keyframe_parameter(base + p.id) == nullptr)
                add_effect_keyframe_parameter(base + p.id);
    }
}

void layer_container::apply_effect_keyframe_value(int64_t id, double a, double h, bool b)
{
    if (state.media_mode != clip_type_fx_stack || state.fx_stack == nullptr || id < INT32_MIN || id > INT32_MAX)
        return;
    media::fx::stack_fx& stack = *state.fx_stack;
    const auto stack_id = static_cast<int32_t>(id);
    if (stack.index_for_parameter_id(stack_id) < 0)
        return;
    // By the parameter's kind: a slider takes the value, a toggle the held key as 1 or 0, a list the held key.
    switch (stack.get_parameter(stack_id).type) {
    case media::fx::fx_parameter_slider: stack.set_parameter(stack_id, a, true); break;
    case media::fx::fx_parameter_toggle: stack.set_parameter(stack_id, b ? 1.0 : 0.0, true); break;
    case media::fx::fx_parameter_list: stack.set_parameter(stack_id, h, true); break;
    default: break;
    }
}

void layer_container::add_graph_keyframe_parameter(int64_t id)
{
    const auto* default_ck = find_keyframe_parameter(id);
    if (!clip_check(default_ck == nullptr, "default_ck == 0"))
        return;
    // The graph manager that finds the clip's graph and its numeric source modules comes with the node
    // graph; until then no module answers.
}

void layer_container::add_color_keyframe_parameters(int64_t id, const auto_parameter& p)
{
    const auto* default_ck = find_keyframe_parameter(id);
    if (!clip_check(default_ck == nullptr, "default_ck == 0"))
        return;
    if (p.get_id() < 1)
        return;
    const std::string& name = p.s_value;
    if (const auto* flag = dynamic_cast<const auto_parameter_bool*>(&p)) {
        parameters.insert_or_assign(id, keyframe_parameter(id, name, 0.0, 1.0, flag->value ? 1.0 : 0.0));
    } else if (const auto* number = dynamic_cast<const auto_parameter_float*>(&p)) {
        parameters.insert_or_assign(id, keyframe_parameter(id, name, number->min, number->max, number->value));
    } else if (const auto* pair = dynamic_cast<const auto_parameter_float2*>(&p)) {
        for (size_t k = 0; k < 2; ++k)
            parameters.insert_or_assign(id + static_cast<int64_t>(k),
                                        keyframe_parameter(id + static_cast<int64_t>(k), name + " " + pair->labels[k],
                                                           pair->min[k], pair->max[k], pair->value[k]));
    } else if (const auto* triple = dynamic_cast<const auto_parameter_float3*>(&p)) {
        for (size_t k = 0; k < 3; ++k)
            parameters.insert_or_assign(id + static_cast<int64_t>(k),
                                        keyframe_parameter(id + static_cast<int64_t>(k), name + " " + triple->labels[k],
                                                           triple->min[k], triple->max[k], triple->value[k]));
    }
    // The default keys start from p's values: the clip's own colour-correction values are asked from the
    // colour-correction interface once it exposes them.
}

void layer_container::apply_keyframe_parameter(const keyframe_parameter& parameter, const timing::time& t)
{
    double a = 0.0;
    double h = 0.0;
    const int64_t id = parameter.id();
    if (!parameter.enabled) {
        a = h = parameter.default_key.get_value();
    } else if (const auto* exact = find_keyframe_at(t, id)) {
        a = h = exact->get_value();
    } else {
        const auto* previous = find_previous_keyframe(t, id, false);
        const auto* next = find_next_keyframe(t, id, false);
        if (previous == nullptr && next == nullptr)
            return;
        if (previous == nullptr || next == nullptr) {
            a = h = (previous != nullptr ? previous : next)->get_value();
        } else {
            a = interpolate_keyframes(*previous, *next, t - start);
            h = previous->get_value();
        }
    }
    const bool b = h > 0.5;
    const auto whole = [](double value) {
        if (!(value > -2147483648.0 && value < 2147483648.0))
            return value > 0.0 ? INT32_MAX : INT32_MIN;
        return static_cast<int32_t>(value);
    };
    switch (id) {
    case 0: position_x = a; break;
    case 1: position_y = a; break;
    case 2: size_x = a; break;
    case 3: size_y = a; break;
    case 4: blend_mode = whole(h); break;
    case 5: opacity = a; break;
    case 7: snap_to_source = b; break;
    case 8:
        if (play_mov != b)
            play_mov_changed = true;
        play_mov = b;
        break;
    case 9: free_run = b; break;
    case 10: frame_accurate = b; break;
    case 11: frame_blending = b; break;
    case 14: volume = a; break;
    case 15: speed = a; break;
    case 18: play_mode = whole(h); break;
    case 121: rotation_x = a; break;
    case 122: rotation_y = a; break;
    case 123: angle = a; break;
    case 124: translate_z = a; break;
    case 125: perspective = a; break;
    case 126: brightness = a; break;
    case 127: contrast = a; break;
    case 128: gamma = a; break;
    case 129: hue = a; break;
    case 130: saturation = a; break;
    case 131: color_r = a; break;
    case 132: color_g = a; break;
    case 133: color_b = a; break;
    case 134: crop_left = a; break;
    case 135: crop_right = a; break;
    case 136: crop_bottom = a; break;
    case 137: crop_top = a; break;
    case 138: crop_soft_edge = a; break;
    case 139: crop_pan_x = a; break;
    case 140: crop_pan_y = a; break;
    case 141: crop_resize = b; break;
    case 142: center_x = a; break;
    case 143: center_y = a; break;
    case 144: scaling_quality = whole(h); break;
    case 145: downscale_hq = b; break;
    case 146: rt_splitting = b; break;
    default:
        apply_effect_keyframe_value(id, a, h, b);
        // Colour-correction and graph parameters reach their targets through the colour-correction interface
        // and the graph, which arrive later.
        break;
    }
}

// Key editing for the keyframe editor.

std::vector<container_keyframe*> layer_container::get_selected_keyframes()
{
    std::vector<container_keyframe*> selected_keys;
    for (auto& [parameter_id, parameter] : parameters)
        if (parameter.default_key.selected)
            selected_keys.push_back(&parameter.default_key);
    for (auto& [parameter_id, list] : keyframes)
        for (auto& key : list)
            if (key->selected)
                selected_keys.push_back(key.get());
    return selected_keys;
}

container_keyframe* layer_container::get_single_selected_keyframe()
{
    const auto selected_keys = get_selected_keyframes();
    if (selected_keys.size() != 1)
        return nullptr;
    auto* key = selected_keys.front();
    if (current_parameter != all_parameters && key->get_parameter_id() != current_parameter)
        return nullptr;
    return key;
}

void layer_container::move_selected_keyframe(const timing::time& t)
{
    auto* key = get_single_selected_keyframe();
    if (key == nullptr || key->is_default)
        return;
    key->set_time(t - start);
    sort_keyframes(key->get_parameter_id());
}

void layer_container::replace_keyframe(const container_keyframe& q)
{
    auto* key = add_keyframe(start + q.get_time(), q.get_parameter_id());
    if (key == nullptr)
        return;
    const bool was_default = key->is_default;
    *key = q;
    key->is_default = was_default;
    if (q.is_default != was_default)
        key->changed = true;
}

void layer_container::sort_keyframes(int64_t id)
{
    if (const auto found = keyframes.find(id); found != keyframes.end())
        clip_sort_keys(found->second);
}

void layer_container::keep_selected_keyframes(int64_t id)
{
    if (const auto found = keyframes.find(id); found != keyframes.end())
        std::erase_if(found->second, [](const auto& key) { return !key->selected; });
}

void layer_container::unselect_all_keyframes()
{
    const auto unselect = [](container_keyframe& key) {
        if (key.selected) {
            key.selected = false;
            key.changed = true;
        }
    };
    for (auto& [parameter_id, parameter] : parameters)
        unselect(parameter.default_key);
    for (auto& [parameter_id, list] : keyframes)
        for (auto& key : list)
            unselect(*key);
}

void layer_container::remove_keyframe_parameter(int64_t id)
{
    if (const auto found = keyframes.find(id); found != keyframes.end())
        found->second.clear();
    parameters.erase(id);
}

void layer_container::set_keyframe_parameter_visible(int64_t id, bool visible)
{
    const auto set = [&](int64_t parameter_id, keyframe_parameter& parameter) {
        parameter.visible = visible;
        if (visible)
            return;
        const auto unselect = [](container_keyframe& key) {
            if (key.selected) {
                key.selected = false;
                key.changed = true;
            }
        };
        unselect(parameter.default_key);
        if (const auto found = keyframes.find(parameter_id); found != keyframes.end())
            for (auto& key : found->second)
                unselect(*key);
    };
    if (id == all_parameters) {
        for (auto& [parameter_id, parameter] : parameters)
            set(parameter_id, parameter);
    } else if (auto* parameter = find_keyframe_parameter(id)) {
        set(id, *parameter);
    }
}

void layer_container::apply_curve(int64_t id, const std::vector<keyframe_curve_point>& points)
{
    unselect_all_keyframes();
    keep_selected_keyframes(id);
    const auto take = [](container_keyframe& key, const keyframe_curve_point& point) {
        key.set_value(point.value);
        key.set_interpolation(point.interpolation);
        const double frame = static_cast<double>(point.frame);
        key.set_ease_in({point.in_handle.first - frame, point.in_handle.second - point.value});
        key.set_ease_out({point.out_handle.first - frame, point.out_handle.second - point.value});
    };
    for (size_t k = 0; k < points.size(); ++k) {
        if (k == 0) {
            if (auto* parameter = find_keyframe_parameter(id))
                take(parameter->default_key, points[k]);
            continue;
        }
        timing::time at;
        at.set_frames(points[k].frame);
        if (auto* key = add_keyframe(at, id))
            take(*key, points[k]);
    }
    animation_settings.erase(id);
}

bool is_parameter_group_modified(const layer_container* clip, int32_t group)
{
    if (clip == nullptr)
        return false;
    std::vector<int64_t> ids;
    switch (group) {
    case parameter_group_crop: ids = {134, 135, 136, 137, 138, 139, 140}; break;
    case parameter_group_rotation: ids = {142, 143, 123}; break;
    case parameter_group_transform: ids = {0, 1, 2, 3, 145}; break;
    case parameter_group_blending: ids = {5, 4}; break;
    default: return false;
    }
    return std::any_of(ids.begin(), ids.end(), [&](int64_t id) { return clip->is_keyframe_parameter_modified(id); });
}

} // namespace vesk::show
