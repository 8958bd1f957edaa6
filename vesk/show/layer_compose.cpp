// Composing a layer's picture onto a draw target: the clip's placement, crop, colour correction and alpha
// transfer run in the one shared transform effect; the blend mode is a GL blend state, and for the custom
// modes a formula in the effect's program against a copy of the target taken just before the draw.

#include "vesk/gl/shaders/layer_programs.h"
#include "vesk/media/fx/light_fx_factory.h"
#include "vesk/media/fx/transform_fx.h"
#include "vesk/show/layer.h"
#include "vesk/show/layer_container.h"

#include <GL/glew.h>

#include <algorithm>

namespace vesk::show {
namespace {

// One effect instance serves every compose of the process (one compose runs at a time, on the drawing
// thread). It lives to the end of the program: its GL objects must not go after the contexts.
media::fx::transform_fx* compose_shared_transform_fx()
{
    static media::fx::transform_fx* shared = nullptr;
    if (!shared) {
        std::unique_ptr<media::fx::light_fx> made =
            media::fx::light_fx_factory::instance().create_fx(media::fx::transform_fx::registered_fx_name);
        if (auto* transform = dynamic_cast<media::fx::transform_fx*>(made.get())) {
            made.release();
            shared = transform;
        }
    }
    return shared;
}

void compose_apply_color_correction(media::fx::transform_settings& to, const color::color_correction_data& from)
{
    to.brightness = from.brightness;
    to.contrast = from.contrast;
    to.hue = from.hue;
    to.saturation = from.saturation;
    to.lightness = from.lightness;
    to.gamma_r = from.gamma_r;
    to.gamma_g = from.gamma_g;
    to.gamma_b = from.gamma_b;
    to.color_r = from.gain_r;
    to.color_g = from.gain_g;
    to.color_b = from.gain_b;
    to.invert_r = from.invert_r;
    to.invert_g = from.invert_g;
    to.invert_b = from.invert_b;
    to.input_black_level = from.input_black_level;
    to.input_white_level = from.input_white_level;
    to.output_black_level = from.output_black_level;
    to.output_white_level = from.output_white_level;
    to.shadows_hue = from.shadows_hue;
    to.shadows_gain = from.shadows_gain;
    to.midtones_hue = from.midtones_hue;
    to.midtones_gain = from.midtones_gain;
    to.highlights_hue = from.highlights_hue;
    to.highlights_gain = from.highlights_gain;
    to.curves_enabled = !from.curves.is_identity;
    if (to.curves_enabled)
        to.curves_picture = from.curves.lut;
}

void compose_apply_clip(media::fx::transform_settings& to, const layer_container& clip)
{
    to.crop_left = clip.crop_left;
    to.crop_right = clip.crop_right;
    to.crop_bottom = clip.crop_bottom;
    to.crop_top = clip.crop_top;
    to.crop_soft_edge = clip.crop_soft_edge;
    to.crop_pan_x = clip.crop_pan_x;
    to.crop_pan_y = clip.crop_pan_y;
    to.crop_resize = clip.crop_resize ? 1.0 : 0.0;
    to.rotate_x = clip.rotation_x;
    to.rotate_y = clip.rotation_y;
    to.rotate_z = clip.angle;
    to.perspective = clip.perspective;
    to.downscaling_hq = clip.downscale_hq;
    to.blend_mode = clip.blend_mode;
    const alpha_transfer_settings& alpha = clip.state.alpha_transfer;
    to.alpha_brightness = alpha.brightness;
    to.alpha_contrast = alpha.contrast;
    to.alpha_gamma = alpha.gamma;
    to.alpha_invert = alpha.invert;
    to.disable_alpha_transfer = alpha.disable;
    to.alpha_from_intensity = alpha.from_intensity;
    to.show_alpha = alpha.show_alpha;
    if (clip.state.color_correction)
        compose_apply_color_correction(to, *clip.state.color_correction);
    else
        compose_apply_color_correction(to, color::color_correction_data{});
}

// The texture matrix that shows only the decoded part of a picture in the quad of the whole media.
struct compose_texture_mapping {
    bool mapped = false;
    decoded_region region;
    double scale_x = 1.0;
    double scale_y = 1.0;
};

compose_texture_mapping compose_mapping_of(const layer_container& clip, const layer& owner, player* current,
                                           const gl::texture_rectangle& picture)
{
    compose_texture_mapping mapping;
    if (clip.get_clip_type() == clip_type_media && current && current->is_open()) {
        mapping.mapped = true;
        mapping.region = current->get_decoded_region();
        if (current->has_picture() && mapping.region.full_width >= 1 && mapping.region.full_height >= 1) {
            mapping.scale_x = static_cast<double>(current->get_width()) / mapping.region.full_width;
            mapping.scale_y = static_cast<double>(current->get_height()) / mapping.region.full_height;
        }
        return mapping;
    }
    mapping.region = owner.region;
    if (mapping.region.decoded_width <= 0)
        return mapping;
    mapping.mapped = true;
    if (mapping.region.decoded_width > 0 && mapping.region.decoded_height > 0 && mapping.region.full_width > 0 &&
        mapping.region.full_height > 0) {
        mapping.scale_x = static_cast<double>(picture.width()) / mapping.region.full_width;
        mapping.scale_y = static_cast<double>(picture.height()) / mapping.region.full_height;
    }
    return mapping;
}

// shift_x: the extra translation of the wrapped copy (decoded width), 0 for the first draw.
void compose_load_mapping(const compose_texture_mapping& mapping, double shift_x)
{
    const decoded_region& r = mapping.region;
    glActiveTexture(GL_TEXTURE0);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glTranslated((shift_x - r.offset_x) * mapping.scale_x, -r.offset_y * mapping.scale_y, 0.0);
    if (r.full_width > 0 && r.full_height > 0)
        glScaled(static_cast<double>(r.decoded_width) / r.full_width,
                 static_cast<double>(r.decoded_height) / r.full_height, 1.0);
    glMatrixMode(GL_MODELVIEW);
}

void compose_reset_mapping()
{
    glActiveTexture(GL_TEXTURE0);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

} // namespace

void layer_container::draw_picture(layer& owner, player* current, int32_t width, int32_t height, bool wrap,
                                   const gl::texture_rectangle* override_picture, const gl::texture_rectangle* mask,
                                   double m, bool& picture_present, const gl::texture_rectangle& picture, bool blend)
{
    gl::texture_rectangle drawn = picture;
    if (get_clip_type() == clip_type_base) {
        if (!override_picture) {
            picture_present = false;
            return;
        }
        picture_present = override_picture->is_valid();
        drawn = *override_picture;
    } else if (override_picture) {
        drawn = *override_picture;
    }
    if (!picture_present)
        return;

    const double g = opacity * state.fade_level * owner.alpha;
    const gl::cg::blend_mode_state& mode = gl::cg::blend_mode_state_of(blend_mode);
    float colour[4] = {static_cast<float>(m), static_cast<float>(m), static_cast<float>(m), static_cast<float>(g)};
    if (blend) {
        glBlendEquationSeparate(mode.rgb_equation, mode.alpha_equation);
        if (mode.sets_function)
            glBlendFunc(mode.source_factor, mode.destination_factor);
        gl::cg::blend_colour(mode, m, g, colour);
    }
    glColor4fv(colour);

    media::fx::transform_fx* fx = compose_shared_transform_fx();
    if (fx) {
        compose_apply_clip(*fx, *this);
        fx->set_input(2, mask ? *mask : gl::texture_rectangle());
        if (mode.background_copy) {
            GLint x = 0;
            GLint y = 0;
            GLint w = width;
            GLint h = height;
            if (width <= 1 && height <= 1) {
                GLint viewport[4] = {0, 0, 0, 0};
                glGetIntegerv(GL_VIEWPORT, viewport);
                x = viewport[0];
                y = viewport[1];
                w = viewport[2];
                h = viewport[3];
            }
            gl::texture_rectangle& background = owner.textures[layer::texture_background];
            if (w > 0 && h > 0)
                background.read_gl_buffer(x, y, w, h, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE);
            fx->set_input(1, background);
        } else {
            fx->set_input(1, gl::texture_rectangle());
        }

        if (drawn.is_valid()) {
            fx->set_input(0, drawn);
            const compose_texture_mapping mapping = compose_mapping_of(*this, owner, current, drawn);
            if (mapping.mapped || get_clip_type() != clip_type_cue) {
                const auto draw_at = [&](double x) {
                    fx->render_transformed(width, height, static_cast<float>(x), static_cast<float>(position_y), 0.0f,
                                           static_cast<float>(center_x), static_cast<float>(center_y),
                                           static_cast<float>(size_x), static_cast<float>(size_y));
                };
                if (mapping.mapped)
                    compose_load_mapping(mapping, 0.0);
                draw_at(position_x);
                if (wrap) {
                    if (mapping.mapped)
                        compose_load_mapping(mapping, mapping.region.decoded_width);
                    draw_at(position_x + 1.0);
                }
                compose_reset_mapping();
            }
            // The effect keeps no picture of this layer beyond the draw.
            fx->set_input(0, gl::texture_rectangle());
        }
        if (mode.background_copy)
            fx->set_input(1, gl::texture_rectangle());
        fx->set_input(2, gl::texture_rectangle());
    }

    if (blend) {
        glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
}

void layer::compose(int32_t width, int32_t height, bool wrap, const gl::texture_rectangle* override_picture,
                    const gl::texture_rectangle* mask, double m)
{
    if (premixed) {
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        textures[texture_picture].draw(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), false, false,
                                       false);
        return;
    }
    const std::shared_ptr<layer_container> clip = current_container();
    if (!clip)
        return;
    clip->draw_picture(*this, current_player(), width, height, wrap, override_picture, mask, m, picture_present,
                       textures[texture_picture], true);
}

} // namespace vesk::show
