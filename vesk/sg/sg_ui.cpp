// sg_ui: the editor snapshot of one output and the small pure pieces of the output drawing.

#include "vesk/sg/sg_ui.h"

#include "vesk/blending/blending_interface.h"
#include "vesk/sg/output_render_state.h"
#include "vesk/sg/primitive.h"
#include "vesk/sg/scene_graph.h"

#include <cmath>
#include <numbers>
#include <thread>

namespace vesk::sg {

sg_ui::sg_ui() : lazy_(std::make_unique<sg_ui_lazy_state>()) {}

sg_ui::~sg_ui() = default;

output_settings sg_ui::output_settings_for(int display_id, double intensity, const rgb_color& output_color,
                                           const std::string& label, int width, int height) const
{
    output_settings s;
    s.display_id = display_id;
    s.intensity = intensity;
    s.output_color = output_color;
    s.label = label;
    s.width = width;
    s.height = height;
    s.task_mode = task_mode;
    s.sg_tm = sg_tm;
    s.rendering_mode = rendering_mode;
    s.gizmo_option = gizmo_option;
    s.use_stock_pattern = use_stock_pattern;
    s.show_grid = show_grid;
    s.show_axis = show_axis;
    s.preview_mode = preview_mode;
    s.solo_display_id = solo_display_id;
    s.view_width = view_width;
    s.view_height = view_height;
    s.twister_sigma = twister_sigma;
    if (const primitive* selected = scene_ != nullptr ? scene_->get_selected_primitive() : nullptr)
        s.selected_id = selected->id;
    s.display_options = display_options;
    s.ident = ident;
    // The output's own calibration colour unless it already is the display being calibrated.
    s.selected_calibration_display_id = selected_calibration_display_id;
    s.calibration_color = calibration_color;
    s.is_calibration_display = display_id == selected_calibration_display_id;
    if (display_id != selected_calibration_display_id) {
        s.selected_calibration_display_id = display_id;
        s.calibration_color = output_color;
    }
    if (scene_ != nullptr) {
        const auto& options = scene_->get_animation_key_interface().get_blending_interface().options;
        s.enable_blending = options.enable_blending;
        s.show_blending_debug = options.show_blending_debug;
        s.blending_type = options.blending_type;
    }
    return s;
}

void sg_ui::render_output(int display_id, double intensity, const rgb_color& output_color, const std::string& label,
                          int width, int height)
{
    render_output(output_settings_for(display_id, intensity, output_color, label, width, height));
}

math::matrix<4, 4, double> sg_ui::get_output_orientation(int flip, int rotation, double zoom)
{
    using m4 = math::matrix<4, 4, double>;
    m4 z = m4::identity();
    if (zoom != 1.0) {
        z(0, 0) = zoom;
        z(1, 1) = zoom;
    }
    m4 r = m4::identity();
    const double angle = rotation == 1 ? 90.0 : rotation == 2 ? 180.0 : rotation == 3 ? 270.0 : 0.0;
    if (angle != 0.0) {
        const double a = angle * std::numbers::pi / 180.0;
        r(0, 0) = std::cos(a);
        r(0, 1) = -std::sin(a);
        r(1, 0) = std::sin(a);
        r(1, 1) = std::cos(a);
    }
    m4 f = m4::identity();
    if (flip == 4)
        f(0, 0) = -1.0;
    else if (flip == 5)
        f(1, 1) = -1.0;
    return f * r * z;
}

double sg_ui::identification_hue(const primitive* display) const
{
    if (scene_ == nullptr)
        return 0.0;
    int count = 0;
    int position = 0;
    for (const primitive* prim : scene_->get_primitive_list()) {
        if (prim == nullptr)
            continue;
        const int type = prim->type();
        if (type != led_processor_type && type != projector_type)
            continue;
        if (prim == display)
            position = count;
        ++count;
    }
    return count > 0 ? double(position) / double(count) : 0.0;
}

uint32_t sg_ui::get_static_blend_framebuffer()
{
    std::lock_guard lock(lazy_mutex_);
    const auto own = lazy_->targets.find(std::this_thread::get_id());
    return own != lazy_->targets.end() ? own->second.static_framebuffer : 0;
}

double sg_ui::center_mark_alpha(int64_t clock_ms)
{
    return (std::cos(double(clock_ms) / 318.3098861837907) + 1.0) / 2.0;
}

} // namespace vesk::sg
