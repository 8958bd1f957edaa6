// The model's frame: pre_update, the 25 steps of timer_update in their fixed order, post_update, the profiler
// and diagram refreshes, the fade, and the time synchronisation on the 5 ms timer thread.
//
// A step whose subsystem does not exist yet keeps its place as an empty slot (a comment says what it will
// do), so that the subsystems that arrive later fill it without reordering the frame.
#include "products/sorvel/app/sorvel_model.h"

#include "products/sorvel/app/crash_handling.h"
#include "products/sorvel/app/views.h"
#include "products/sorvel/project/data.h"
#include "products/sorvel/remote/remote_connexion.h"

#include "vesk/core/config_singleton.h"
#include "vesk/core/log_manager.h"
#include "vesk/core/log_stream.h"
#include "vesk/gl/cuda/cuvid_decoder_manager.h"
#include "vesk/gl/tex_manager.h"
#include "vesk/gl/ui/vglui/container.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"
#include "vesk/monitoring/monitoring_singleton.h"
#include "vesk/monitoring/profile_scope.h"
#include "vesk/monitoring/view/monitoring_diagram.h"
#include "vesk/timing/clock/clocks.h"

#include <chrono>
#include <exception>
#include <set>
#include <thread>

namespace sorvel {

namespace sorvel_model_update_detail {
constexpr const char* module = "sorvel.model";
// Interface lock mode 1: the system sleeps; the frame then waits this long.
constexpr int32_t lock_mode_sleep = 1;
constexpr int64_t system_sleep_ms = 100;
constexpr uint64_t computer_data_period_ms = 200;
constexpr uint64_t profiler_panel_period_ms = 1000;
constexpr uint64_t sync_interval_time_master_ms = 33;
constexpr uint64_t sync_interval_ms = 100;
constexpr int first_sync_rounds = 5;
constexpr int64_t first_sync_pause_ms = 100;

// A step that runs inside the profiler scope of its name.
template <class F>
void profiled(const char* name, F&& step)
{
    vesk::monitoring::profile_scope scope(name);
    step();
}

bool container_shown(int32_t id)
{
    if (!vesk::vglui::vglui_interface::exists())
        return false;
    vesk::vglui::container* window = vesk::vglui::vglui_interface::instance()->find_container(id);
    return window && window->visible_flag() && !window->is_minimized();
}

bool ui_shown()
{
    return vesk::vglui::vglui_interface::exists() && vesk::vglui::vglui_interface::instance()->is_shown();
}
} // namespace sorvel_model_update_detail

uint64_t sorvel_model::now_ms() const
{
    return settings_.clock ? settings_.clock() : vesk::timing::get_milliseconds64();
}

int64_t sorvel_model::fade_now_ms() const
{
    return settings_.fade_clock ? settings_.fade_clock() : vesk::timing::get_time_ms();
}

void sorvel_model::set_desktop_control(std::unique_ptr<desktop_control> control)
{
    desktop_ = control ? std::move(control) : std::make_unique<desktop_control>();
}

bool sorvel_model::log_repeated_warning(const std::string& text)
{
    // The first occurrence is logged as it is; later ones at most once per period, with the note that it
    // happened several times, so that a condition that holds every frame does not fill the log.
    const uint64_t now = now_ms();
    if (repeated_warning_logged_ &&
        now - last_repeated_warning_ms_ < uint64_t(std::max<int64_t>(settings_.repeated_warning_period_ms, 0)))
        return false;
    const bool repeated = repeated_warning_logged_;
    repeated_warning_logged_ = true;
    last_repeated_warning_ms_ = now;
    int32_t level = vesk::log_level::warning;
    vesk::log_manager::instance()->log(repeated ? text + vesk::repeated_report_note : text, level, "",
                                       vesk::timing::date_time::now());
    return true;
}

// --- The frame ----------------------------------------------------------------------------------------------

void sorvel_model::pre_update()
{
    show_frame_start();
    // (The node graphs' updated-in-this-frame flags are cleared here once the graph manager exists: each graph
    // evaluates on demand, at most once a frame.)
}

void sorvel_model::timer_update()
{
    using namespace sorvel_model_update_detail;
    last_update_steps_.clear();
    const auto ran = [this](size_t step) { last_update_steps_.push_back(update_step_names()[step - 1]); };

    if (!first_frame_done_) {
        // The frame's own state starts with the first frame.
        first_frame_done_ = true;
        const sorvel_data& local = local_data();
        foreground_lock_ = !local.ui_options.force_foreground_application;
        crash_restart_ = !vesk::config_singleton::instance()->get_restart_on_thread_crash();
        computer_data_timer_ms_ = now_ms();
        autosave_timer_ms_ = computer_data_timer_ms_;
    }

    update_linked_outputs();
    ran(1);
    update_server_names();
    ran(2);
    if (local_data().ui_options.auto_move_windows) {
        auto_move_foreground_window();
        ran(3);
    }
    update_sleep_prevention();
    ran(4);
    update_foreground_lock();
    ran(5);
    update_main_role();
    ran(6);
    update_crash_filter();
    ran(7);
    if (interface_lock_mode_ == lock_mode_sleep) {
        update_system_sleep();
        ran(8);
    }
    profiled("receive_system_state", [this] { receive_system_state(); });
    ran(9);
    profiled("update_interface", [this] { update_interface(); });
    ran(10);
    update_mapping_context();
    ran(11);
    profiled("process_show_control_messages", [this] { process_show_control_messages(); });
    ran(12);
    profiled("process_hovrane_messages", [this] { process_hovrane_messages(); });
    ran(13);
    update_device_hosting();
    ran(14);
    update_computer_data();
    ran(15);
    update_autosave();
    ran(16);
    profiled("network_update", [this] { network_update(); });
    ran(17);
    profiled("mappings", [this] { update_mappings(); });
    ran(18);
    profiled("io_module_interface_", [this] { update_io_modules(); });
    ran(19);
    profiled("controller_update", [this] { update_controller(); });
    ran(20);
    profiled("update_active_cues", [this] { update_active_cues(); });
    ran(21);
    profiled("tex_manager", [this] { release_textures(); });
    ran(22);
    profiled("cuvid_decoder_manager", [this] { trim_decoder_pool(); });
    ran(23);
    profiled("update_corvax", [this] { update_camera_tracking(); });
    ran(24);
    profiled("vglui_view_update", [this] { update_vglui_view(); });
    ran(25);
}

// 1.
void sorvel_model::update_linked_outputs()
{
    const sorvel_data& local = local_data();
    std::set<int32_t> linked;
    if (local.sorvel_type != sorvel_type_controller)
        for (const sorvel_output& output : local.outputs)
            linked.insert(output.linked_output);
    linked_outputs_.assign(linked.begin(), linked.end());
    scene_take_linked_outputs();
}

// 2.
void sorvel_model::update_server_names()
{
    data_->refresh_server_names();
}

// 3.
bool sorvel_model::auto_move_foreground_window()
{
    // (Moving a foreign window back onto the controller's screen needs the desktop's window list, which the
    // window layer does not offer: nothing is moved.)
    return false;
}

// 4.
void sorvel_model::update_sleep_prevention()
{
    desktop_->keep_awake(local_data().ui_options.disable_sleep_mode);
}

// 5.
void sorvel_model::update_foreground_lock()
{
    const bool wanted = local_data().ui_options.force_foreground_application;
    if (wanted != foreground_lock_) {
        foreground_lock_ = wanted;
        const int32_t result = desktop_->lock_foreground(foreground_lock_);
        vesk::log_info << "Lock : " << int(foreground_lock_) << " - result: " << result << "" << vesk::log_end();
    }
    if (!foreground_lock_ || !desktop_->other_application_in_front())
        return;
    const std::optional<std::string> path = desktop_->foreground_process_path();
    std::string text = "Another foreground application detected - ";
    text += path ? " process name: " + *path : std::string("Unable to get process name.");
    const bool said = log_repeated_warning(text);
    const bool restored = desktop_->restore_foreground();
    // The restore is said with the warning: both would otherwise come every frame.
    if (said)
        vesk::log_info << "Restored to foreground : " << int(restored) << "" << vesk::log_end();
}

// 6.
void sorvel_model::update_main_role()
{
    const int32_t type = local_data().sorvel_type;
    const bool main_role = type == sorvel_type_controller || type == sorvel_type_display_master;
    vesk::annotated_lock lock(state_mutex_);
    is_main_role_ = main_role;
}

// 7.
void sorvel_model::update_crash_filter()
{
    const bool restart = vesk::config_singleton::instance()->get_restart_on_thread_crash();
    if (restart == crash_restart_)
        return;
    crash_restart_ = restart;
    // The crash handlers are installed at start-up; what changes here is whether a fatal report restarts.
    set_crash_restart(crash_restart_);
}

// 8.
void sorvel_model::update_system_sleep()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(sorvel_model_update_detail::system_sleep_ms));
}

