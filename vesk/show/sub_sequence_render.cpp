// The drawing of one screen: every active layer makes its picture (layer pass), then the layers are placed and
// blended onto the screen's texture in list order (compose pass), and with the ppr flag the composed screen
// passes once more through the base clip's placement (post pass).

#include "vesk/show/sub_sequence.h"

#include "vesk/core/assert.h"
#include "vesk/core/config_singleton.h"
#include "vesk/show/composer.h"
#include "vesk/show/show_data.h"

#include <GL/glew.h>

#include <cmath>

namespace vesk::show {

namespace {

// The configuration's menu setting "Canvas splitting (WIP)": each screen uses its own canvas quad.
constexpr int canvas_splitting_setting = 40;

const math::quad& canvas_quad_of(const sub_sequence& target)
{
    static const math::quad unit;
    if (config_singleton::get_menu_setting(canvas_splitting_setting))
        return target.quad;
    return target.data != nullptr ? target.data->quad : unit;
}

// The texture that stands for a layer's picture: a base layer shows what lies beneath the screen.
const gl::texture_rectangle* picture_of(layer* source, const gl::texture_rectangle* linked, bool base)
{
    if (source == nullptr)
        return nullptr;
    if (base)
        return linked;
    return &source->layer_texture();
}

// A layer takes the placement of its source layer's clip ("snap to source").
void snap_to(layer_container& clip, layer& owner, layer& source)
{
    const auto from = source.current_container();
    if (!from)
        return;
    clip.position_x = from->position_x;
    clip.position_y = from->position_y;
    clip.size_x = from->size_x;
    clip.size_y = from->size_y;
    clip.rotation_x = from->rotation_x;
    clip.rotation_y = from->rotation_y;
    clip.angle = from->angle;
    clip.translate_z = from->translate_z;
    clip.center_x = from->center_x;
    clip.center_y = from->center_y;
    owner.region = source.region;
}

bool composes(const layer& item)
{
    const auto clip = item.current_container();
    return clip && clip->get_clip_type() != clip_type_empty && item.active && item.visible;
}

} // namespace

std::pair<int32_t, int32_t> sub_sequence::render_size(int32_t width, int32_t height, bool low_res,
                                                      const math::quad& canvas)
{
    if (low_res) {
        if (double(width) * double(height) > low_res_pixel_cap && height > 0) {
            const double aspect = double(width) / double(height);
            const auto capped_height = int64_t(std::sqrt(low_res_pixel_cap / aspect));
            const auto capped_width = int64_t(double(capped_height) * aspect) / 8 * 8;
            width = int32_t(capped_width);
            height = int32_t(int64_t(double(capped_width) / aspect) / 2 * 2);
        }
        return {width, height};
    }
    if (canvas.vertices().size() >= 4) {
        const double left = canvas.vertex(0)[0];
        const double right = canvas.vertex(2)[0];
        if (right > left && right - left < 1.0)
            width = int32_t(width * (right - left));
        const double bottom = canvas.vertex(0)[1];
        const double top = canvas.vertex(2)[1];
        if (top > bottom && top - bottom < 1.0)
            height = int32_t(height * (top - bottom));
    }
    return {width, height};
}

void sub_sequence::set_canvas_quad(const math::quad& canvas, bool flag)
{
    if (&canvas != &quad)
        quad = canvas;
    quad_flag = flag;
}

layer* sub_sequence::find_layer_or_master(int32_t layer_id, sub_sequence* master) const
{
    if (layer* found = find_layer(layer_id))
        return found;
    return master != nullptr ? master->find_layer(layer_id) : nullptr;
}

void sub_sequence::render(const timing::time& time, bool low_res, int32_t width, int32_t height, double speed,
                          gl::texture_rectangle* linked, sub_sequence* master, bool black, int32_t format)
{
    // The layers play at the time their playback step gave them (the own clock's time for an own-clock
    // screen's copy); the time here is what the clip-time inputs of effects would read.
    (void)time;
    gl::texture_rectangle& target = current_entry >= 0 ? entry_textures[current_entry] : main_texture;
    if (!frame_buffer)
        frame_buffer = std::make_unique<gl::framebuffer>(0, true);

    layer* base = layers.empty() ? nullptr : layers.front();
    const bool empty = base == nullptr || !enabled || (layers.size() == 1 && linked == nullptr) || !base->visible ||
                       (!low_res && base->alpha <= 0.0) || black;
    if (empty) {
        if (target.is_valid() && target.width() == 1 && target.height() == 1)
            return;
        frame_buffer->bind();
        target.ensure_size(1, 1, format);
        frame_buffer->attach(target, 0);
        frame_buffer->push_viewport(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        frame_buffer->pop_viewport();
        frame_buffer->unbind();
        return;
    }

    const math::quad& canvas = canvas_quad_of(*this);
    std::tie(width, height) = render_size(width, height, low_res, canvas);
    width = std::max(width, 1);
    height = std::max(height, 1);

    frame_buffer->bind();
    target.ensure_size(width, height, format);
    const bool ppr = get_ppr();
    gl::texture_rectangle& draw_target = ppr ? second_texture : target;
    if (ppr)
        second_texture.ensure_size(width, height, format);
    frame_buffer->attach(draw_target, 0);
    frame_buffer->push_viewport(0, 0, width, height);

    // Layer pass: each layer makes its picture in its own target.
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TRANSFORM_BIT);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT);
    for (layer* item : layers) {
        if (!item->active || !item->visible)
            continue;
        item->region = decoded_region{};
        const auto clip = item->current_container();
        if (!clip) {
            item->stop_playback();
            continue;
        }
        const int32_t type = clip->get_clip_type();
        if (type == clip_type_empty)
            continue;
        layer* source_1 = find_layer_or_master(clip->state.fx_src_1, master);
        layer* source_2 = find_layer_or_master(clip->state.fx_src_2, master);
        // A base layer as source stands for what lies beneath the screen (decided by the first source).
        const bool base_source = source_1 != nullptr && source_1->is_base_layer();
        const gl::texture_rectangle* picture_1 = picture_of(source_1, linked, base_source);
        const gl::texture_rectangle* picture_2 = picture_of(source_2, linked, base_source);
        if (type == clip_type_fx_stack && clip->snap_to_source && source_1 != nullptr)
            snap_to(*clip, *item, *source_1);
        if (type == clip_type_composer) {
            clip->composer.layer_references = layers;
            if (master != nullptr)
                clip->composer.layer_references.insert(clip->composer.layer_references.end(), master->layers.begin(),
                                                       master->layers.end());
        }
        item->render(width, height, speed, picture_1, picture_2, screen_id, canvas);
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();

    // The layers' own targets are unbound again (ours is bound back); their viewports may differ.
    glViewport(0, 0, width, height);

    // Compose pass.
    // (A canvas quad with fewer than three corners is reported by the quad itself; rendering goes on.)
    draw_target.bind();
    draw_target.set_parameter(GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    draw_target.set_parameter(GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    draw_target.unbind();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(width * canvas.vertex(0)[0], width * canvas.vertex(2)[0], height * canvas.vertex(0)[1],
            height * canvas.vertex(2)[1], -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    if (linked != nullptr && linked->is_valid()) {
        glColor4f(1, 1, 1, 1);
        linked->draw(0, 0, float(linked->width()), float(linked->height()));
    }
    const double master_factor = base != nullptr ? base->alpha : 1.0;
    const bool wrap = canvas.vertex(2)[0] > 1.001;
    for (layer* item : layers) {
        if (!composes(*item))
            continue;
        const auto clip = item->current_container();
        const gl::texture_rectangle* mask = nullptr;
        if (clip->state.alpha_transfer.source_layer >= 0) {
            if (layer* source = find_layer_or_master(clip->state.alpha_transfer.source_layer, master))
                mask = &source->layer_texture();
        }
        item->compose(width, height, wrap, nullptr, mask, master_factor);
    }
    glPopAttrib();

    // Post pass: the composed screen through the base clip's placement, crop and colour values.
    if (ppr) {
        frame_buffer->attach(target, 0);
        glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
        glEnable(GL_BLEND);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, width, 0, height, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClear(GL_COLOR_BUFFER_BIT);
        if (base != nullptr && composes(*base))
            base->compose(width, height, false, &second_texture, nullptr, 1.0);
        glPopAttrib();
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    frame_buffer->pop_viewport();
    frame_buffer->unbind();
}

} // namespace vesk::show
