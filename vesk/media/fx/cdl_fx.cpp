#include "vesk/media/fx/cdl_fx.h"

#include "vesk/media/fx/color_transform_programs.h"
#include "vesk/media/fx/fx_support.h"
#include "vesk/media/fx/light_fx_factory.h"

#include <GL/glew.h>

namespace vesk::media::fx {

namespace cdl_fx_detail {

constexpr int32_t type_slider = 2;
constexpr int32_t type_read_only_text = 4;

} // namespace cdl_fx_detail

asc_cdl_fx::asc_cdl_fx() : light_fx(registered_fx_name, "asc_cdl_fx", 1)
{
    using namespace cdl_fx_detail;
    const auto slider = [this](int32_t id, const char* name, double value, double max, const char* tooltip) {
        add_parameter(id, name, type_slider, value, 0, max);
        parameters.back().tooltip = tooltip;
    };
    add_parameter(1, "Slope", type_read_only_text, 0, 0, 1);
    slider(2, "R", 1, 5, "Adjust the red component's slope");
    slider(3, "G", 1, 5, "Adjust the green component's slope");
    slider(4, "B", 1, 5, "Adjust the blue component's slope");
    add_parameter(5, "Offset", type_read_only_text, 0, 0, 1);
    slider(6, "R", 0, 1, "Adjust the red component's offset");
    slider(7, "G", 0, 1, "Adjust the green component's offset");
    slider(8, "B", 0, 1, "Adjust the blue component's offset");
    add_parameter(9, "Power", type_read_only_text, 0, 0, 1);
    slider(10, "R", 1, 4, "Adjust the red component's power");
    slider(11, "G", 1, 4, "Adjust the green component's power");
    slider(12, "B", 1, 4, "Adjust the blue component's power");
    add_parameter(13, "", type_read_only_text, 0, 0, 1);
    slider(saturation_id, "Saturation", 1, 1, "Adjust the overall saturation");
    apply_parameters();
}

asc_cdl_fx::~asc_cdl_fx() = default;

void asc_cdl_fx::register_fx()
{
    light_fx_factory::instance().register_fx(
        registered_fx_name, [] { return std::make_unique<asc_cdl_fx>(); }, fx_type_color_correction);
}

void asc_cdl_fx::apply_parameters()
{
    const auto value = [this](int32_t id) { return static_cast<float>(get_parameter(id).value); };
    cdl_settings settings;
    for (int k = 0; k < 3; ++k) {
        settings.slope[k] = value(slope_r + k);
        settings.offset[k] = value(offset_r + k);
        settings.power[k] = value(power_r + k);
    }
    settings.saturation = value(saturation_id);
    std::lock_guard lock(published_mutex_);
    published_ = settings;
}

cdl_settings asc_cdl_fx::published_settings() const
{
    std::lock_guard lock(published_mutex_);
    return published_;
}

void asc_cdl_fx::release_resources()
{
    program_.reset();
}

void asc_cdl_fx::render(int32_t, int32_t)
{
    if (inputs.empty() || !inputs[0].is_valid())
        return;
    gl::texture_rectangle picture = inputs[0];
    if (!program_)
        program_ = std::make_shared<gl::cg::fragment_program>();
    if (!program_->is_loaded())
        load_color_transform_program(*program_, "ASC_CDL_fp");

    // One snapshot per frame: edits applied during the frame wait for the next one.
    const cdl_settings s = published_settings();
    program_->set_texture_parameter(0, picture.get_id());
    program_->set_parameter3f(1, s.slope[0], s.slope[1], s.slope[2]);
    program_->set_parameter3f(2, s.offset[0], s.offset[1], s.offset[2]);
    program_->set_parameter3f(3, s.power[0], s.power[1], s.power[2]);
    program_->set_parameter1f(4, s.saturation);
    program_->bind();
    draw_over_viewport(picture);
    program_->disable();
    glActiveTexture(GL_TEXTURE0);
}

} // namespace vesk::media::fx
