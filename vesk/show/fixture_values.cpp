#include "vesk/show/fixture_values.h"

#include "vesk/media/media_library.h"
#include "vesk/media/media_system.h"
#include "vesk/show/dmx_manager.h"
#include "vesk/show/show_data.h"
#include "vesk/show/show_interface.h"
#include "vesk/show/show_outside_services.h"

#include <cmath>

namespace vesk::show {

namespace {

// The current-value member of a built-in parameter; null for ids without one.
double* fixture_double_member(layer_container& clip, int64_t id)
{
    switch (id) {
    case 0: return &clip.position_x;
    case 1: return &clip.position_y;
    case 2: return &clip.size_x;
    case 3: return &clip.size_y;
    case 5: return &clip.opacity;
    case 14: return &clip.volume;
    case 15: return &clip.speed;
    case 121: return &clip.rotation_x;
    case 122: return &clip.rotation_y;
    case 123: return &clip.angle;
    case 124: return &clip.translate_z;
    case 125: return &clip.perspective;
    case 126: return &clip.brightness;
    case 127: return &clip.contrast;
    case 128: return &clip.gamma;
    case 129: return &clip.hue;
    case 130: return &clip.saturation;
    case 131: return &clip.color_r;
    case 132: return &clip.color_g;
    case 133: return &clip.color_b;
    case 134: return &clip.crop_left;
    case 135: return &clip.crop_right;
    case 136: return &clip.crop_bottom;
    case 137: return &clip.crop_top;
    case 138: return &clip.crop_soft_edge;
    case 139: return &clip.crop_pan_x;
    case 140: return &clip.crop_pan_y;
    case 142: return &clip.center_x;
    case 143: return &clip.center_y;
    default: return nullptr;
    }
}

bool* fixture_bool_member(layer_container& clip, int64_t id)
{
    switch (id) {
    case 7: return &clip.snap_to_source;
    case 8: return &clip.play_mov;
    case 9: return &clip.free_run;
    case 10: return &clip.frame_accurate;
    case 11: return &clip.frame_blending;
    case 141: return &clip.crop_resize;
    case 145: return &clip.downscale_hq;
    case 146: return &clip.rt_splitting;
    default: return nullptr;
    }
}

int32_t* fixture_int_member(layer_container& clip, int64_t id)
{
    switch (id) {
    case 4: return &clip.blend_mode;
    case 18: return &clip.play_mode;
    case 144: return &clip.scaling_quality;
    default: return nullptr;
    }
}

bool fixture_is_common_default(int32_t id)
{
    return (id >= 0 && id <= 5) || id == 123 || (id >= 134 && id <= 143);
}

bool fixture_is_media_default(int32_t id)
{
    return id == 9 || id == 11 || id == 14 || id == 15 || id == 18;
}

} // namespace

bool set_clip_default_value(layer_container& clip, int64_t parameter_id, double value)
{
    if (clip.find_keyframe_parameter(parameter_id) == nullptr)
        return false;
    clip.set_default_keyframe_value(parameter_id, value);
    // The current value follows at once, so that what reads it before the next evaluation sees the new value.
    if (double* d = fixture_double_member(clip, parameter_id))
        *d = value;
    else if (bool* b = fixture_bool_member(clip, parameter_id))
        *b = value >= 0.5;
    else if (int32_t* i = fixture_int_member(clip, parameter_id))
        *i = static_cast<int32_t>(value);
    return true;
}

bool get_clip_default_value(const layer_container& clip, int64_t parameter_id, double& value)
{
    if (clip.find_keyframe_parameter(parameter_id) == nullptr)
        return false;
    value = clip.get_default_keyframe_value(parameter_id);
    return true;
}

void apply_fixture_values(layer& owner, layer_container& clip)
{
    if (clip.state.linked_fixture_id < 0)
        return;
    const int32_t mode = owner.data ? owner.data->fixture_mode : 0;
    const auto controls = dmx_manager::instance().get_fixture_controls(clip.state.linked_fixture_id, mode, true);
    if (controls.empty())
        return;
    apply_fixture_controls(owner, clip, controls, get_media_system());
}

void apply_fixture_controls(layer& owner, layer_container& clip, const std::map<int32_t, double>& controls,
                            media::media_system* media)
{
    const int32_t type = clip.get_clip_type();
    double in_parts[4] = {0.0, 0.0, 0.0, 0.0}; // frames, seconds, minutes, hours
    int64_t out_parts[4] = {0, 0, 0, 0};
    bool in_point_given = false;
    bool out_point_given = false;
    bool colour_changed = false;
    for (const auto& [id, x] : controls) {
        if (fixture_is_common_default(id) || (fixture_is_media_default(id) && type == clip_type_media)) {
            set_clip_default_value(clip, id, x);
        } else if (id >= 126 && id <= 133) {
            color::color_correction_data& cc = *clip.state.color_correction;
            switch (id) {
            case 126: cc.brightness = x; break;
            case 127: cc.contrast = x; break;
            case 128: cc.gamma_r = cc.gamma_g = cc.gamma_b = x; break;
            case 129: cc.hue = x; break;
            case 130: cc.saturation = x; break;
            case 131: cc.gain_r = x; break;
            case 132: cc.gain_g = x; break;
            default: cc.gain_b = x; break;
            }
            colour_changed = true;
        } else if (id == 147) {
            if (media) {
                const auto medias = media->get_library().get_playlist_medias(clip.state.playlist_name);
                std::vector<std::string> names;
                for (const auto& record : medias)
                    names.push_back(record.get_name());
                std::sort(names.begin(), names.end());
                const double index = std::trunc(x);
                if (index >= 0.0 && index < static_cast<double>(names.size()))
                    clip.state.media_name = names[static_cast<size_t>(index)];
            }
        } else if (id == 148) {
            if (media) {
                const auto names = media->get_library().get_playlist_names();
                const double index = std::trunc(x);
                if (index >= 1.0 && index <= static_cast<double>(names.size()))
                    clip.state.playlist_name = *std::next(names.begin(), static_cast<long>(index) - 1);
                else
                    clip.state.playlist_name = "All Playback Media";
            }
        } else if (id == 149) {
            clip.state.cmix = x < 0.0 ? 0.0 : x;
        } else if (id == 150) {
            double free_run = 0.0;
            if (get_clip_default_value(clip, 9, free_run) && free_run >= 1.0) {
                player* current = owner.current_player();
                const bool playing = current && current->is_playing();
                if (x != 0.0 && !playing) {
                    owner.paused = false;
                    if (current)
                        current->play();
                } else if (x == 0.0 && playing) {
                    owner.paused = true;
                    current->pause();
                }
            }
        } else if (id >= 151 && id <= 154) {
            in_parts[id - 151] = x;
            in_point_given = true;
        } else if (id >= 155 && id <= 158) {
            out_parts[id - 155] = static_cast<int64_t>(x);
            out_point_given = true;
        } else if (id >= 159 && id <= 174) {
            if (type == clip_type_fx_graph)
                set_graph_numeric_value(clip.state.fx_graph_source.graph_id, static_cast<size_t>(id - 159),
                                        static_cast<float>(x));
        }
    }
    if (type == clip_type_media && (in_point_given || out_point_given)) {
        timing::time in = clip.state.offset_start;
        timing::time out = clip.state.offset_end;
        if (in_point_given)
            in.set(static_cast<int64_t>(in_parts[3]), static_cast<int64_t>(in_parts[2]),
                   static_cast<int64_t>(in_parts[1]), static_cast<int64_t>(in_parts[0]));
        if (out_point_given) {
            timing::time duration = clip.state.offset_end;
            if (owner.current_player() && media && media->get_library().contains(clip.state.media_name))
                duration = media->get_library().get_media(clip.state.media_name).get_duration();
            const timing::time o = timing::time::from_timecode(out_parts[3], out_parts[2], out_parts[1], out_parts[0]);
            if (o.total_frames() < duration.total_frames())
                out = duration - o;
            else
                out.set_frames(1);
        }
        if (in.total_frames() >= out.total_frames())
            in.set_frames(out.total_frames() - 1);
        if (out.total_frames() <= in.total_frames())
            out.set_frames(in.total_frames() + 1);
        if (in_point_given && !clip.state.lock_in_point)
            clip.state.offset_start = in;
        if (out_point_given && !clip.state.lock_out_point)
            clip.state.offset_end = out;
    }
    (void)colour_changed; // the colour-correction panel follows once it is installed
}

} // namespace vesk::show
