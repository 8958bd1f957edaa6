#include "platform/nvidia/nvapi_wrapper.h"

#include "platform/nvidia/nvcpl.h"
#include "vesk/core/log_manager.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::nvidia::expected_profile_name;
using platform::nvidia::nvapi_driver;
using platform::nvidia::nvapi_simulation;
using platform::nvidia::nvapi_wrapper;
using platform::nvidia::ogl_triple_buffer_id;

int count_logged(const std::string& text, int level = -1)
{
    int count = 0;
    for (const auto& e : vesk::log_manager::instance()->messages())
        if (e.text.find(text) != std::string::npos && (level < 0 || e.level == level))
            ++count;
    return count;
}

// Every test starts from the stand-in's default (or its own simulation) and a fresh wrapper.
class nvapi_wrapper_test : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (nvapi_wrapper::exists())
            nvapi_wrapper::destroy();
        nvapi_driver::reset();
    }

    nvapi_wrapper& make(const nvapi_simulation& simulation = nvapi_simulation{})
    {
        if (nvapi_wrapper::exists())
            nvapi_wrapper::destroy();
        nvapi_driver::simulate(simulation);
        return *nvapi_wrapper::instance();
    }
};

TEST_F(nvapi_wrapper_test, without_driver_profile_the_defaults_are_recorded_and_reported_not_applied)
{
    auto& wrapper = make();
    EXPECT_TRUE(wrapper.is_ready());
    const int wrong_before = count_logged("Wrong NVIDIA profile ''. Overriding...", 1);
    const int failed_before = count_logged("nvapi_wrapper::set_global_profile() failed.", 2);

    EXPECT_FALSE(wrapper.ensure_global_profile(expected_profile_name));
    EXPECT_FALSE(wrapper.enable_triple_buffering(true));

    EXPECT_EQ(count_logged("Wrong NVIDIA profile ''. Overriding...", 1), wrong_before + 1);
    EXPECT_EQ(count_logged("nvapi_wrapper::set_global_profile() failed.", 2), failed_before + 1);
    EXPECT_GE(count_logged("Using NVIDIA profile ''.", 1), 1);
    EXPECT_GE(count_logged("Triple buffering is disabled. Overriding...", 1), 1);
    EXPECT_GE(count_logged("nvapi_wrapper::enable_triple_buffering() failed.", 2), 1);

    // The requests are kept, and nothing was applied or saved.
    const auto requests = nvapi_driver::requests();
    EXPECT_TRUE(requests.has_global_profile);
    EXPECT_EQ(requests.global_profile, expected_profile_name);
    ASSERT_EQ(requests.settings.count(ogl_triple_buffer_id), 1u);
    EXPECT_EQ(requests.settings.at(ogl_triple_buffer_id), 1u);
    EXPECT_EQ(requests.saves, 0);
    EXPECT_EQ(wrapper.get_global_profiles(), "");
    EXPECT_FALSE(wrapper.is_triple_buffering_enabled());

    // Monitoring is not available either.
    wrapper.poll();
    EXPECT_EQ(wrapper.get_gpu_temperature(), -1);
    EXPECT_EQ(wrapper.get_gpu_load(), -1.0);
    EXPECT_EQ(wrapper.get_driver_version(), "");
}

TEST_F(nvapi_wrapper_test, the_expected_profile_already_active_gives_one_info_line_and_no_write)
{
    nvapi_simulation simulation;
    simulation.has_global_profile = true;
    simulation.global_profile = expected_profile_name;
    simulation.global_settings[ogl_triple_buffer_id] = 1;
    auto& wrapper = make(simulation);
    const std::string line = std::string("Using NVIDIA profile '") + expected_profile_name + "'.";
    const int before = count_logged(line, 0);
    const int overriding_before = count_logged("Overriding...");

    EXPECT_TRUE(wrapper.ensure_global_profile(expected_profile_name));
    EXPECT_TRUE(wrapper.enable_triple_buffering(true));

    EXPECT_EQ(count_logged(line, 0), before + 1);
    EXPECT_EQ(count_logged("Overriding..."), overriding_before);
    const auto requests = nvapi_driver::requests();
    EXPECT_FALSE(requests.has_global_profile);
    EXPECT_TRUE(requests.settings.empty());
}