// 9.
void sorvel_model::receive_system_state()
{
    receive_cluster_messages();
}

// 10.
void sorvel_model::update_interface()
{
    using namespace sorvel_model_update_detail;
    if (!application_)
        return;
    application_->update_vglui(model_ids::log_window);
    if (!ui_shown())
        return;
    for (const int32_t id : {model_ids::network_monitor, model_ids::output_control, model_ids::scene_editor,
                             model_ids::settings_page, model_ids::scene_editor_panels})
        application_->update_vglui(id);
    // (The input-session panel updates itself here, and the Texture Explorer rebuilds its list while it is
    // visible, once they exist.)
}

// 11.
void sorvel_model::update_mapping_context()
{
    // (The mapping manager is given the current sequence, sub-sequence and selected clip once the show and the
    // mapping manager exist.)
}

// 12.
void sorvel_model::process_show_control_messages()
{
    run_show_control_step();
}

// 13.
void sorvel_model::process_hovrane_messages()
{
    run_hovrane_step();
}

// 14.
sorvel_model::device_hosting sorvel_model::decide_device_hosting(const std::string& local_ip_id, bool is_time_master,
                                                                 bool is_main_role, bool offline,
                                                                 const host_choices& choices)
{
    device_hosting hosting;
    hosting.main = is_time_master && is_main_role;
    if (!choices.io_master.empty())
        hosting.main = choices.io_master == local_ip_id;
    // "-inactive-" names no server: the family then runs nowhere.
    const auto runs_here = [&](const std::string& choice) {
        return (hosting.main && choice.empty()) || choice == local_ip_id;
    };
    hosting.io_modules = hosting.main && !offline;
    hosting.depth_sensors = runs_here(choices.ds_master);
    hosting.camera_tracking = runs_here(choices.corvax_master);
    hosting.structured_light = runs_here(choices.autocalib_master);
    hosting.dmx = runs_here(choices.dmx_master);
    hosting.input_devices = hosting.structured_light || hosting.camera_tracking;
    return hosting;
}

