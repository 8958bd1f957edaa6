// The Advanced Options panel on the real interface: its controls and their values, showing and hiding, the
// settings each control changes (the log file expiry among them), the profiler switch and refreshing.

#include "vesk/core/ui/advanced_options_panel.h"

#include "tests/vesk/gl/ui/vglui/vglui_interface_fixture.h"
#include "vesk/core/config_singleton.h"
#include "vesk/gl/program_types.h"
#include "vesk/monitoring/monitoring_singleton.h"

#include <gtest/gtest.h>

#include <string>

namespace vesk::vglui::test {

namespace {

constexpr int32_t base = advanced_options_panel::advanced_options_base_id;

class advanced_options_panel_test : public interface_fixture {
protected:
    void SetUp() override
    {
        interface_fixture::SetUp();
        if (IsSkipped())
            return;
        config_ = config_singleton::instance();
        options_ = advanced_options_panel::instance();
        options_->build_panel(base);
        panel_ = options_->panel();
    }

    // What a control of the panel would send.
    bool send_bool(int32_t offset, bool on) { return options_->on_ui_event(event(type_toggle, base + offset, on)); }
    bool send_real(int32_t offset, double value)
    {
        return options_->on_ui_event(event(type_slider, base + offset, value));
    }

    template <class T>
    T* control(int32_t offset, int32_t type)
    {
        return dynamic_cast<T*>(panel_->get_item(base + offset, type));
    }

