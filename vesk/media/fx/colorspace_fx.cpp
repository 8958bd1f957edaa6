#include "vesk/media/fx/colorspace_fx.h"

#include "vesk/color/colorspace.h"
#include "vesk/color/transforms.h"
#include "vesk/core/assert.h"
#include "vesk/media/fx/color_transform_programs.h"
#include "vesk/media/fx/fx_support.h"
#include "vesk/media/fx/light_fx_factory.h"

#include <GL/glew.h>

namespace vesk::media::fx {

namespace colorspace_fx_detail {

constexpr int32_t type_toggle = 0;
constexpr int32_t type_list = 1;
constexpr int32_t type_read_only_text = 4;

} // namespace colorspace_fx_detail

color_transform_fx::color_transform_fx() : light_fx(registered_fx_name, "color_transform_fx", 1)
{
    using namespace colorspace_fx_detail;
    const double last_space = static_cast<double>(color::colorspace::end) - 1;
    add_parameter(5, "Source", type_read_only_text, 0, 0, 1);
    // The lists offer the colour spaces by their names.
    const auto add_spaces = [](fx_parameter& list) {
        for (int32_t space = 0; space < static_cast<int32_t>(color::colorspace::end); ++space)
            list.add_item({color::colorspace_to_string(static_cast<color::colorspace>(space)), space});
    };
    add_spaces(add_parameter(source_space_id, "src_clrspc", type_list, 0, 0, last_space,
                             "Select the colorspace of the source texture."));
    add_parameter(linearize_id, "Linearize", type_toggle, 1, 0, 1);
    parameters.back().tooltip = "Apply inverse gamma correction.\nThis is required for most multi media sources.\n"
                                "Notable exceptions are OpenEXR sources which are generally linear.";
    add_parameter(7, "", type_read_only_text, 0, 0, 1);
    add_parameter(6, "Destination", type_read_only_text, 0, 0, 1);
    add_spaces(add_parameter(destination_space_id, "dst_clrspc", type_list, 0, 0, last_space,
                             "Select the colorspace for the result texture."));
    add_parameter(gamma_correct_id, "GammaCorrect", type_toggle, 1, 0, 1);
    parameters.back().tooltip =
        "Specify if the destination pixels should be gamma corrected.\nThis should be true in general.\n";
    apply_parameters();
}

color_transform_fx::~color_transform_fx() = default;

void color_transform_fx::register_fx()
{
    light_fx_factory::instance().register_fx(
        registered_fx_name, [] { return std::make_unique<color_transform_fx>(); }, fx_type_color_correction);
}

void color_transform_fx::apply_parameters()
{
    const auto space = [this](int32_t id) {
        return static_cast<color::colorspace>(static_cast<int32_t>(get_parameter(id).value));
    };
    color_transform_settings settings;
    settings.source = space(source_space_id);
    settings.destination = space(destination_space_id);
    settings.linearize = get_parameter(linearize_id).value != 0;
    settings.gamma_correct = get_parameter(gamma_correct_id).value != 0;
    std::lock_guard lock(published_mutex_);
    published_ = settings;
}

color_transform_settings color_transform_fx::published_settings() const
{
    std::lock_guard lock(published_mutex_);
    return published_;
}

void color_transform_fx::release_resources()
{
    work_a_.reset();
    work_b_.reset();
    matrix_program_.reset();
    framebuffer_.reset();
}

void color_transform_fx::run_pass(gl::texture_rectangle& source, gl::texture_rectangle& destination,
                                  gl::cg::fragment_program* program, const float* matrix)
{
    if (matrix != nullptr) {
        if (!VESK_ASSERT(source.is_valid() && destination.is_valid()))
            return;
    } else if (!VESK_ASSERT(source.is_valid() && destination.is_valid() && program != nullptr &&
                            program->is_loaded())) {
        return;
    }
    framebuffer_->bind();
    framebuffer_->push_viewport(0, 0, source.width(), source.height());
    framebuffer_->attach(destination, 0);
    program->set_texture_parameter(0, source.get_id());
    if (matrix != nullptr)
        program->set_matrix_parameter(1, matrix);
    program->bind();
    draw_over_viewport(source);
    program->disable();
    glActiveTexture(GL_TEXTURE0);
    framebuffer_->detach(0);
    framebuffer_->pop_viewport();
    framebuffer_->unbind();
    ++last_pass_count_;
}

void color_transform_fx::render(int32_t, int32_t)
{
    last_pass_count_ = 0;
    if (inputs.empty() || !inputs[0].is_valid())
        return;
    gl::texture_rectangle picture = inputs[0];

    // One snapshot per frame: edits applied during the frame wait for the next one.
    const color_transform_settings settings = published_settings();
    const bool linearise = settings.linearize;
    const bool encode = settings.gamma_correct;
    const color::colorspace source_space = settings.source;
    const color::colorspace destination_space = settings.destination;
    const color::matrix3f conversion = color::get_colorspace_matrix(source_space, destination_space);

    if (!framebuffer_)
        framebuffer_ = std::make_unique<gl::framebuffer>(0, true);
    if (!matrix_program_)
        matrix_program_ = std::make_shared<gl::cg::fragment_program>();
    if (!matrix_program_->is_loaded())
        load_color_transform_program(*matrix_program_, "matrixing_fp");
    const int32_t format = picture.get_internal_format();
    work_a_.ensure_size(picture.width(), picture.height(), format);
    work_b_.ensure_size(picture.width(), picture.height(), format);

    gl::cg::fragment_program* matrix = matrix_program_.get();
    const float* elements = conversion.data();
    if (linearise) {
        const auto decode = get_transform_program(source_space, transform_direction::to_linear);
        run_pass(picture, work_a_, decode.get(), nullptr);
        run_pass(work_a_, work_b_, matrix, elements);
    } else {
        run_pass(picture, work_a_, matrix, elements);
    }
    // After the matrix pass the result is in B when the source was decoded, else in A.
    gl::texture_rectangle& converted = linearise ? work_b_ : work_a_;
    gl::texture_rectangle& other = linearise ? work_a_ : work_b_;
    if (encode) {
        const auto encoder = get_transform_program(destination_space, transform_direction::from_linear);
        run_pass(converted, other, encoder.get(), nullptr);
        draw_over_viewport(other);
    } else {
        draw_over_viewport(converted);
    }
}

} // namespace vesk::media::fx