void sorvel_model::update_device_hosting()
{
    bool time_master = false;
    bool main_role = false;
    {
        vesk::annotated_lock lock(state_mutex_);
        time_master = is_time_master_;
        main_role = is_main_role_;
    }
    const data_settings& settings = data_->settings();
    host_choices choices{settings.corvax_master, settings.autocalib_master, settings.dmx_master, settings.ds_master,
                         settings.io_master};
    device_hosting_ =
        decide_device_hosting(local_data().ip_id, time_master, main_role, network_communication_->is_paused(), choices);
    // (Each family's manager is enabled or disabled here once the device framework, the depth sensors, the
    // tracking hub, the structured-light calibration and the DMX manager exist.)
}

// 15.
void sorvel_model::update_computer_data()
{
    count_frame_for_fps();
    const uint64_t now = now_ms();
    if (now - computer_data_timer_ms_ <= sorvel_model_update_detail::computer_data_period_ms)
        return;
    computer_data_timer_ms_ = now;
    send_system_state();
}

// 16.
void sorvel_model::update_autosave()
{
    const data_settings& settings = data_->settings();
    if (!settings.autosave_enable)
        return;
    const uint64_t now = now_ms();
    if (float(now - autosave_timer_ms_) <= settings.autosave_frequency * 60000.0f)
        return;
    autosave_timer_ms_ = now;
    if (!vesk::vglui::vglui_interface::exists())
        return;
    vesk::vglui::event save;
    save.id = model_ids::incremental_save;
    vesk::vglui::vglui_interface::instance()->send_event(save);
}

