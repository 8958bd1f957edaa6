#include "vesk/show/layer_container.h"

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

layer_container::layer_container() = default;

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
    if (state.color_correction)
        state.color_correction->id = id;
}

layer_container::~layer_container() = default;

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

} // namespace vesk::show
