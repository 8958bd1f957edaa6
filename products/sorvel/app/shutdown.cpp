#include "products/sorvel/app/shutdown.h"

#include "vesk/core/config_singleton.h"
#include "vesk/core/directory_manager.h"
#include "vesk/core/log_manager.h"
#include "vesk/core/observer_manager.h"
#include "vesk/core/undo_manager.h"
#include "vesk/font/font_manager.h"
#include "vesk/gl/engine.h"
#include "vesk/gl/gl_window_manager.h"
#include "vesk/gl/tex_manager.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"
#include "vesk/monitoring/monitoring_singleton.h"
#include "vesk/sg/model_library.h"
#include "vesk/show/color_correction_interface.h"
#include "vesk/socket/network_adapter_manager.h"
#include "vesk/socket/tcp_client_garbage_collector.h"
#include "vesk/threading/scoped_timer.h"

#include "platform/nvidia/nvapi_wrapper.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace sorvel {

namespace {

namespace fs = std::filesystem;

// Destroys a singleton only when it exists: a getter here would make an empty one just to delete it.
template <class T>
std::function<void()> shutdown_destroy()
{
    return [] {
        if (T::exists())
            T::destroy();
    };
}

// The configuration's menu setting that keeps the TCP client collector alive at exit.
constexpr int shutdown_keep_tcp_collector_setting = 57;

} // namespace

shutdown_list make_shutdown_list(std::function<void()> delete_application)
{
    shutdown_list list = {
        {"color_correction_interface", "Singleton - color_correction_interface - release cuda resources",
         [] { vesk::show::color_correction_interface::instance().release_gpu_resources(); }},
        {"buffer_pool", "", {}},
        {"application", "", std::move(delete_application)},
        {"color_correction_interface", "Singleton - color_correction_interface - destruction",
         [] { vesk::show::color_correction_interface::destroy(); }},
        {"varnix_interface", "Singleton - Varnix - destruction", {}},
        {"structured_light_auto_calibration", "Singleton - Dravo - destruction", {}},
        {"optitrack_manager", "Singleton - optitrack manager - unregister listener", {}},
        {"input_device_manager", "Singleton - input_device_manager - destruction", {}},
        {"audio_analysis_interface", "Singleton - audio_analysis_interface - destruction", {}},
        {"audio_device_manager", "Singleton - audio_device_manager - destruction", {}},
        {"asio_driver_manager", "Singleton - asio_driver_manager - destruction", {}},
        {"dmx_manager", "Singleton - artnet - destruction", {}},
        {"midi_interface", "Singleton - midi_interface - destruction", {}},
        {"matrix_switcher_device_manager", "Singleton - matrix_switcher_device_manager - destruction", {}},
        {"projector_device_manager", "Singleton - projector_device_manager - destruction", {}},
        {"light_sensor_config", "Singleton - light_sensor_config - destruction", {}},
        {"keyboard_mappable_module", "", {}},
        {"network_message_interface", "", {}},
        {"mapping_manager", "Singleton - mappable_io_module_manager - destruction", {}},
        {"depth_sensor_manager", "", {}},
        {"shadow_interface", "", {}},
        {"automation_plugins", "Releasing Automation Plugins", {}},
        {"log_writer", "", [] { vesk::log_manager::instance()->stop(); }},
        {"optitrack_manager", "", {}},
        {"light_fx_factory", "", {}},
        {"cue_interface", "", {}},
        {"network_adapter_manager", "", shutdown_destroy<vesk::socket::network_adapter_manager>()},
        {"network_switch_interface", "", {}},
        {"telumbra_manager", "", {}},
        {"tcp_client_garbage_collector", "",
         [] {
             if (!vesk::config_singleton::get_menu_setting(shutdown_keep_tcp_collector_setting))
                 shutdown_destroy<vesk::socket::tcp_client_garbage_collector>()();
         }},
        {"undo_manager", "", shutdown_destroy<vesk::undo_manager>()},
        {"config_singleton", "", shutdown_destroy<vesk::config_singleton>()},
        {"vglui_interface", "", shutdown_destroy<vesk::vglui::vglui_interface>()},
        {"nvapi_wrapper", "", shutdown_destroy<platform::nvidia::nvapi_wrapper>()},
        {"graph_manager", "", {}},
        {"buffer_pool", "", {}},
        {"audio_callback_list", "", {}},
        {"observer_manager", "", shutdown_destroy<vesk::observer_manager>()},
        {"clip_parameter_table", "", {}},
        {"monitoring_singleton", "", shutdown_destroy<vesk::monitoring::monitoring_singleton>()},
        {"font_manager", "", shutdown_destroy<vesk::font::font_manager>()},
        {"tex_manager", "", shutdown_destroy<vesk::gl::tex_manager>()},
        {"model_library", "", shutdown_destroy<vesk::sg::model_library>()},
        {"ui_settings", "", {}},
        {"gl_buffer_deletions", "", {}},
        {"gl_window_classes", "", {}},
        {"engine", "", shutdown_destroy<vesk::gl::engine>()},
        {"gl_window_manager", "",
         [] {
             if (vesk::gl::gl_window_manager::exists())
                 vesk::gl::gl_window_manager::instance()->end_window_system();
         }},
        {"directory_manager", "", shutdown_destroy<vesk::directory_manager>()},
        {"dx_input", "", {}},
        {"cursor_manager", "", {}},
        {"lt_code_settings", "", {}},
    };
    return list;
}

void run_shutdown(const shutdown_list& list)
{
    for (const auto& entry : list) {
        if (!entry.line.empty()) {
            std::printf("%s\n", entry.line.c_str());
            std::fflush(stdout);
        }
        if (entry.name == "application") {
            vesk::scoped_timer timing("~application()");
            if (entry.action)
                entry.action();
            continue;
        }
        if (entry.action)
            entry.action();
    }
    std::printf("Sorvel - quit - done\n");
    std::fflush(stdout);
}

bool remove_run_temporary_folder(const std::string& project_folder, const std::string& temporary_folder,
                                 bool made_by_this_run, std::string& reason)
{
    if (!made_by_this_run) {
        reason = "it was there before this run";
        return false;
    }
    struct stat info {};
    if (::lstat(temporary_folder.c_str(), &info) != 0)
        return true; // already gone
    if (!S_ISDIR(info.st_mode)) {
        reason = S_ISLNK(info.st_mode) ? "it is a link" : "it is not a folder";
        return false;
    }
    std::error_code ec;
    const fs::path project = fs::weakly_canonical(project_folder, ec);
    const fs::path folder = fs::weakly_canonical(temporary_folder, ec);
    if (ec || project.empty()) {
        reason = "its place cannot be read: " + ec.message();
        return false;
    }
    const auto relative = folder.lexically_relative(project);
    if (relative.empty() || relative == "." || *relative.begin() == "..") {
        reason = "it is not inside the project folder " + project.string();
        return false;
    }
    // remove_all removes links as links: nothing outside is reached through one.
    fs::remove_all(folder, ec);
    if (ec) {
        reason = ec.message();
        return false;
    }
    return true;
}

void remove_empty_config_tmp(const std::string& project_folder)
{
    std::error_code ec;
    const fs::path folder = fs::path(project_folder) / "config" / "tmp";
    if (fs::is_directory(fs::symlink_status(folder, ec)) && fs::is_empty(folder, ec))
        fs::remove(folder, ec);
}

} // namespace sorvel