// 17.
void sorvel_model::network_update()
{
    remote_connexion_->update();
    announce_name();
}

// 18.
void sorvel_model::update_mappings()
{
    // (The mapping manager's panels and queued mapping events, once it exists.)
}

// 19.
void sorvel_model::update_io_modules()
{
    io_modules_.update();
}

// 20.
void sorvel_model::update_controller()
{
    if (application_)
        application_->controller_update();
}

// 21.
void sorvel_model::update_active_cues()
{
    // (The cue interface runs its active cues, once it exists.)
}

// 22.
void sorvel_model::release_textures()
{
    if (vesk::gl::tex_manager::exists())
        vesk::gl::tex_manager::instance()->gc_release();
}

// 23.
void sorvel_model::trim_decoder_pool()
{
    // The pool exists once a clip asked for a decoder; trimming must not make it.
    if (vesk::gl::cuda::cuvid_decoder_manager::exists())
        vesk::gl::cuda::cuvid_decoder_manager::instance()->trim();
}

// 24.
void sorvel_model::update_camera_tracking()
{
    // (The camera-tracking feed hands the chosen preset's cameras to the tracking device, once it exists.)
}

// 25.
void sorvel_model::update_vglui_view()
{
    // 1. The fade level.
    const int64_t now = fade_now_ms();
    double level = fade_origin_;
    if (fade_start_ms_ != 0 && now >= fade_start_ms_) {
        const int64_t elapsed = now - fade_start_ms_;
        if (elapsed < fade_duration_ms_) {
            const double t = double(elapsed) / double(fade_duration_ms_);
            level = (1.0 - t) * fade_origin_ + fade_target_ * t;
        } else {
            fade_start_ms_ = 0;
            fade_origin_ = fade_target_;
            level = fade_target_;
        }
    }
    fade_level_ = level;
    if (application_)
        application_->set_fade(level);

    // 2. The event held back until the fade has ended.
    if (pending_fade_event_.id > 0 && !is_fade_running()) {
        if (application_)
            application_->show_dialogs(false);
        vesk::vglui::event pending = pending_fade_event_;
        on_event(pending);
    }

    // 3. (The colour-correction interface's per-frame update, once it exists.)
    // 4.
    update_media_tasks();
    // 5. (The render-to-file module's start switches the canvas view, once the show exists.)
}

bool sorvel_model::is_fade_running() const
{
    return fade_start_ms_ != 0 && fade_now_ms() >= fade_start_ms_;
}

void sorvel_model::fade_to(double level)
{
    fade_target_ = level;
    fade_start_ms_ = fade_now_ms();
}

void sorvel_model::update_media_tasks()
{
    vesk::media::media_system& media = data_->get_media_system();
    // (While the structured-light calibration acquires, the media task manager pauses; it resumes after. Both
    // wait for the calibration and the task manager to exist.)
    vesk::media::media_system_preferences preferences = media.get_preferences();
    preferences.ip_addr_ex_system.clear();
    for (const sorvel_data* server : data_->get_all_sorvel_data())
        if (server->sorvel_type == sorvel_type_corvax)
            preferences.ip_addr_ex_system.push_back(server->ip_id);
    // Identical preferences only mark the preference view; the modules apply them when they exist.
    media.set_preferences(preferences);
}

