// Object drawing (object_render.h).

#include "vesk/sg/object_render.h"

#include "vesk/sg/mesh.h"
#include "vesk/sg/object.h"

#include <GL/glew.h>

namespace vesk::sg {

void object::render(const render_parameters& parameters)
{
    const auto model = get_model();
    if (!model)
        return;
    const double alpha = get_opacity() * parameters.color[3];
    if (draw_callback) {
        if (parameters.use_callback) {
            glColor4d(1.0, 1.0, 1.0, alpha);
            draw_callback(parameters.id);
        }
        return;
    }
    if (parameters.color[0] >= 0.0)
        glColor4d(parameters.color[0], parameters.color[1], parameters.color[2], alpha);
    quick_render(parameters.use_display_lists);
}

void object::render_overlay(const render_parameters&)
{
    render_bbox(*this, false);
}

void render_bbox(const object&, bool) {}

} // namespace vesk::sg
