// render_led_processor: the quads of an LED processor's current key through "led_processor_render_fp".

#include "vesk/sg/led_processor_render.h"

#include "vesk/gl/engine.h"
#include "vesk/gl/state_keeper.h"
#include "vesk/sg/animation_key.h"
#include "vesk/sg/led_processor.h"
#include "vesk/sg/sg_renderer.h"

#include <GL/glew.h>

#include <array>

namespace vesk::sg {

namespace {

// Corner i of a rectangle (x, y, w, h): 0 = (x, y), 1 = (x + w, y), 2 = (x + w, y + h), 3 = (x, y + h).
std::array<double, 2> corner(const std::array<double, 4>& r, int i)
{
    const bool right = i == 1 || i == 2;
    const bool lower = i == 2 || i == 3;
    return {r[0] + (right ? r[2] : 0.0), r[1] + (lower ? r[3] : 0.0)};
}

} // namespace

void render_led_processor(sg_renderer& renderer, const led_processor& processor,
                          const std::map<int32_t, led_source>& sources, const led_render_options& options)
{
    const auto* key = dynamic_cast<const led_processor_animation_key*>(processor.get_keys().get_current_key());
    if (key == nullptr || key->quads.empty())
        return;

    gl::state_keeper keep_depth(gl::graphic_state::depth_test);
    gl::state_keeper keep_blend(gl::graphic_state::blend);
    gl::state_keeper keep_color(gl::graphic_state::current_color);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl::engine::instance()->push_ortho(0, 1, 1, 0, -1, 1); // the output, y downwards

    if (options.outline_quads) {
        glColor4d(options.intensity, options.intensity, options.intensity, 1.0);
        for (const led_quad& quad : key->quads) {
            const auto dst = quad.destination(processor.w_off, processor.h_off);
            glBegin(GL_LINE_LOOP);
            for (int i = 0; i < 4; ++i) {
                const auto p = corner(dst, i);
                glVertex2d(p[0], p[1]);
            }
            glEnd();
        }
    } else {
        auto& program = renderer.programs().led_processor_render_fp;
        program.bind();
        program.set_parameter1f(led_processor_render_fp_id::brightness, float(processor.brightness));
        program.set_parameter1f(led_processor_render_fp_id::contrast, float(processor.contrast));
        for (const led_quad& quad : key->quads) {
            const auto found = sources.find(quad.prim);
            if (found == sources.end() || found->second.texture == 0 || found->second.width <= 0 ||
                found->second.height <= 0)
                continue;
            const led_source& source = found->second;
            program.set_texture_parameter(led_processor_render_fp_id::texture, source.texture);
            program.set_parameter2f(led_processor_render_fp_id::tex_size, float(source.width), float(source.height));
            const std::array<double, 4> src{quad.src_pos[0], quad.src_pos[1], quad.src_size[0], quad.src_size[1]};
            const auto dst = quad.destination(processor.w_off, processor.h_off);
            // The quad takes its primitive's present opacity (the key's own copy is left alone: outputs draw
            // while the main thread edits).
            glColor4d(options.intensity, options.intensity, options.intensity, source.opacity);
            glBegin(GL_QUADS);
            for (int i = 0; i < 4; ++i) {
                const auto s = corner(src, quad.source_corner(i));
                // Texel rows count from the picture's bottom.
                glTexCoord2d(s[0] * source.width, (1.0 - s[1]) * source.height);
                const auto d = corner(dst, i);
                glVertex2d(d[0], d[1]);
            }
            glEnd();
        }
        program.disable();
    }

    gl::engine::instance()->pop_ortho();
}

} // namespace vesk::sg