void sorvel_model::post_update()
{
    // (The mapping manager's per-frame inputs are cleared first once it exists.)
    io_modules_.post_update();
    post_update_scene();
}

void sorvel_model::update_profiler_view()
{
    using namespace sorvel_model_update_detail;
    auto* profiler = vesk::monitoring::monitoring_singleton::instance();
    const std::shared_ptr<vesk::monitoring::profiler_repository_v1>& first = profiler->repository_v1();
    if (!ui_shown()) {
        first->set_enabled(false);
        return;
    }
    const uint64_t now = now_ms();
    if (!profiler_panel_timer_started_) {
        profiler_panel_timer_started_ = true;
        profiler_panel_timer_ms_ = now;
    }
    if (now - profiler_panel_timer_ms_ > profiler_panel_period_ms) {
        if (container_shown(model_ids::profiler_window)) {
            first->set_enabled(true);
            first->build_panel(*vesk::vglui::vglui_interface::instance()->find_container(model_ids::profiler_window));
            first->reset_period();
        } else {
            first->set_enabled(false);
        }
        profiler_panel_timer_ms_ = now;
    }
    // The second profiler's window (130003506) is refreshed by its monitoring view, which the panel wiring
    // updates every frame while it is shown.
}

void sorvel_model::update_gpu_monitoring()
{
    if (gpu_diagram_ && sorvel_model_update_detail::ui_shown())
        gpu_diagram_->update_window();
}

void sorvel_model::update_network_activity()
{
    if (network_diagram_ && sorvel_model_update_detail::ui_shown())
        network_diagram_->update_window();
}

// --- The 5 ms synchronisation timer (its own thread) ---------------------------------------------------------

void sorvel_model::timer_update_sync()
{
    using namespace sorvel_model_update_detail;
    try {
        if (network_communication_->is_paused())
            return;
        bool role = false;
        uint64_t interval = sync_interval_ms;
        {
            vesk::annotated_lock lock(state_mutex_);
            role = is_main_role_;
            if (is_time_master_)
                interval = sync_interval_time_master_ms;
        }
        if (role && first_sync_) {
            first_sync_ = false;
            for (int i = 0; i < first_sync_rounds; ++i) {
                time_sync_receive();
                std::this_thread::sleep_for(std::chrono::milliseconds(first_sync_pause_ms));
            }
        }
        const uint64_t now = now_ms();
        if (role && now - last_sync_send_ms_ > interval) {
            last_sync_send_ms_ = now;
            time_sync_send();
        }
        time_sync_receive();
        const bool heard_own = time_sync_heard_own_message();
        vesk::annotated_lock lock(state_mutex_);
        is_time_master_ = heard_own;
    } catch (...) {
        vesk::log_error << vesk::log_module(module) << "sorvel_model : exception during UDP send/receive sync"
                        << vesk::log_end();
    }
}

void sorvel_model::time_sync_receive()
{
    show_time_sync_receive();
}

void sorvel_model::time_sync_send()
{
    show_time_sync_send();
}

bool sorvel_model::time_sync_heard_own_message()
{
    return show_time_sync_is_master();
}

bool sorvel_model::is_main_role()
{
    vesk::annotated_lock lock(state_mutex_);
    return is_main_role_;
}

bool sorvel_model::is_time_master()
{
    vesk::annotated_lock lock(state_mutex_);
    return is_time_master_;
}

bool sorvel_model::is_master()
{
    vesk::annotated_lock lock(state_mutex_);
    return is_master_;
}

void sorvel_model::set_master(bool master)
{
    vesk::annotated_lock lock(state_mutex_);
    is_master_ = master;
}

} // namespace sorvel
