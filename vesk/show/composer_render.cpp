// A Composer clip's picture: its sources' current clips composed in order, each as the layer would compose
// it on its screen, onto the target the layer render has bound.

#include "vesk/show/composer.h"
#include "vesk/show/layer.h"

#include <GL/glew.h>

namespace vesk::show {
namespace {

layer* composer_find_in(const std::vector<layer*>& layers, int32_t id)
{
    for (layer* candidate : layers)
        if (candidate && candidate->id == id)
            return candidate;
    return nullptr;
}

} // namespace

void composer::render(int32_t width, int32_t height) const
{
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glEnable(GL_BLEND);
    for (const layer_parameters& source : sources) {
        layer* source_layer = composer_find_in(layer_references, source.id);
        if (!source_layer)
            continue;
        const std::shared_ptr<layer_container> clip = source_layer->current_container();
        if (!clip || clip->get_clip_type() == clip_type_empty)
            continue;

        // The source's mode and opacity stand in for the clip's during this draw only.
        const int32_t own_mode = clip->blend_mode;
        const double own_opacity = clip->opacity;
        if (!use_source_alpha) {
            clip->blend_mode = source.blend_mode;
            clip->opacity = source.alpha;
        }
        const layer* mask_layer = composer_find_in(layer_references, clip->state.alpha_transfer.source_layer);
        const gl::texture_rectangle* mask = mask_layer ? &mask_layer->layer_texture() : nullptr;

        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0.0, width, 0.0, height, -1.0, 1.0);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        source_layer->compose(width, height, false, nullptr, mask, 1.0);
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();

        clip->blend_mode = own_mode;
        clip->opacity = own_opacity;
    }
    glDisable(GL_BLEND);
}

} // namespace vesk::show
