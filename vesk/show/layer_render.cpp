// A layer's picture for one frame, by the type of its current clip. The picture lands in the layer texture
// (a media frame, a composer's composition, a cross mix of two players) or the layer texture takes over
// another picture's storage (proxy sources) without a copy; the compose step draws it.
//
// Clip types whose sources are not in this server yet (input devices, node graphs, the virtual projector's
// scene effect until it is registered) leave the layer without a picture.

#include "vesk/core/assert.h"
#include "vesk/core/config_singleton.h"
#include "vesk/core/log_entry.h"
#include "vesk/gl/framebuffer.h"
#include "vesk/media/fx/light_fx_factory.h"
#include "vesk/media/fx/stack_fx.h"
#include "vesk/media/fx/virtual_camera_scene_fx.h"
#include "vesk/monitoring/profile_scope.h"
#include "vesk/show/layer.h"
#include "vesk/show/show_data.h"
#include "vesk/timing/clock/clocks.h"
#include "vesk/timing/frame_rate.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

namespace vesk::show {
namespace {

constexpr int layer_render_menu_disable_rt_splitting = 33;

// A fade or mix weight as a volume factor: never below 0.01, so a fade never silences a player outright.
double layer_render_volume_floor(double factor)
{
    return factor <= 0.01 ? 0.01 : factor;
}

// A texture the layer draws into must not share its storage with a picture it took over from elsewhere (a
// source layer, a player's frame): that other picture would change size and content with it.
void layer_render_own_storage(gl::texture_rectangle& texture)
{
    if (texture.storage() && texture.storage().use_count() > 1)
        texture.reset();
}

void layer_render_ensure_own_size(gl::texture_rectangle& texture, int32_t width, int32_t height)
{
    layer_render_own_storage(texture);
    texture.ensure_size(width, height, gl::texture::default_internal_format());
}

// The processing size of a clip that works on source pictures, by its scaling quality: 0 never above the
// source size, 1 the clip's size, 2 at least the source size.
void layer_render_processing_size(int32_t quality, int32_t source_width, int32_t source_height, int32_t& w, int32_t& h)
{
    if (quality == 0) {
        w = std::min(w, source_width);
        h = std::min(h, source_height);
    } else if (quality == 2) {
        w = std::max(w, source_width);
        h = std::max(h, source_height);
    }
}

// The virtual-projector clips' one scene effect, made when its name is first registered.
media::fx::virtual_camera_scene_fx* layer_render_shared_virtual_camera()
{
    static media::fx::virtual_camera_scene_fx* shared = nullptr;
    if (!shared) {
        std::unique_ptr<media::fx::light_fx> made =
            media::fx::light_fx_factory::instance().create_fx(media::fx::virtual_camera_scene_fx::registered_fx_name);
        if (auto* camera = dynamic_cast<media::fx::virtual_camera_scene_fx*>(made.get())) {
            made.release();
            shared = camera;
        }
    }
    return shared;
}

// The part of the clip's media that the canvas shows, as (x0, y0, x1, y1) in [0, 1].
std::array<double, 4> layer_render_visible_region(const layer_container& clip, int32_t width, int32_t height,
                                                  const math::quad& canvas)
{
    const bool centred = std::abs(clip.position_x - 0.5) < 1e-4 && std::abs(clip.position_y - 0.5) < 1e-4;
    const bool full_size = std::abs(clip.size_x - 1.0) < 1e-4 && std::abs(clip.size_y - 1.0) < 1e-4;
    const double angle = clip.angle * std::numbers::pi / 180.0;
    const bool rotated = std::abs(angle) > 1e-4;
    std::array<double, 4> region{};
    for (int corner : {0, 2}) {
        const math::vector<2, double> v = canvas.vertex(corner);
        double x = v[0];
        double y = v[1];
        if (!(centred && full_size && !rotated)) {
            x -= clip.position_x;
            y -= clip.position_y;
            if (rotated) {
                const double px = (x - clip.center_x) * width;
                const double py = (y - clip.center_y) * height;
                x = (px * std::cos(angle) - py * std::sin(angle)) / width + clip.center_x;
                y = (px * std::sin(angle) + py * std::cos(angle)) / height + clip.center_y;
            }
            x = std::clamp(x / clip.size_x + 0.5, 0.0, 1.0);
            y = std::clamp(y / clip.size_y + 0.5, 0.0, 1.0);
        }
        region[corner == 0 ? 0 : 2] = x;
        region[corner == 0 ? 1 : 3] = y;
    }
    return region;
}

struct layer_render_scoped_unit_projection {
    layer_render_scoped_unit_projection()
    {
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0.0, 1.0, 0.0, 1.0, -1.0, 1.0);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
    }
    ~layer_render_scoped_unit_projection()
    {
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
    layer_render_scoped_unit_projection(const layer_render_scoped_unit_projection&) = delete;
    layer_render_scoped_unit_projection& operator=(const layer_render_scoped_unit_projection&) = delete;
};

} // namespace

gl::framebuffer& layer::layer_framebuffer()
{
    if (!framebuffer_)
        framebuffer_ = std::make_shared<gl::framebuffer>();
    return *framebuffer_;
}

bool layer::current_clip_type() const
{
    const std::shared_ptr<layer_container> clip = current_container();
    return clip && clip->get_clip_type() != clip_type_empty;
}

double layer::get_media_frame() const
{
    const std::shared_ptr<layer_container> clip = current_container();
    player* current = current_player();
    if (!clip || clip->get_clip_type() != clip_type_media || !current || !current->is_open())
        return 0.0;
    const timing::time d = time - clip->start;
    const double global_fps = static_cast<double>(timing::get_frame_rate()) / 1000.0;
    double frame = (static_cast<double>(d.total_frames()) + static_cast<double>(d.hundredths()) / 100.0) * clip->speed *
                   (current->get_media_frame_rate() / global_fps);
    if (clip->speed < 0.0)
        frame -= 1.0;
    return frame;
}

void layer::render(int32_t width, int32_t height, double speed, const gl::texture_rectangle* source1,
                   const gl::texture_rectangle* source2, int32_t screen_id, const math::quad& canvas)
{
    ::vesk::assert_check(current_player() != nullptr, "media_file_ != 0", __FILE__, __LINE__, nullptr);
    picture_present = false;
    premixed = false;
    rendered = true;
    const double now_ms = timing::get_time_ms_double();
    const double dt_ms = now_ms - last_render_ms;
    last_render_ms = now_ms;

    const std::shared_ptr<layer_container> clip = current_container();
    if (!clip)
        return;
    int32_t w = std::min(static_cast<int32_t>(std::abs(clip->size_x) * width), width);
    int32_t h = std::min(static_cast<int32_t>(std::abs(clip->size_y) * height), height);
    if (w == 0 || h == 0)
        return;

    player* current = current_player();
    if (clip->get_clip_type() == clip_type_media) {
        if (current && current->is_open())
            render_media(*clip, *current, speed, width, height, canvas);
        return;
    }

    const bool source1_valid = source1 && source1->is_valid();
    switch (clip->get_clip_type()) {
    case 2:
    case clip_type_composition:
        // The composition render has put the picture into the layer texture already.
        picture_present = true;
        break;
    case clip_type_fx_stack: render_fx_stack(*clip, w, h, dt_ms, source1, source2, screen_id); break;
    case clip_type_input_device:
        // No input devices are served yet: the clip has no picture.
        break;
    case clip_type_proxy:
        if (source1) {
            textures[texture_picture] = *source1;
            picture_present = source1_valid;
        }
        break;
    case clip_type_composer: {
        if (clip->composer.use_custom_resolution) {
            w = std::min(w, clip->composer.width);
            h = std::min(h, clip->composer.height);
        }
        if (w <= 0 || h <= 0)
            break;
        gl::texture_rectangle& picture = textures[texture_picture];
        layer_render_ensure_own_size(picture, w, h);
        gl::framebuffer& target = layer_framebuffer();
        target.bind();
        target.attach(picture, 0);
        target.push_viewport(0, 0, w, h);
        clip->composer.render(w, h);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        picture_present = true;
        target.pop_viewport();
        target.unbind();
        break;
    }
    case clip_type_virtual_projector: {
        monitoring::profile_scope scope("layer::render::virtual camera");
        if (source1_valid)
            layer_render_processing_size(clip->scaling_quality, source1->width(), source1->height(), w, h);
        media::fx::virtual_camera_scene_fx* camera = layer_render_shared_virtual_camera();
        if (!camera || camera->get_num_inputs() < 1 || !source1_valid)
            break;
        camera->set_input(0, *source1);
        camera->set_screen_id(screen_id);
        camera->set_virtual_camera(clip->state.virtual_projector_id);
        camera->set_world_transform(true);
        camera->set_use_shadows(clip->state.virtual_projector_shadows);
        camera->set_normal_shading(clip->state.virtual_projector_normal_shading);
        camera->set_inner_fade(clip->state.virtual_projector_inner_fade);
        camera->set_outer_fade(clip->state.virtual_projector_outer_fade);
        gl::texture_rectangle& picture = textures[texture_picture];
        layer_render_ensure_own_size(picture, w, h);
        gl::framebuffer& target = layer_framebuffer();
        target.bind();
        target.attach(picture, 0);
        target.push_viewport(0, 0, w, h);
        camera->process(w, h);
        picture_present = true;
        target.pop_viewport();
        target.unbind();
        break;
    }
    case clip_type_fx_graph:
        // No node graphs run in this server yet: the clip has no picture.
        break;
    default: break;
    }
    (void)source2;
}

void layer::render_fx_stack(layer_container& clip, int32_t w, int32_t h, double dt_ms,
                            const gl::texture_rectangle* source1, const gl::texture_rectangle* source2,
                            int32_t screen_id)
{
    monitoring::profile_scope scope("layer::render::light_fx");
    const bool source1_valid = source1 && source1->is_valid();
    const bool source2_valid = source2 && source2->is_valid();
    if (source1_valid) {
        const int32_t source_width = source2_valid ? std::max(source1->width(), source2->width()) : source1->width();
        const int32_t source_height =
            source2_valid ? std::max(source1->height(), source2->height()) : source1->height();
        layer_render_processing_size(clip.scaling_quality, source_width, source_height, w, h);
    }
    media::fx::stack_fx* stack = clip.state.fx_stack.get();
    if (!stack)
        return;
    const int32_t inputs = stack->get_num_inputs();
    if ((inputs >= 1 && !source1_valid) || (inputs >= 2 && !source2_valid))
        return;
    stack->set_input(0, source1 ? *source1 : gl::texture_rectangle());
    stack->set_input(1, source2 ? *source2 : gl::texture_rectangle());
    // The clip time: the free-run clock while free-running, else the layer's time from the clip's start.
    const bool free_running = (data && data->global_free_run) || clip.free_run;
    stack->time = free_running
                      ? timing::time((static_cast<double>(timing::get_milliseconds64()) - free_run_offset_ms) * 1000.0)
                      : time - clip.start;
    media::fx::fx_factory_context& context = media::fx::light_fx_factory::instance().context();
    context.set_screen_object_id(screen_id);
    stack->tick(static_cast<int64_t>(dt_ms));
    const int32_t own_width = stack->get_output_width();
    const int32_t own_height = stack->get_output_height();
    stack->process(own_width >= 1 ? own_width : w, own_height >= 1 ? own_height : h);
    // The layer takes the stack's result without a copy; it draws it before the stack renders again.
    textures[texture_picture] = stack->result_texture();
    picture_present = textures[texture_picture].is_valid();
}

void layer::render_media(layer_container& clip, player& current, double speed, int32_t width, int32_t height,
                         const math::quad& canvas)
{
    const double v = clip.volume * player_volume * layer_render_volume_floor(clip.state.fade_level);
    if (current.get_volume() != v && current.has_audio())
        current.set_volume(v);
    if (clip.state.audio_playback.auto_channels)
        current.set_audio_channel_map({});
    else
        current.set_audio_channel_map(clip.state.audio_playback.channel_map);
    if (data) {
        const double fps = static_cast<double>(data->show_clock.get_frame_rate()) / 1000.0;
        if (fps > 0.0)
            current.set_audio_sync_tolerance(data->audio_sync_max_frame_offset / fps);
    }
    if (current.get_frame_accurate() != clip.frame_accurate)
        current.set_frame_accurate(clip.frame_accurate);
    sync_player(speed);

    if (!config_singleton::get_menu_setting(layer_render_menu_disable_rt_splitting) && clip.rt_splitting) {
        const std::array<double, 4> r = layer_render_visible_region(clip, width, height, canvas);
        current.set_decode_region(r[0], r[1], r[2], r[3]);
    }

    // Cross mix of the outgoing player (the previous media) into the current one.
    player* outgoing = players[1].get();
    double f = 1.0;
    if (clip.state.cmix > 0.0) {
        const auto elapsed =
            static_cast<double>(static_cast<int64_t>(timing::get_milliseconds64()) - cross_mix_start_ms);
        f = elapsed / (clip.state.cmix * 1000.0);
    }
    cross_mixing = clip.state.cmix > 0.0 && f < 1.0;
    if (cross_mixing) {
        current.set_volume(v * player_volume * layer_render_volume_floor(f));
        if (outgoing) {
            // Taken once per mix: multiplying the player's own volume every frame would fade it out
            // at the frame rate's pace instead of the mix's.
            if (outgoing_volume_mix_ms != cross_mix_start_ms) {
                outgoing_volume_mix_ms = cross_mix_start_ms;
                outgoing_base_volume = outgoing->get_volume();
            }
            outgoing->set_volume(outgoing_base_volume * player_volume * layer_render_volume_floor(1.0 - f));
        }
    } else {
        outgoing_volume_mix_ms = -1;
        if (outgoing && outgoing->is_open()) {
            outgoing->close();
            for (size_t i : {texture_incoming, texture_outgoing, texture_background, texture_picture})
                if (textures[i].is_valid())
                    textures[i].reset();
        }
    }

    const bool free_running = (data && data->global_free_run) || clip.free_run;
    if (free_running) {
        if (!cross_mixing) {
            current.set_frame_blending(clip.frame_blending);
            current.render_current_frame(textures[texture_picture]);
            picture_present = textures[texture_picture].is_valid();
            return;
        }
        current.set_frame_blending(false);
        current.render_current_frame(textures[texture_incoming]);
        picture_present = textures[texture_incoming].is_valid();
    } else {
        const double frame = get_media_frame();
        const auto whole = static_cast<int64_t>(frame);
        const double phase = std::abs(frame - static_cast<double>(whole));
        if (current.has_picture()) {
            if (cross_mixing) {
                current.set_frame_blending(false);
                current.get_frame_texture(textures[texture_incoming], whole);
                picture_present = textures[texture_incoming].is_valid();
            } else {
                current.set_frame_blending(clip.frame_blending);
                current.render_frame(textures[texture_picture], frame, phase);
                picture_present = textures[texture_picture].is_valid();
            }
        }
        if (!cross_mixing)
            return;
    }

    // Both players' frames placed as their clips place them, the incoming one over the outgoing one at the
    // mix's weight.
    const bool outgoing_open = outgoing && outgoing->is_open();
    if (outgoing_open) {
        outgoing->set_frame_blending(false);
        outgoing->render_current_frame(textures[texture_outgoing]);
    }
    gl::texture_rectangle& incoming_picture = textures[texture_incoming];
    gl::texture_rectangle& outgoing_picture = textures[texture_outgoing];
    if (!incoming_picture.is_valid() && !outgoing_picture.is_valid())
        return;
    const int32_t mix_width = std::max(incoming_picture.is_valid() ? incoming_picture.width() : 0,
                                       outgoing_picture.is_valid() ? outgoing_picture.width() : 0);
    const int32_t mix_height = std::max(incoming_picture.is_valid() ? incoming_picture.height() : 0,
                                        outgoing_picture.is_valid() ? outgoing_picture.height() : 0);
    gl::texture_rectangle& picture = textures[texture_picture];
    layer_render_ensure_own_size(picture, mix_width, mix_height);
    gl::framebuffer& target = layer_framebuffer();
    target.bind();
    target.attach(picture, 0);
    target.push_viewport(0, 0, mix_width, mix_height);
    {
        const layer_render_scoped_unit_projection unit;
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        bool present = true;
        if (outgoing_open && outgoing_picture.is_valid() && outgoing_container) {
            const bool hq = outgoing_container->downscale_hq;
            outgoing_container->downscale_hq = false;
            outgoing_container->draw_picture(*this, outgoing, 1, 1, false, nullptr, nullptr, 1.0, present,
                                             outgoing_picture, false);
            outgoing_container->downscale_hq = hq;
        }
        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
        glBlendColor(1.0f, 1.0f, 1.0f, static_cast<float>(f));
        if (current.is_open() && incoming_picture.is_valid()) {
            const bool hq = clip.downscale_hq;
            clip.downscale_hq = false;
            present = true;
            clip.draw_picture(*this, &current, 1, 1, false, nullptr, nullptr, 1.0, present, incoming_picture, false);
            clip.downscale_hq = hq;
        } else {
            glClear(GL_COLOR_BUFFER_BIT);
        }
        picture_present = true;
        premixed = true;
        glDisable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    target.pop_viewport();
    target.unbind();
}

} // namespace vesk::show
