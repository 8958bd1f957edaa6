// The Advanced Options panel's events: each control's change applied to the configuration, the GL context
// or the profiler.

#include "vesk/core/ui/advanced_options_panel.h"

#include "vesk/core/config_singleton.h"
#include "vesk/core/log_stream.h"
#include "vesk/core/ui/advanced_options_panel_ids.h"
#include "vesk/gl/gl_state_dump.h"
#include "vesk/gl/program_types.h"
#include "vesk/gl/ui/vglui/event.h"
#include "vesk/monitoring/monitoring_singleton.h"

#include <GL/glew.h>

#include <cmath>
#include <sstream>

namespace vesk {

namespace advanced_options_panel_events_detail {

constexpr int32_t source_bits[] = {1, 2, 4, 8, 16, 32};
constexpr int32_t type_bits[] = {1, 2, 4, 8, 16, 32, 64, 128, 256};
constexpr int32_t severity_bits[] = {1, 2, 4, 8};

// A slider value as a count of whole units for an unsigned setting: negative and non-finite values give 0.
uint64_t whole_days(double value)
{
    if (!std::isfinite(value) || value <= 0.0)
        return 0;
    return static_cast<uint64_t>(std::trunc(value));
}

void insert_intentional_error()
{
    if (!glDebugMessageInsert)
        return;
    glDebugMessageInsert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_ERROR, 0, GL_DEBUG_SEVERITY_NOTIFICATION, -1,
                         "Advanced options triggered an intentional error.");
}

} // namespace advanced_options_panel_events_detail

bool advanced_options_panel::on_ui_event(const vglui::event& value)
{
    namespace detail = advanced_options_panel_events_detail;
    using ids = advanced_options_ids;
    if (base_vglui_id_ == vglui::invalid_id || value.id < base_vglui_id_ ||
        value.id >= base_vglui_id_ + advanced_options_id_count)
        return false;
    const int32_t offset = value.id - base_vglui_id_;
    const bool on = value.b_value;
    config_singleton* config = config_singleton::instance();

    if (offset == ids::show_hide) {
        if (vglui::widget* shown = panel()) {
            if (shown->visible_flag()) {
                shown->hide();
            } else {
                shown->show();
                vglui::vglui_interface::instance()->set_foreground_container(shown);
            }
        }
        return true;
    }
    if (offset >= ids::first_menu_setting && offset <= ids::last_menu_setting) {
        if (offset == ids::profiler_v2_setting) {
            monitoring::monitoring_singleton* profiler = monitoring::monitoring_singleton::instance();
            if (on)
                profiler->use_repository_v2();
            else
                profiler->use_repository_v1();
        }
        config_singleton::set_menu_setting(offset, on);
        return true;
    }
    if (offset >= ids::first_source && offset < ids::first_source + int32_t(std::size(detail::source_bits))) {
        gl::gl_debug_output options = config->get_gl_options();
        options.set_source(detail::source_bits[offset - ids::first_source], on);
        config->set_gl_options(options);
        return true;
    }
    if (offset >= ids::first_type && offset < ids::first_type + int32_t(std::size(detail::type_bits))) {
        gl::gl_debug_output options = config->get_gl_options();
        options.set_type(detail::type_bits[offset - ids::first_type], on);
        config->set_gl_options(options);
        return true;
    }
    if (offset >= ids::first_severity && offset < ids::first_severity + int32_t(std::size(detail::severity_bits))) {
        gl::gl_debug_output options = config->get_gl_options();
        options.set_severity(detail::severity_bits[offset - ids::first_severity], on);
        config->set_gl_options(options);
        return true;
    }

    switch (offset) {
    case ids::zlib: config->set_zlib(on); return true;
    case ids::show_control: config->set_d_show_control(on); return true;
    case ids::send_message: config->set_d_send_message(on); return true;
    case ids::restart_on_thread_crash: config->set_restart_on_thread_crash(on); return true;
    case ids::mipmap_level: config->set_mipmap_level(value.d_value); return true;
    case ids::log_file_expiry:
        // The slider used to move without effect; the expiry the log writer applies now follows it.
        config->set_log_file_expiration(detail::whole_days(value.d_value));
        return true;
    case ids::vp_transformation_delay:
        config->set_vp_transformation_delay(
            static_cast<int32_t>(std::isfinite(value.d_value) ? std::trunc(value.d_value) : 0));
        return true;
    case ids::accepted_108:
    case ids::accepted_135: return true;
    case ids::use_core_paths:
    case ids::verbose:
    case ids::use_debug_groups:
    case ids::debug_output: {
        gl::gl_debug_output options = config->get_gl_options();
        if (offset == ids::use_core_paths)
            options.use_core_paths = on;
        else if (offset == ids::verbose)
            options.verbose = on;
        else if (offset == ids::use_debug_groups)
            options.use_debug_groups = on;
        else
            options.set_enabled(on);
        config->set_gl_options(options);
        return true;
    }
    case ids::default_shader_lang:
        gl::set_default_shader_lang(static_cast<gl::shader_lang>(value.i_value));
        return true;
    case ids::trigger_gl_error: detail::insert_intentional_error(); return true;
    case ids::dump_gl_state: {
        std::ostringstream report;
        gl::dump_state(report);
        log_info << log_module("gl") << "OpenGL state:\n" << report.str() << log_end();
        return true;
    }
    case ids::h264_max_size: config->set_h264_max_size(value.d_value); return true;
    default: return false;
    }
}

} // namespace vesk
