// sg_ui::render_output and the identification and test patterns of an output.

#include "vesk/blending/blending_interface.h"
#include "vesk/core/assert.h"
#include "vesk/gl/engine.h"
#include "vesk/gl/state_keeper.h"
#include "vesk/media/fx/light_fx_factory.h"
#include "vesk/sg/animation_key.h"
#include "vesk/sg/gl_support.h"
#include "vesk/sg/led_processor.h"
#include "vesk/sg/led_processor_render.h"
#include "vesk/sg/object.h"
#include "vesk/sg/output_render_state.h"
#include "vesk/sg/primitive.h"
#include "vesk/sg/projector.h"
#include "vesk/sg/scene_graph.h"
#include "vesk/sg/sg_ui.h"
#include "vesk/timing/clock/clocks.h"

#include <GL/glew.h>

#include <cmath>
#include <map>
#include <numbers>
#include <thread>

namespace vesk::sg {

namespace {

constexpr int border_width = 10;
constexpr int label_font_size = 24;
constexpr int label_margin = 20;

// HSV with saturation and value 1, hue 0..1 over the whole circle.
rgb_color hue_color(double hue)
{
    const double h = (hue - std::floor(hue)) * 6.0;
    const int sector = int(h) % 6;
    const double f = h - std::floor(h);
    switch (sector) {
    case 0: return {1.0, f, 0.0};
    case 1: return {1.0 - f, 1.0, 0.0};
    case 2: return {0.0, 1.0, f};
    case 3: return {0.0, 1.0 - f, 1.0};
    case 4: return {f, 0.0, 1.0};
    default: return {1.0, 0.0, 1.0 - f};
    }
}

void fill_rect(double x, double y, double w, double h)
{
    glBegin(GL_QUADS);
    glVertex2d(x, y);
    glVertex2d(x + w, y);
    glVertex2d(x + w, y + h);
    glVertex2d(x, y + h);
    glEnd();
}

void set_parameter_if_present(media::fx::light_fx& fx, int32_t id, double value)
{
    for (const auto& parameter : fx.get_parameters())
        if (parameter.id == id) {
            fx.set_parameter(id, value, false);
            return;
        }
}

// FNV-1a over the bytes of the values a kept mask of weights is computed from.
class signature {
public:
    template <class T>
    void add(const T& value)
    {
        const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
        for (size_t i = 0; i < sizeof(T); ++i) {
            hash_ ^= bytes[i];
            hash_ *= 1099511628211ull;
        }
    }
    void add_doubles(const double* values, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            add(values[i]);
    }
    uint64_t value() const { return hash_; }

private:
    uint64_t hash_ = 14695981039346656037ull;
};

// An LED processor's output: in calibration with "Enable" only the solo display, or without one a processor
// whose calibration view is on; the sources are the pictures of the primitives its quads name.
void render_led_processor_output(scene_graph& scene, const led_processor& processor, const output_settings& s)
{
    const bool restrict = s.task_mode == 1 && s.display_options.enable;
    if (restrict && s.solo_display_id != processor.id && !(s.solo_display_id == -1 && processor.calib_view))
        return;
    const auto* key = dynamic_cast<const led_processor_animation_key*>(processor.get_keys().get_current_key());
    if (key == nullptr)
        return;
    led_render_options options;
    options.intensity = s.intensity;
    options.outline_quads = restrict && s.display_options.display_grid && !s.display_options.second_flag;
    std::map<int32_t, led_source> sources;
    for (const led_quad& quad : key->quads) {
        const primitive* source = quad.prim >= 0 ? scene.get_primitive(quad.prim) : nullptr;
        if (source == nullptr)
            continue;
        led_source& entry = sources[quad.prim];
        entry.opacity = source->get_opacity();
        const auto* obj = dynamic_cast<const object*>(source);
        const uint32_t name = obj != nullptr ? obj->get_texture() : 0;
        if (options.outline_quads || name == 0 || !glIsTexture(name))
            continue;
        const rectangle_texture_level level = rectangle_texture_size(name);
        entry.texture = name;
        entry.width = level.width;
        entry.height = level.height;
    }
    render_led_processor(scene.get_renderer(), processor, sources, options);
}

} // namespace

const gl::texture_rectangle* sg_ui::kept_weights_for(primitive* display, const output_settings& s)
{
    auto* pj = dynamic_cast<projector*>(display);
    projector_animation_key* key = pj != nullptr ? get_current_projector_key(*pj) : nullptr;
    if (key == nullptr || scene_ == nullptr || !s.keep_weights || !s.enable_blending ||
        s.blending_type != blending::blending_real_time || s.width <= 0 || s.height <= 0)
        return nullptr;
    // What the weights are computed from: the size, the display's views, every primitive's placement and
    // blending values, the views of the blending cache.
    signature sig;
    sig.add(s.width);
    sig.add(s.height);
    sig.add(display->id);
    const auto parent = display->get_parent_world_matrix();
    sig.add_doubles(parent.data(), 12);
    for (const view_control& v : key->view_controls) {
        view_control copy = v;
        const view_control::matrices m = copy.compute_matrices(parent, v.view_aspect_ratio, matrix4x4::identity());
        sig.add_doubles(m.projection.data(), 16);
        sig.add_doubles(m.model_view.data(), 16);
    }
    for (const int32_t id : key->get_fixture_preset_items(true))
        sig.add(id);
    sig.add(key->cur_fd);
    for (const int32_t id : s.blocker_ids)
        sig.add(id);
    for (const primitive* p : scene_->get_primitive_list()) {
        sig.add(p->id);
        sig.add(p->get_opacity() > 0.0);
        const auto world = p->get_world_matrix(true);
        sig.add_doubles(world.data(), 12);
        if (const auto* o = dynamic_cast<const object*>(p)) {
            sig.add(o->blend_mode);
            sig.add(o->display_mode);
            sig.add(o->ignore_blending);
            sig.add(o->normal_based_blending);
            sig.add(o->normal_invert);
            sig.add(o->blending_threshold);
            sig.add(o->convergence);
        }
    }
    for (const auto& [channel, objects] : scene_->get_animation_key_interface().get_blending_interface().gpu_cache) {
        sig.add(channel);
        for (const auto& [id, entry] : objects) {
            sig.add(id);
            for (const blending::blending_quad& q : entry.blending_quads) {
                sig.add(q.display_id);
                sig.add(q.weight);
                sig.add(q.depth_check);
                sig.add(q.lens_distortion);
                sig.add_doubles(q.view_projection, 16);
                sig.add_doubles(q.position, 3);
            }
        }
    }
    sg_ui_lazy_state::kept_weights* kept = nullptr;
    {
        std::lock_guard lock(lazy_mutex_);
        // Weights of displays that left the scene go with them (a mask is an output's size in floats).
        std::erase_if(lazy_->weights,
                      [this](const auto& entry) { return scene_->get_primitive(entry.first.second) == nullptr; });
        kept = &lazy_->weights[{std::this_thread::get_id(), display->id}];
    }
    if (!kept->mask.is_valid() || kept->signature != sig.value() || kept->mask.width() != s.width ||
        kept->mask.height() != s.height) {
        render_weights(display, s.width, s.height, s, kept->mask, false, false);
        kept->signature = sig.value();
    }
    return &kept->mask;
}

void sg_ui::render_output(const output_settings& settings)
{
    primitive* display = nullptr;
    if (scene_ != nullptr && settings.display_id >= 0)
        display = scene_->get_root().find_by_id(settings.display_id);
    if (settings.display_options.display_ident) {
        render_test_pattern(display, settings);
        return;
    }
    if (display == nullptr)
        return;
    if (display->type() == led_processor_type) {
        render_led_processor_output(*scene_, *static_cast<led_processor*>(display), settings);
        return;
    }
    if (display->type() != projector_type) {
        render_display_view(display, settings);
        return;
    }
    render_static_blend_texture(display, settings.width, settings.height, settings);
    output_settings with_weights = settings;
    with_weights.kept_weights = kept_weights_for(display, settings);
    render_display_view(display, with_weights);
}

void sg_ui::render_test_pattern(primitive* display, const output_settings& settings)
{
    if (display == nullptr)
        return;
    const int width = settings.width;
    const int height = settings.height;
    const double intensity = settings.intensity;
    gl::state_keeper keep_depth(gl::graphic_state::depth_test);
    gl::state_keeper keep_blend(gl::graphic_state::blend);
    gl::state_keeper keep_color(gl::graphic_state::current_color);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl::engine::instance()->push_ortho(0, float(width), float(height), 0, -1, 1);

    const ident_settings& ident = settings.ident;
    const auto run_effect = [&](size_t slot, const char* name, const char* expression, auto&& configure) {
        std::lock_guard lock(lazy_mutex_);
        auto& fx = lazy_->pattern_effects[slot];
        if (!fx)
            fx = media::fx::light_fx_factory::instance().create_fx(name);
        if (!fx) {
            // Reported once per kind: the factory logs the name, the check says which pattern is missing.
            if (lazy_->reported_missing.insert(name).second)
                assert_check(false, expression, __FILE__, __LINE__, nullptr);
            return;
        }
        configure(*fx);
        fx->apply_parameters();
        glMatrixMode(GL_MODELVIEW);
        fx->process(width, height);
    };
    switch (ident.output_type) {
    case ident_solid_color:
        run_effect(1, "solid color", "cs != 0", [&](media::fx::light_fx& fx) {
            set_parameter_if_present(fx, 2, ident.solid_color[0]);
            set_parameter_if_present(fx, 3, ident.solid_color[1]);
            set_parameter_if_present(fx, 4, ident.solid_color[2]);
            set_parameter_if_present(fx, 5, intensity);
        });
        break;
    case ident_test_pattern:
        run_effect(2, "test pattern", "tp != 0", [&](media::fx::light_fx& fx) {
            // The effect keeps its type for values outside 0..2.
            if (ident.test_pattern >= 0 && ident.test_pattern <= 2)
                set_parameter_if_present(fx, 1, ident.test_pattern);
        });
        break;
    case ident_gradient: {
        const bool circular = ident.gradient_type == 1;
        run_effect(circular ? 4 : 3, circular ? "circular_gradient" : "linear_gradient", "gfx != 0",
                   [&](media::fx::light_fx& fx) {
                       const double values[] = {ident.source_x,
                                                ident.source_y,
                                                ident.destination_x,
                                                ident.destination_y,
                                                ident.source_color[0],
                                                ident.source_color[1],
                                                ident.source_color[2],
                                                1.0,
                                                ident.destination_color[0],
                                                ident.destination_color[1],
                                                ident.destination_color[2],
                                                1.0,
                                                ident.fuzzyness,
                                                ident.show_positions ? 1.0 : 0.0};
                       for (int id = 1; id <= 14; ++id)
                           set_parameter_if_present(fx, id, values[id - 1]);
                   });
        break;
    }
    default: {
        const rgb_color c = hue_color(identification_hue(display));
        glColor4d(c[0] * intensity, c[1] * intensity, c[2] * intensity, 1.0);
        fill_rect(0, 0, width, height);
        glColor4d((1.0 - c[0]) * intensity, (1.0 - c[1]) * intensity, (1.0 - c[2]) * intensity, 1.0);
        fill_rect(0, 0, border_width, height);
        fill_rect(width - border_width, 0, border_width, height);
        fill_rect(0, 0, width, border_width);
        fill_rect(0, height - border_width, width, border_width);
        break;
    }
    }

    if (ident.display_text) {
        // The output's label and its display's name, white on the pattern, top left (y grows downwards).
        sg_ui_lazy_state::thread_targets* own = nullptr;
        {
            std::lock_guard lock(lazy_mutex_);
            own = &lazy_->targets[std::this_thread::get_id()];
        }
        if (!own->label_font)
            own->label_font = std::make_unique<gl::font>("flavin_bold.otf", label_font_size, 700, true);
        gl::state_keeper keep_rectangle(gl::graphic_state::texture_rectangle);
        glEnable(GL_TEXTURE_RECTANGLE);
        glColor4d(1.0, 1.0, 1.0, 1.0);
        own->label_font->draw_text(float(label_margin), float(label_margin + label_font_size), settings.label);
        own->label_font->draw_text(float(label_margin), float(label_margin + 2 * label_font_size), display->get_name());
    }

    // The pulsing marks: the skin's mark picture at a fifth and four fifths of the width and height, fading in
    // and out together on every output (the phase is the clock's).
    const int64_t now_ms = settings.clock_ms >= 0 ? settings.clock_ms : int64_t(timing::get_milliseconds64());
    {
        sg_ui_lazy_state::thread_targets* own = nullptr;
        {
            std::lock_guard lock(lazy_mutex_);
            own = &lazy_->targets[std::this_thread::get_id()];
        }
        own->marks.draw(width, height, (std::cos(double(now_ms) / 1000.0) + 1.0) / 2.0);
    }

    if (ident.display_center) {
        const double alpha = center_mark_alpha(now_ms);
        const double cx = width * 0.5;
        const double cy = height * 0.5;
        glColor4d(0.0, 0.0, 0.0, alpha);
        glBegin(GL_TRIANGLE_FAN);
        glVertex2d(cx, cy);
        for (int i = 0; i <= 20; ++i) {
            const double a = 2.0 * std::numbers::pi * i / 20.0;
            glVertex2d(cx + 10.0 * std::cos(a), cy + 10.0 * std::sin(a));
        }
        glEnd();
        glColor4d(1.0, 1.0, 1.0, alpha);
        glBegin(GL_POINTS);
        glVertex2d(cx, cy);
        glEnd();
    }

    gl::engine::instance()->pop_ortho();
}

} // namespace vesk::sg