    config_singleton* config_ = nullptr;
    advanced_options_panel* options_ = nullptr;
    widget* panel_ = nullptr;
};

} // namespace

TEST_F(advanced_options_panel_test, the_panel_is_built_hidden_with_every_control)
{
    ASSERT_NE(panel_, nullptr);
    EXPECT_EQ(panel_->id(), base + 1);
    EXPECT_EQ(panel_->label(), "Advanced Options");
    EXPECT_FALSE(panel_->visible_flag());
    ASSERT_NE(std::find(ui_->containers().begin(), ui_->containers().end(), panel_), ui_->containers().end());
    EXPECT_EQ(panel_->item_at(0)->label(), config_->get_gl_options().title());

    struct expected_control {
        int32_t offset;
        int32_t type;
        const char* text;
    };
    const expected_control expected[] = {
        {109, type_toggle, "Use Core Paths"},
        {110, type_combo, ""},
        {113, type_toggle, "Debug Output"},
        {114, type_toggle, "API"},
        {128, type_toggle, "Other"},
        {132, type_toggle, "Notification"},
        {133, type_button, "Trigger OpenGL error"},
        {134, type_button, "Dump OpenGL state"},
        {5, type_toggle, "Zlib Compression"},
        {12, type_toggle, "restart_on_thread_crash"},
        {21, type_toggle, config_singleton::menu_settings()[0].label},
        {73, type_toggle, config_singleton::menu_settings().back().label},
        {106, type_slider, "Log File Expiry (days)"},
        {136, type_slider, "H264 Decoder Max Size (GB)"},
    };
    for (const expected_control& c : expected) {
        item* found = panel_->get_item(base + c.offset, c.type);
        ASSERT_NE(found, nullptr) << c.offset;
        if (c.type != type_combo) {
            EXPECT_EQ(found->label(), c.text) << c.offset;
        }
    }
    auto* language = control<combo>(110, type_combo);
    EXPECT_EQ(language->get_selected_text(), "Cg");
    EXPECT_EQ(control<toggle>(109, type_toggle)->tooltip(), "Activates modern OpenGL paths requiring Core profile.");
    EXPECT_DOUBLE_EQ(control<slider>(106, type_slider)->value(), double(config_->get_log_file_expiration()));

    // Building again replaces the panel.
    options_->build_panel(base);
    EXPECT_NE(options_->panel(), nullptr);
    int32_t panels = 0;
    for (container* c : ui_->containers())
        panels += c->id() == base + 1 ? 1 : 0;
    EXPECT_EQ(panels, 1);
}

TEST_F(advanced_options_panel_test, the_base_event_shows_and_hides_and_unknown_ids_are_not_handled)
{
    EXPECT_TRUE(send_bool(0, true));
    EXPECT_TRUE(panel_->visible_flag());
    EXPECT_EQ(ui_->get_top_container(), panel_);
    EXPECT_TRUE(send_bool(0, true));
    EXPECT_FALSE(panel_->visible_flag());
    for (int32_t offset : {1, 499, 50 + 500, -1, 200})
        EXPECT_FALSE(send_bool(offset, true)) << offset;
    EXPECT_TRUE(send_bool(108, true));
    EXPECT_TRUE(send_bool(135, true));
}

TEST_F(advanced_options_panel_test, each_control_changes_its_setting_and_refresh_shows_them)
{
    const bool zlib = config_->get_zlib();
    const uint64_t expiry = config_->get_log_file_expiration();
    const double h264 = config_->get_h264_max_size();
    const int32_t delay = config_->get_vp_transformation_delay();
    const bool setting_30 = config_singleton::get_menu_setting(30);

    EXPECT_TRUE(send_bool(5, !zlib));
    EXPECT_EQ(config_->get_zlib(), !zlib);
    EXPECT_TRUE(send_bool(7, true));
    EXPECT_TRUE(config_->get_d_show_control());
    EXPECT_TRUE(send_real(103, 3.0));
    EXPECT_DOUBLE_EQ(config_->get_mipmap_level(), 3.0);
    // The expiry slider's value now reaches the setting the log writer reads.
    struct expiry_case {
        double slider;
        uint64_t days;
    };
    for (const expiry_case& c :
         {expiry_case{30.0, 30}, expiry_case{7.9, 7}, expiry_case{0.0, 0}, expiry_case{-4.0, 0}}) {
        EXPECT_TRUE(send_real(106, c.slider));
        EXPECT_EQ(config_->get_log_file_expiration(), c.days) << c.slider;
    }
    EXPECT_TRUE(send_real(107, 12.7));
    EXPECT_EQ(config_->get_vp_transformation_delay(), 12);
    EXPECT_TRUE(send_real(136, 4.5));
    EXPECT_DOUBLE_EQ(config_->get_h264_max_size(), 4.5);
    EXPECT_TRUE(send_bool(30, !setting_30));
    EXPECT_EQ(config_singleton::get_menu_setting(30), !setting_30);

    // Refresh brings the controls to the values, whoever changed them.
    EXPECT_TRUE(send_real(106, 45.0));
    options_->refresh_panel();
    EXPECT_EQ(control<toggle>(5, type_toggle)->value(), !zlib);
    EXPECT_TRUE(control<toggle>(7, type_toggle)->value());
    EXPECT_DOUBLE_EQ(control<slider>(106, type_slider)->value(), 45.0);
    EXPECT_DOUBLE_EQ(control<slider>(136, type_slider)->value(), 4.5);
    EXPECT_EQ(control<toggle>(30, type_toggle)->value(), !setting_30);

    // Back to the values the other tests of the program expect.
    send_bool(5, zlib);
    send_bool(7, false);
    send_real(103, 0.0);
    send_real(106, double(expiry));
    send_real(107, double(delay));
    send_real(136, h264);
    send_bool(30, setting_30);
}

TEST_F(advanced_options_panel_test, gl_controls_change_the_gl_options_and_the_shader_language)
{
    const gl::gl_debug_output before = config_->get_gl_options();
    EXPECT_TRUE(send_bool(113, true));
    EXPECT_TRUE(config_->get_gl_options().debug_output_enabled);
    EXPECT_TRUE(send_bool(114 + 5, false)); // "Other" source, bit 32
    EXPECT_EQ(config_->get_gl_options().source_mask & 32, 0);
    EXPECT_TRUE(send_bool(120 + 6, true)); // "Push Group" type, bit 64
    EXPECT_NE(config_->get_gl_options().type_mask & 64, 0);
    EXPECT_TRUE(send_bool(129 + 3, true)); // "Notification" severity, bit 8
    EXPECT_NE(config_->get_gl_options().severity_mask & 8, 0);
    EXPECT_TRUE(send_bool(111, true));
    EXPECT_TRUE(config_->get_gl_options().verbose);
    // The intentional error and the state dump run on the current context without harm.
    EXPECT_TRUE(send_bool(133, true));
    EXPECT_TRUE(send_bool(134, true));

    EXPECT_TRUE(options_->on_ui_event(event(type_combo, base + 110, 2)));
    EXPECT_EQ(gl::default_shader_lang(), gl::shader_lang::GLSL);
    EXPECT_TRUE(options_->on_ui_event(event(type_combo, base + 110, 1)));
    EXPECT_EQ(gl::default_shader_lang(), gl::shader_lang::Cg);
    config_->set_gl_options(before);
    before.apply();
}

TEST_F(advanced_options_panel_test, the_profiler_setting_switches_the_repository)
{
    monitoring::monitoring_singleton* profiler = monitoring::monitoring_singleton::instance();
    const bool setting_58 = config_singleton::get_menu_setting(58);
    EXPECT_TRUE(send_bool(58, true));
    EXPECT_EQ(profiler->current_repository(),
              static_cast<monitoring::repository_version*>(profiler->repository_v2().get()));
    EXPECT_TRUE(config_singleton::get_menu_setting(58));
    EXPECT_TRUE(send_bool(58, false));
    EXPECT_EQ(profiler->current_repository(),
              static_cast<monitoring::repository_version*>(profiler->repository_v1().get()));
    EXPECT_FALSE(config_singleton::get_menu_setting(58));
    send_bool(58, setting_58);
}

TEST_F(advanced_options_panel_test, a_panel_destroyed_with_the_ui_is_forgotten)
{
    vglui_interface::destroy();
    ui_ = vglui_interface::instance();
    item_host::install(ui_);
    // The old panel went with the old interface: refreshing and toggling do nothing and do not crash.
    options_->refresh_panel();
    EXPECT_TRUE(send_bool(0, true));
    EXPECT_EQ(options_->panel(), nullptr);
}

TEST_F(advanced_options_panel_test, the_panel_leaves_the_ui_with_the_configuration_or_with_itself)
{
    const gl::gl_debug_output options = config_->get_gl_options();
    ASSERT_NE(ui_->get_container(base + 1), nullptr);
    config_singleton::destroy();
    EXPECT_EQ(ui_->get_container(base + 1), nullptr);
    EXPECT_EQ(options_->panel(), nullptr);
    config_ = config_singleton::instance();
    config_->set_gl_options(options);

    // The panel object going first takes its panel along; the configuration going later calls nothing of it.
    options_->build_panel(base);
    ASSERT_NE(ui_->get_container(base + 1), nullptr);
    advanced_options_panel::destroy();
    EXPECT_EQ(ui_->get_container(base + 1), nullptr);
    config_singleton::destroy();
    config_ = config_singleton::instance();
    config_->set_gl_options(options);
}

} // namespace vesk::vglui::test
