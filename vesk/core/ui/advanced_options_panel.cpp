// The Advanced Options panel: building it and bringing it up to date. Its events: advanced_options_panel_events.cpp.

#include "vesk/core/ui/advanced_options_panel.h"

#include "vesk/core/config_singleton.h"
#include "vesk/core/ui/advanced_options_panel_ids.h"
#include "vesk/gl/ui/vglui/button.h"
#include "vesk/gl/ui/vglui/combo.h"
#include "vesk/gl/ui/vglui/label.h"
#include "vesk/gl/ui/vglui/slider.h"
#include "vesk/gl/ui/vglui/toggle.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"
#include "vesk/gl/ui/vglui/widget.h"

#include <algorithm>
#include <string>

namespace vesk {

namespace advanced_options_panel_detail {

vglui::toggle* make_toggle(const std::string& text, int32_t id, bool value, int32_t width,
                           const std::string& tooltip = std::string())
{
    auto* made = new vglui::toggle(text, id, value);
    made->set_width(width);
    if (!tooltip.empty())
        made->set_tooltip(tooltip);
    return made;
}

// A titled, open group inside the panel.
vglui::widget* make_group(const std::string& title, int32_t width)
{
    auto* group = new vglui::widget(title, vglui::invalid_id, true, true, true);
    group->set_layout(vglui::layout_vertical);
    if (width > 0)
        group->set_min_size(width, group->min_size().y);
    return group;
}

vglui::slider* make_slider(const std::string& text, int32_t id, double value, double maximum)
{
    auto* made = new vglui::slider(text, id, value, 0.0, maximum);
    made->set_width(advanced_options_ids::wide_control_width);
    return made;
}

struct mask_toggle {
    const char* text;
    int32_t bit;
};

constexpr mask_toggle source_toggles[] = {{"API", 1},         {"Window System", 2}, {"Shader Compiler", 4},
                                          {"Third Party", 8}, {"Application", 16},  {"Other", 32}};
constexpr mask_toggle type_toggles[] = {{"Error", 1},       {"Deprecated Behavior", 2}, {"Undefined Behavior", 4},
                                        {"Portability", 8}, {"Performance", 16},        {"Marker", 32},
                                        {"Push Group", 64}, {"Pop Group", 128},         {"Other", 256}};
constexpr mask_toggle severity_toggles[] = {{"High", 1}, {"Medium", 2}, {"Low", 4}, {"Notification", 8}};

void add_mask_group(vglui::widget& into, const char* title, const mask_toggle* toggles, size_t count, int32_t first_id,
                    int32_t mask)
{
    vglui::widget* group = make_group(title, advanced_options_ids::wide_control_width);
    for (size_t i = 0; i < count; ++i)
        group->insert_item(make_toggle(toggles[i].text, first_id + int32_t(i), (mask & toggles[i].bit) != 0,
                                       advanced_options_ids::control_width));
    into.insert_item(group);
}

vglui::widget* build_gl_group(const gl::gl_debug_output& options, int32_t base)
{
    using ids = advanced_options_ids;
    vglui::widget* group = make_group(options.title(), 0);
    group->insert_item(make_toggle("Use Core Paths", base + ids::use_core_paths, options.use_core_paths,
                                   ids::control_width, "Activates modern OpenGL paths requiring Core profile."));

    auto* row = new vglui::widget("", vglui::invalid_id, true, false, true);
    row->set_layout(vglui::layout_horizontal);
    row->insert_item(new vglui::label("Def. Shader Lang", vglui::invalid_id));
    auto* language = new vglui::combo("Default Shader Lang", base + ids::default_shader_lang);
    language->insert_item({"Cg", 1});
    language->insert_item({"GLSL", 2});
    language->set_selected_value(1);
    language->set_width(40);
    row->insert_item(language);
    group->insert_item(row);

    group->insert_item(make_toggle("Verbose", base + ids::verbose, options.verbose, ids::control_width,
                                   "Activates a few extra error messages."));
    group->insert_item(make_toggle("Use Debug Groups", base + ids::use_debug_groups, options.use_debug_groups,
                                   ids::control_width, "Activates debug groups usage."));
    group->insert_item(
        make_toggle("Debug Output", base + ids::debug_output, options.debug_output_enabled, ids::control_width));
    add_mask_group(*group, "Source", source_toggles, std::size(source_toggles), base + ids::first_source,
                   options.source_mask);
    add_mask_group(*group, "Type", type_toggles, std::size(type_toggles), base + ids::first_type, options.type_mask);
    add_mask_group(*group, "Severity", severity_toggles, std::size(severity_toggles), base + ids::first_severity,
                   options.severity_mask);

    auto* trigger = new vglui::button("Trigger OpenGL error", base + ids::trigger_gl_error);
    trigger->set_width(ids::wide_control_width);
    group->insert_item(trigger);
    auto* dump = new vglui::button("Dump OpenGL state", base + ids::dump_gl_state);
    dump->set_width(ids::wide_control_width);
    group->insert_item(dump);
    return group;
}

} // namespace advanced_options_panel_detail

advanced_options_panel::~advanced_options_panel()
{
    remove_panel();
    if (config_singleton::exists())
        config_singleton::instance()->set_destroy_listener(nullptr);
}

vglui::widget* advanced_options_panel::panel()
{
    return advanced_options_ids::live_panel(panel_);
}

void advanced_options_panel::remove_panel()
{
    // The UI may be gone already (it then destroyed the panel with its other windows).
    if (vglui::widget* shown = panel())
        vglui::vglui_interface::instance()->remove_container(shown, true);
    panel_ = nullptr;
}

void advanced_options_panel::build_panel(int32_t base_id)
{
    namespace detail = advanced_options_panel_detail;
    using ids = advanced_options_ids;
    vglui::vglui_interface* ui = vglui::vglui_interface::instance();
    remove_panel();
    base_vglui_id_ = base_id;

    auto* made = new vglui::widget("Advanced Options", base_id + ids::panel, false, true, false);
    made->set_layout(vglui::layout_vertical);
    made->set_closable(true);

    config_singleton* config = config_singleton::instance();
    const gl::gl_debug_output options = config->get_gl_options();
    made->insert_item(detail::build_gl_group(options, base_id));
    // The context follows the settings the panel shows from the start.
    options.apply();

    made->insert_item(
        detail::make_toggle("Zlib Compression", base_id + ids::zlib, config->get_zlib(), ids::wide_control_width));
    made->insert_item(detail::make_toggle("Disable UDP Show Control", base_id + ids::show_control,
                                          config->get_d_show_control(), ids::wide_control_width));
    made->insert_item(detail::make_toggle("Disable UDP Send Message", base_id + ids::send_message,
                                          config->get_d_send_message(), ids::wide_control_width));
    made->insert_item(detail::make_toggle("restart_on_thread_crash", base_id + ids::restart_on_thread_crash,
                                          config->get_restart_on_thread_crash(), ids::wide_control_width));
    for (const menu_setting& row : config_singleton::menu_settings())
        made->insert_item(detail::make_toggle(row.label, base_id + row.id, row.value.load(), ids::wide_control_width));
    made->insert_item(
        detail::make_slider("Mipmap Level", base_id + ids::mipmap_level, config->get_mipmap_level(), 8.0));
    made->insert_item(detail::make_slider("Log File Expiry (days)", base_id + ids::log_file_expiry,
                                          double(config->get_log_file_expiration()), 365.0));
    made->insert_item(detail::make_slider("VP Xform fifo (experimental)", base_id + ids::vp_transformation_delay,
                                          double(config->get_vp_transformation_delay()), 365.0));
    made->insert_item(detail::make_slider("H264 Decoder Max Size (GB)", base_id + ids::h264_max_size,
                                          config->get_h264_max_size(), 16.0));

    ui->insert_container(made);
    panel_ = made;
    // The panel leaves the UI with the configuration it shows.
    config->set_destroy_listener([this]() { remove_panel(); });
}

void advanced_options_panel::refresh_panel()
{
    using ids = advanced_options_ids;
    vglui::widget* shown = panel();
    if (!shown)
        return;
    config_singleton* config = config_singleton::instance();
    const int32_t base = base_vglui_id_;
    auto set_toggle = [&](int32_t offset, bool value) {
        if (auto* found = dynamic_cast<vglui::toggle*>(shown->get_item(base + offset, vglui::type_toggle)))
            found->set_value(value);
    };
    auto set_slider = [&](int32_t offset, double value) {
        if (auto* found = dynamic_cast<vglui::slider*>(shown->get_item(base + offset, vglui::type_slider)))
            found->set_value(value);
    };
    set_toggle(ids::zlib, config->get_zlib());
    set_toggle(ids::show_control, config->get_d_show_control());
    set_toggle(ids::send_message, config->get_d_send_message());
    set_toggle(ids::restart_on_thread_crash, config->get_restart_on_thread_crash());
    set_slider(ids::mipmap_level, config->get_mipmap_level());
    set_slider(ids::log_file_expiry, double(config->get_log_file_expiration()));
    set_slider(ids::vp_transformation_delay, double(config->get_vp_transformation_delay()));
    set_slider(ids::h264_max_size, config->get_h264_max_size());
    for (const menu_setting& row : config_singleton::menu_settings())
        set_toggle(row.id, row.value.load());
}

} // namespace vesk
