#include "vesk/core/config_singleton.h"
#include "vesk/core/log_manager.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>
#include <vector>

namespace vesk {
namespace {

std::string last_log_text()
{
    const auto all = log_manager::instance()->messages();
    return all.empty() ? std::string() : all.back().text;
}

// Each test starts from a fresh object and the program's start values of the menu table.
class config_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        config_singleton::destroy();
        for (const auto& row : config_singleton::menu_settings())
            saved_.push_back(row.value.load());
    }
    void TearDown() override
    {
        config_singleton::set_texture_recycling_listener(nullptr);
        for (size_t i = 0; i < saved_.size(); ++i)
            config_singleton::menu_settings()[i].value.store(saved_[i]);
        config_singleton::destroy();
    }
    config_singleton& config() { return *config_singleton::instance(); }

    std::vector<bool> saved_;
};

TEST_F(config_test, defaults_are_written_as_one_section)
{
    std::ostringstream out;
    config_singleton::write_xml(out, config());
    const std::string text = out.str();
    const std::string head = "<config_singleton>\n<version> 1 </version> <zlib> 0 </zlib> <d_show_control> 0 "
                             "</d_show_control> <d_send_message> 0 </d_send_message> <restart_on_thread_crash> 0 "
                             "</restart_on_thread_crash> <update_ids_ref_point_precision> 0.3 "
                             "</update_ids_ref_point_precision> <log_file_expiration> 10 </log_file_expiration> "
                             "<vp_transformation_delay> 0 </vp_transformation_delay> <h264_max_size> 2 "
                             "</h264_max_size>  <Disable_low-res_controller_rendering> 0 "
                             "</Disable_low-res_controller_rendering>  <VFX_realtime_debug_(Dev_feat.)> 0 "
                             "</VFX_realtime_debug_(Dev_feat.)> ";
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_NE(text.find(" <Multicast_UDP_data> 1 </Multicast_UDP_data> "), std::string::npos);
    EXPECT_NE(text.find(" <Timeline_Jump_Fix_(v2)> 1 </Timeline_Jump_Fix_(v2)> </config_singleton>\n"),
              std::string::npos);
    // Rows that are not saved, and the fields that are not persistent.
    for (const char* absent :
         {"Compute_optimal_Pose", "Convert_Rec_601", "TCP_unclean_shutdown", "mipmap_level", "frame_counter"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;

    EXPECT_EQ(config_singleton::menu_settings().size(), 53u);
    EXPECT_EQ(config_singleton::menu_settings().front().id, 21);
    EXPECT_EQ(config_singleton::menu_settings().back().id, 73);
    EXPECT_EQ(config().get_gl_options().title(), "OpenGL (4.5)");
    auto gl = config().get_gl_options();
    gl.debug_context = true;
    EXPECT_EQ(gl.title(), "OpenGL (4.5 debug)");
    EXPECT_EQ(config().get_frame_counter(), -1);
}

TEST_F(config_test, a_written_section_reads_back)
{
    std::istringstream changed("<config_singleton> <version> 1 </version> <zlib> 1 </zlib> <d_show_control> 1 "
                               "</d_show_control> <d_send_message> 1 </d_send_message> <restart_on_thread_crash> 1 "
                               "</restart_on_thread_crash> <update_ids_ref_point_precision> 0.125 "
                               "</update_ids_ref_point_precision> <log_file_expiration> 30 </log_file_expiration> "
                               "<vp_transformation_delay> 3 </vp_transformation_delay> <h264_max_size> 4.5 "
                               "</h264_max_size> <Multicast_UDP_data> 0 </Multicast_UDP_data> "
                               "<Compute_optimal_Pose> 1 </Compute_optimal_Pose> </config_singleton>");
    config_singleton::read_xml(changed, config());
    std::ostringstream written;
    config_singleton::write_xml(written, config());

    config_singleton::destroy();
    config_singleton::set_menu_setting(28, true);
    std::istringstream again(written.str());
    config_singleton::read_xml(again, config());
    EXPECT_TRUE(config().get_zlib());
    EXPECT_TRUE(config().get_d_show_control());
    EXPECT_TRUE(config().get_d_send_message());
    EXPECT_TRUE(config().get_restart_on_thread_crash());
    EXPECT_EQ(config().get_update_ids_ref_point_precision(), 0.125);
    EXPECT_EQ(config().get_log_file_expiration(), 30u);
    EXPECT_EQ(config().get_vp_transformation_delay(), 3);
    EXPECT_EQ(config().get_h264_max_size(), 4.5);
    // Version 1: setting 28 stays as the section says.
    EXPECT_FALSE(config_singleton::get_menu_setting(28));
    // An unsaved row is accepted when read, never written.
    EXPECT_TRUE(config_singleton::get_menu_setting(25));
    EXPECT_EQ(written.str().find("Compute_optimal_Pose"), std::string::npos);
}

TEST_F(config_test, an_absent_section_changes_nothing)
{
    config_singleton::set_menu_setting(28, false);
    std::istringstream in("<other_section> 1 </other_section>");
    config_singleton::read_xml(in, config());
    std::string token;
    in >> token;
    EXPECT_EQ(token, "<other_section>");
    EXPECT_FALSE(config_singleton::get_menu_setting(28));
    EXPECT_EQ(config().get_log_file_expiration(), 10u);

    std::istringstream empty("");
    config_singleton::read_xml(empty, config());
    EXPECT_FALSE(config_singleton::get_menu_setting(28));
}

TEST_F(config_test, old_sections_switch_multicast_on_and_unknown_elements_are_skipped)
{
    const char* old_sections[] = {
        "<config_singleton> <zlib> 1 </zlib> </config_singleton>",
        "<config_singleton> <version> 0.5 </version> </config_singleton>",
    };
    for (const char* text : old_sections) {
        config_singleton::set_menu_setting(28, false);
        std::istringstream in(text);
        config_singleton::read_xml(in, config());
        EXPECT_TRUE(config_singleton::get_menu_setting(28)) << text;
    }

    std::istringstream in("<config_singleton> <version> 1 </version> <future_field> 7 </future_field> <d_drift> 1 "
                          "</d_drift> <h264_max_size> 3 </h264_max_size> </config_singleton> <next>");
    config_singleton::read_xml(in, config());
    EXPECT_EQ(config().get_h264_max_size(), 3.0);
    std::string token;
    in >> token;
    EXPECT_EQ(token, "<next>");
}

TEST_F(config_test, a_bad_value_stops_reading_and_is_reported)
{
    std::istringstream in("<config_singleton> <version> 1 </version> <log_file_expiration> 20 "
                          "</log_file_expiration> <zlib> x </zlib> <h264_max_size> 9 </h264_max_size>");
    config_singleton::read_xml(in, config());
    EXPECT_EQ(config().get_log_file_expiration(), 20u); // read before the bad value
    EXPECT_EQ(config().get_h264_max_size(), 2.0);       // after it: not read
    EXPECT_NE(last_log_text().find("</config_singleton>"), std::string::npos) << last_log_text();

    std::istringstream wrong_close("<config_singleton> <zlib> 1 </zlb> </config_singleton>");
    config_singleton::read_xml(wrong_close, config());
    EXPECT_NE(last_log_text().find("VESK_ASSERT"), std::string::npos);
}

TEST_F(config_test, menu_ids_outside_the_table_are_reported)
{
    std::vector<bool> before;
    for (const auto& row : config_singleton::menu_settings())
        before.push_back(row.value.load());
    for (int id : {20, 74, -1}) {
        EXPECT_FALSE(config_singleton::get_menu_setting(id));
        EXPECT_NE(last_log_text().find("id > menu_cs_begin_static && id < menu_cs_end_static"), std::string::npos);
        config_singleton::set_menu_setting(id, true);
    }
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(config_singleton::menu_settings()[i].value.load(), before[i]);
    EXPECT_TRUE(config_singleton::get_menu_setting(73));
    EXPECT_FALSE(config_singleton::get_menu_setting(21));
}

TEST_F(config_test, texture_recycling_follows_setting_43)
{
    std::vector<bool> seen;
    config_singleton::set_texture_recycling_listener([&](bool on) { seen.push_back(on); });
    config_singleton::set_menu_setting(43, false);
    config_singleton::set_menu_setting(42, false); // another row: no call
    ASSERT_EQ(seen, std::vector<bool>{false});
    std::istringstream in("<config_singleton> <version> 1 </version> <Tex_Cache_Recycler> 1 </Tex_Cache_Recycler> "
                          "</config_singleton>");
    config_singleton::read_xml(in, config());
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(seen.back());
    EXPECT_TRUE(config_singleton::get_menu_setting(43));
}

TEST_F(config_test, rec601_follows_the_code_or_setting_62)
{
    const struct {
        int code;
        bool setting;
        bool expected;
    } cases[] = {{1, false, true}, {2, false, true}, {0, false, false}, {3, false, false},
                 {0, true, true},  {3, true, true},  {1, true, true}};
    for (const auto& c : cases) {
        config_singleton::set_menu_setting(62, c.setting);
        EXPECT_EQ(config_singleton::uses_rec601(c.code), c.expected) << c.code << " " << c.setting;
    }
}

TEST_F(config_test, settings_are_shared_between_threads)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < 1000; ++i) {
                config_singleton::set_menu_setting(21 + t, i % 2 == 0);
                config_singleton::get_menu_setting(30);
                config().set_vp_transformation_delay(i);
                config().get_vp_transformation_delay();
                config().set_frame_counter(i);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(config().get_vp_transformation_delay(), 999);
    EXPECT_EQ(config().get_frame_counter(), 999);
}

} // namespace
} // namespace vesk
