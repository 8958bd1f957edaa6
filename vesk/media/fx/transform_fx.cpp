#include "vesk/media/fx/transform_fx.h"

#include "vesk/gl/shaders/layer_programs.h"
#include "vesk/media/fx/light_fx_factory.h"
#include "vesk/media/fx/transform_programs.h"

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace vesk::media::fx {
namespace {

// The effect's parameters in panel order. Exactly one of number and flag is set.
struct parameter_row {
    int32_t id;
    const char* name;
    int32_t type;
    double min;
    double max;
    double transform_settings::*number;
    bool transform_settings::*flag;
};

using s = transform_settings;
const std::array<parameter_row, 36> parameter_rows = {{
    {3, "brightness", 2, -1, 1, &s::brightness, nullptr},
    {4, "contrast", 2, -1, 1, &s::contrast, nullptr},
    {5, "gamma_r", 2, 0, 2, &s::gamma_r, nullptr},
    {24, "gamma_g", 2, 0, 2, &s::gamma_g, nullptr},
    {25, "gamma_b", 2, 0, 2, &s::gamma_b, nullptr},
    {6, "hue", 2, 0, 360, &s::hue, nullptr},
    {7, "saturation", 2, 0, 2, &s::saturation, nullptr},
    {23, "lightness", 2, -1, 1, &s::lightness, nullptr},
    {8, "color_r", 2, 0, 2, &s::color_r, nullptr},
    {9, "color_g", 2, 0, 2, &s::color_g, nullptr},
    {10, "color_b", 2, 0, 2, &s::color_b, nullptr},
    {26, "shadows_hue", 2, 0, 360, &s::shadows_hue, nullptr},
    {27, "shadows_gain", 2, -1, 1, &s::shadows_gain, nullptr},
    {28, "midtones_hue", 2, 0, 360, &s::midtones_hue, nullptr},
    {29, "midtones_gain", 2, -1, 1, &s::midtones_gain, nullptr},
    {30, "highlights_hue", 2, 0, 360, &s::highlights_hue, nullptr},
    {31, "highlights_gain", 2, -1, 1, &s::highlights_gain, nullptr},
    {32, "output_black_level", 2, 0, 1, &s::output_black_level, nullptr},
    {33, "output_white_level", 2, 0, 1, &s::output_white_level, nullptr},
    {34, "input_black_level", 2, 0, 1, &s::input_black_level, nullptr},
    {35, "input_white_level", 2, 0, 1, &s::input_white_level, nullptr},
    {36, "invert r", 0, 0, 1, nullptr, &s::invert_r},
    {37, "invert g", 0, 0, 1, nullptr, &s::invert_g},
    {38, "invert b", 0, 0, 1, nullptr, &s::invert_b},
    {11, "crop_left", 2, 0, 1, &s::crop_left, nullptr},
    {12, "crop_right", 2, 0, 1, &s::crop_right, nullptr},
    {13, "crop_top", 2, 0, 1, &s::crop_top, nullptr},
    {14, "crop_bottom", 2, 0, 1, &s::crop_bottom, nullptr},
    {19, "crop_pan_x", 2, 0, 1, &s::crop_pan_x, nullptr},
    {20, "crop_pan_y", 2, 0, 1, &s::crop_pan_y, nullptr},
    {21, "crop_soft_edge", 2, 0, 1, &s::crop_soft_edge, nullptr},
    {22, "crop_resize", 0, 0, 1, &s::crop_resize, nullptr},
    {15, "rotate_x", 2, -5, 5, &s::rotate_x, nullptr},
    {16, "rotate_y", 2, -5, 5, &s::rotate_y, nullptr},
    {17, "rotate_z", 2, -5, 5, &s::rotate_z, nullptr},
    {18, "perspective", 2, 0, 100, &s::perspective, nullptr},
}};

bool near(double value, double reference)
{
    return std::abs(value - reference) < 0.001;
}

// True when nothing but the crop-resize flag differs from the defaults: the straight program then
// draws the same picture with one fetch per fragment.
bool parameters_untouched(const transform_settings& settings)
{
    static const transform_settings defaults;
    for (const parameter_row& row : parameter_rows) {
        if (row.number == &s::crop_resize)
            continue;
        if (row.number ? !near(settings.*row.number, defaults.*row.number) : settings.*row.flag != defaults.*row.flag)
            return false;
    }
    return true;
}

float downscale_factor(float factor)
{
    return std::clamp(std::abs(factor), 1.0f, 16.0f);
}

} // namespace

transform_fx::transform_fx() : light_fx(registered_fx_name, "transform_fx", 1), curves_texture_(true)
{
    for (const parameter_row& row : parameter_rows) {
        const double value = row.number ? this->*row.number : (this->*row.flag ? 1.0 : 0.0);
        add_parameter(row.id, row.name, row.type, value, row.min, row.max);
    }
}

transform_fx::~transform_fx() = default;

void transform_fx::register_fx()
{
    light_fx_factory::instance().register_fx(
        registered_fx_name, [] { return std::make_unique<transform_fx>(); }, fx_type_color_correction);
    build_transform_programs();
}

void transform_fx::apply_parameters()
{
    for (const parameter_row& row : parameter_rows) {
        const double value = get_parameter(row.id).value;
        if (row.number)
            this->*row.number = value;
        else
            this->*row.flag = value > 0.5;
    }
    publish();
}

void transform_fx::store_parameters()
{
    for (const parameter_row& row : parameter_rows)
        set_parameter(row.id, row.number ? this->*row.number : (this->*row.flag ? 1.0 : 0.0), false);
}

void transform_fx::publish()
{
    std::lock_guard lock(published_mutex_);
    published_ = static_cast<const transform_settings&>(*this);
}

transform_settings transform_fx::published_settings() const
{
    std::lock_guard lock(published_mutex_);
    return published_;
}

void transform_fx::create_resources()
{
    build_transform_programs();
}

void transform_fx::release_resources()
{
    curves_texture_.reset();
}

void transform_fx::render(int32_t width, int32_t height)
{
    // One snapshot per frame: edits published during the frame wait for the next one.
    const transform_settings settings = published_settings();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, width, 0, height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    draw(settings, width, height, 0.5f, 0.5f, 0, 0, 0, 1, 1);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void transform_fx::render_transformed(int32_t output_width, int32_t output_height, float x, float y, float z,
                                      float pivot_offset_x, float pivot_offset_y, float scale_x, float scale_y)
{
    draw(*this, output_width, output_height, x, y, z, pivot_offset_x, pivot_offset_y, scale_x, scale_y);
}

void transform_fx::draw(const transform_settings& settings, int32_t output_width, int32_t output_height, float x,
                        float y, float z, float pivot_offset_x, float pivot_offset_y, float scale_x, float scale_y)
{
    if (inputs.empty() || !inputs[0].is_valid())
        return;
    const double w = std::max(output_width, 1);
    const double h = std::max(output_height, 1);
    gl::texture_rectangle picture = inputs[0];
    const bool has_background = inputs.size() >= 2 && inputs[1].is_valid();
    const bool has_alpha_source = inputs.size() >= 3 && inputs[2].is_valid();
    gl::texture_rectangle alpha_source = has_alpha_source ? inputs[2] : picture;
    const bool clamp_colours = picture.is_fixed_point_format();

    build_transform_programs();

    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glClear(GL_DEPTH_BUFFER_BIT);
    const double px = w * (x + pivot_offset_x);
    const double py = h * (y + pivot_offset_y);
    glTranslated(px, py, z);
    glRotated(settings.rotate_x, 1, 0, 0);
    glRotated(settings.rotate_y, 0, 1, 0);
    glRotated(settings.rotate_z, 0, 0, 1);
    glTranslated(-px, -py, -z);
    glScaled(w, h, 1);

    float fx = -1;
    float fy = -1;
    if (settings.downscaling_hq) {
        fx = static_cast<float>(picture.width() / (w * scale_x));
        fy = static_cast<float>(picture.height() / (h * scale_y));
        if (settings.crop_resize > 0.5) {
            const double crop_width = settings.crop_right - settings.crop_left;
            const double crop_height = settings.crop_top - settings.crop_bottom;
            if (crop_width > 0 && crop_width < 1)
                fx *= static_cast<float>(crop_width);
            if (crop_height > 0 && crop_height < 1)
                fy *= static_cast<float>(crop_height);
        }
        fx = downscale_factor(fx);
        fy = downscale_factor(fy);
    }

    // A mask changes the alpha even with every parameter at its default: only transform_fp reads it.
    const bool straight = parameters_untouched(settings) && !has_alpha_source && settings.blend_mode < 10 && fx <= 1 &&
                          fy <= 1 && !settings.curves_enabled && near(settings.alpha_brightness, 0) &&
                          near(settings.alpha_contrast, 1) && near(settings.alpha_gamma, 1) && !settings.alpha_invert &&
                          !settings.disable_alpha_transfer && !settings.alpha_from_intensity && !settings.show_alpha;
    const transform_program which =
        straight ? transform_program::straight : transform_program_for_blend_mode(settings.blend_mode);
    last_program_ = static_cast<int32_t>(which);
    gl::cg::fragment_program& program = get_transform_program(which);

    const auto f = [](double value) { return static_cast<float>(value); };
    const auto flag = [](bool value) { return value ? 1.0f : 0.0f; };
    program.set_texture_parameter(gl::cg::transform_texture, picture.get_id());
    program.set_texture_parameter(gl::cg::transform_alpha_texture, alpha_source.get_id());
    program.set_parameter4f(gl::cg::transform_texture_size, f(picture.width()), f(picture.height()), fx, fy);
    program.set_parameter2f(gl::cg::transform_alpha_texture_size, f(alpha_source.width()), f(alpha_source.height()));
    program.set_parameter4f(gl::cg::transform_crop_params, f(settings.crop_left), f(settings.crop_right),
                            f(settings.crop_top), f(settings.crop_bottom));
    program.set_parameter4f(gl::cg::transform_crop_params_2, f(settings.crop_pan_x), f(settings.crop_pan_y),
                            f(settings.crop_resize), f(settings.crop_soft_edge));
    if (has_background) {
        program.set_texture_parameter(gl::cg::transform_texture_back, inputs[1].get_id());
        program.set_parameter3f(gl::cg::transform_texture_back_params, f(inputs[1].width()), f(inputs[1].height()),
                                f(settings.blend_mode));
    } else {
        program.set_texture_parameter(gl::cg::transform_texture_back, picture.get_id());
        program.set_parameter3f(gl::cg::transform_texture_back_params, 0, 0, f(settings.blend_mode));
    }
    program.set_parameter4f(gl::cg::transform_alpha_bcg_params, f(settings.alpha_brightness),
                            f(settings.alpha_contrast), f(settings.alpha_gamma), flag(settings.alpha_invert));
    program.set_parameter4f(gl::cg::transform_alpha_options, flag(settings.disable_alpha_transfer),
                            flag(settings.alpha_from_intensity), flag(settings.show_alpha), flag(has_alpha_source));
    program.set_parameter2f(gl::cg::transform_bc, f(settings.brightness), f(settings.contrast));
    program.set_parameter3f(gl::cg::transform_hsl, f(settings.hue), f(settings.saturation), f(settings.lightness));
    program.set_parameter3f(gl::cg::transform_gamma, f(settings.gamma_r), f(settings.gamma_g), f(settings.gamma_b));
    program.set_parameter3f(gl::cg::transform_gain, f(settings.color_r), f(settings.color_g), f(settings.color_b));
    program.set_parameter3f(gl::cg::transform_invert, flag(settings.invert_r), flag(settings.invert_g),
                            flag(settings.invert_b));
    program.set_parameter2f(gl::cg::transform_input_levels, f(settings.input_black_level),
                            f(settings.input_white_level));
    program.set_parameter2f(gl::cg::transform_output_levels, f(settings.output_black_level),
                            f(settings.output_white_level));
    program.set_parameter2f(gl::cg::transform_shadows, f(settings.shadows_hue), f(settings.shadows_gain));
    program.set_parameter2f(gl::cg::transform_midtones, f(settings.midtones_hue), f(settings.midtones_gain));
    program.set_parameter2f(gl::cg::transform_highlights, f(settings.highlights_hue), f(settings.highlights_gain));
    if (settings.curves_enabled) {
        std::vector<float> table = settings.curves_picture;
        if (table.size() != 256 * 4) {
            table.assign(256 * 4, 0);
            for (size_t i = 0; i < 256; ++i)
                std::fill_n(table.begin() + static_cast<std::ptrdiff_t>(i * 4), 4, static_cast<float>(i) / 255.0f);
            if (&settings == static_cast<const transform_settings*>(this))
                curves_picture = table;
        }
        curves_texture_.put_data(256, 1, table.data(), GL_RGBA, GL_RGBA32F, GL_FLOAT);
        program.set_texture_parameter(gl::cg::transform_curves_color_map, curves_texture_.get_id());
    }
    program.set_parameter3f(gl::cg::transform_curves_color_map_options, flag(settings.curves_enabled), 4,
                            flag(clamp_colours));

    program.bind();
    picture.draw(x - scale_x / 2, y - scale_y / 2, scale_x, scale_y);
    program.disable();
    glActiveTexture(GL_TEXTURE0);
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

} // namespace vesk::media::fx
