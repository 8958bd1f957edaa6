#include "vesk/show/color_correction_render.h"

#include "vesk/gl/shaders/layer_programs.h"
#include "vesk/monitoring/profile_scope.h"
#include "vesk/show/color_correction_interface.h"

#include <GL/glew.h>

namespace vesk::show {
namespace {

const std::vector<std::string>& cc_pass_parameter_table()
{
    static const std::vector<std::string> names = {
        "texture",
        "bc",
        "hsl",
        "gamma",
        "gain",
        "invert",
        "input_levels",
        "output_levels",
        "shadows",
        "midtones",
        "highlights",
        "curves_color_map",
        "curves_color_map_options",
    };
    return names;
}

std::vector<float> cc_pass_identity_curves_picture()
{
    std::vector<float> picture(color::color_curves::lut_width * 4);
    for (size_t i = 0; i < static_cast<size_t>(color::color_curves::lut_width); ++i)
        for (size_t k = 0; k < 4; ++k)
            picture[i * 4 + k] = static_cast<float>(i) / 255.0f;
    return picture;
}

} // namespace

void set_color_correction_parameters(gl::cg::fragment_program& program,
                                     const std::shared_ptr<color::color_correction_data>& data, int32_t first)
{
    if (!data)
        return;
    const color::color_correction_data& d = *data;
    const auto f = [](double value) { return static_cast<float>(value); };
    const auto flag = [](bool value) { return value ? 1.0f : 0.0f; };
    program.set_parameter2f(first, f(d.brightness), f(d.contrast));
    program.set_parameter3f(first + 1, f(d.hue), f(d.saturation), f(d.lightness));
    program.set_parameter3f(first + 2, f(d.gamma_r), f(d.gamma_g), f(d.gamma_b));
    program.set_parameter3f(first + 3, f(d.gain_r), f(d.gain_g), f(d.gain_b));
    program.set_parameter3f(first + 4, flag(d.invert_r), flag(d.invert_g), flag(d.invert_b));
    program.set_parameter2f(first + 5, f(d.input_black_level), f(d.input_white_level));
    program.set_parameter2f(first + 6, f(d.output_black_level), f(d.output_white_level));
    program.set_parameter2f(first + 7, f(d.shadows_hue), f(d.shadows_gain));
    program.set_parameter2f(first + 8, f(d.midtones_hue), f(d.midtones_gain));
    program.set_parameter2f(first + 9, f(d.highlights_hue), f(d.highlights_gain));
}

color_correction_pass::color_correction_pass()
    : color_correction_pass({gl::cg::color_library_text(), gl::cg::color_correction_fp_text()})
{
}

color_correction_pass::color_correction_pass(std::vector<std::string> texts) : texts_(std::move(texts)) {}

void color_correction_pass::set_texts(std::vector<std::string> texts)
{
    texts_ = std::move(texts);
    load_pending_ = true;
}

void color_correction_pass::load()
{
    // One attempt per text: a text that does not compile is logged by the program once, not every frame,
    // and a program that compiled before keeps drawing.
    load_pending_ = false;
    program_.load_cg(texts_, "color_correction_fp", cc_pass_parameter_table());
}

bool color_correction_pass::render(const std::shared_ptr<color::color_correction_data>& data,
                                   const gl::texture_rectangle& source)
{
    monitoring::profile_scope scope("color_correct::render");
    if (!data)
        return false;
    if (load_pending_)
        load();
    // Without a program an uncorrected picture would pass for the corrected one: nothing is drawn (the
    // failure was logged when the text was compiled).
    if (!source.is_valid() || !program_.is_loaded())
        return true;

    program_.set_texture_parameter(cc_parameter::texture, source.get_id());
    set_color_correction_parameters(program_, data, cc_parameter::bc);
    std::vector<float>& picture = data->curves.lut;
    if (picture.size() != static_cast<size_t>(color::color_curves::lut_width) * 4)
        picture = cc_pass_identity_curves_picture();
    curves_texture_.put_data(color::color_curves::lut_width, 1, picture.data(), GL_RGBA, GL_RGBA32F, GL_FLOAT);
    program_.set_texture_parameter(cc_parameter::curves_color_map, curves_texture_.get_id());
    program_.set_parameter3f(cc_parameter::curves_color_map_options, data->curves.is_identity ? 0.0f : 1.0f, 4.0f,
                             source.is_fixed_point_format() ? 1.0f : 0.0f);

    program_.bind();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, 1.0, 0.0, 1.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    gl::texture_rectangle drawn = source;
    drawn.draw(0.0f, 0.0f, 1.0f, 1.0f, false, false, false);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    program_.disable();
    glActiveTexture(GL_TEXTURE0);
    return true;
}

bool color_correction_interface::render(const data_pointer& data, const gl::texture_rectangle& source)
{
    if (!pass_)
        pass_ = std::make_shared<color_correction_pass>();
    return pass_->render(data, source);
}

} // namespace vesk::show