TEST_F(nvapi_wrapper_test, a_missing_triple_buffering_setting_counts_as_disabled_and_is_overridden_silently)
{
    nvapi_simulation simulation;
    simulation.has_global_profile = true;
    simulation.global_profile = "Base Profile";
    simulation.applies_writes = true;
    auto& wrapper = make(simulation);
    const int get_failed_before = count_logged("NvAPI_DRS_GetSetting failed.");
    const int overriding_before = count_logged("Triple buffering is disabled. Overriding...", 1);

    EXPECT_TRUE(wrapper.enable_triple_buffering(true));
    EXPECT_TRUE(wrapper.is_triple_buffering_enabled());
    EXPECT_EQ(count_logged("NvAPI_DRS_GetSetting failed."), get_failed_before);
    EXPECT_EQ(count_logged("Triple buffering is disabled. Overriding...", 1), overriding_before + 1);

    EXPECT_TRUE(wrapper.ensure_global_profile(expected_profile_name));
    EXPECT_GE(count_logged("Wrong NVIDIA profile 'Base Profile'. Overriding...", 1), 1);
    EXPECT_EQ(nvapi_driver::current().global_profile, expected_profile_name);
    EXPECT_EQ(nvapi_driver::requests().saves, 2);
}

TEST_F(nvapi_wrapper_test, monitoring_takes_the_hottest_sensor_and_the_busiest_gpu)
{
    nvapi_simulation simulation;
    simulation.has_driver_version = true;
    simulation.driver_version = 53603;
    simulation.branch = "r535_00";
    simulation.gpus = {{{55, 60}, true, 30, true}, {{70}, true, 55, true}, {{99}, false, 90, false}};
    auto& wrapper = make(simulation);
    wrapper.poll();
    EXPECT_EQ(wrapper.get_gpu_temperature(), 70);
    EXPECT_EQ(wrapper.get_gpu_load(), 55.0);
    EXPECT_EQ(wrapper.get_driver_version(), "r535_00 - 53603");
}

TEST_F(nvapi_wrapper_test, without_the_library_nothing_is_ready_and_nothing_crashes)
{
    nvapi_simulation simulation;
    simulation.library_present = false;
    const int init_before = count_logged("nvapi_wrapper::nvapi_wrapper : NvAPI_Initialize failed.", 2);
    const int destroy_before = count_logged("nvapi_wrapper::~nvapi_wrapper : NvAPI_DRS_DestroySession failed.", 1);
    auto& wrapper = make(simulation);
    EXPECT_FALSE(wrapper.is_ready());
    EXPECT_EQ(count_logged("nvapi_wrapper::nvapi_wrapper : NvAPI_Initialize failed.", 2), init_before + 1);
    wrapper.poll();
    EXPECT_EQ(wrapper.get_gpu_temperature(), -1);
    EXPECT_EQ(wrapper.get_gpu_load(), -1.0);
    EXPECT_FALSE(wrapper.ensure_global_profile(expected_profile_name));
    EXPECT_FALSE(nvapi_driver::requests().has_global_profile);
    nvapi_wrapper::destroy();
    EXPECT_EQ(count_logged("nvapi_wrapper::~nvapi_wrapper : NvAPI_DRS_DestroySession failed.", 1), destroy_before + 1);
}

TEST_F(nvapi_wrapper_test, the_missing_gsync_board_is_reported_once_however_long_it_polls)
{
    for (int round = 0; round < 2; ++round) {
        auto& wrapper = make();
        for (int i = 0; i < 3; ++i)
            wrapper.gsync().update();
        EXPECT_FALSE(wrapper.gsync().has_sync_device());
        EXPECT_FALSE(wrapper.gsync().is_synchronized());
        EXPECT_EQ(wrapper.gsync().get_house_sync_rate(), 0.0);
    }
    EXPECT_EQ(count_logged("No nVidia GSync Devices found."), 1);
}

TEST_F(nvapi_wrapper_test, gsync_polling_switches_its_timer)
{
    auto& gsync = make().gsync();
    EXPECT_TRUE(gsync.is_enabled());
    EXPECT_TRUE(gsync.is_running());
    gsync.set_enabled(false);
    EXPECT_FALSE(gsync.is_enabled());
    EXPECT_FALSE(gsync.is_running());
    gsync.set_enabled(false);
    EXPECT_FALSE(gsync.is_running());
    gsync.set_enabled(true);
    EXPECT_TRUE(gsync.is_running());
}

TEST(nvcpl, the_control_panel_library_is_absent_and_reports_no_temperature)
{
    EXPECT_FALSE(platform::nvidia::nvcpl::instance().is_loaded());
    EXPECT_EQ(platform::nvidia::nvcpl::instance().get_temperature(), -1);
}

} // namespace
