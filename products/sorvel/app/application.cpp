#include "products/sorvel/app/application.h"

#include "products/sorvel/app/shutdown.h"
#include "products/sorvel/project/data.h"
#include "products/sorvel/project/sorvel_data.h"

#include "vesk/core/directory_manager.h"
#include "vesk/core/log_manager.h"
#include "vesk/core/log_stream.h"
#include "vesk/font/font_manager.h"
#include "vesk/gl/gl_context.h"
#include "vesk/gl/gl_manager.h"
#include "vesk/gl/gl_window_manager.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"
#include "vesk/media/fx/fx_discovery.h"
#include "vesk/media/fx/fx_registration.h"
#include "vesk/media/fx/light_fx_factory.h"
#include "vesk/media/fx/ndi_output_fx.h"
#include "vesk/monitoring/monitoring_singleton.h"
#include "vesk/show/media_decoders.h"
#include "vesk/system/event_log.h"
#include "vesk/threading/action_queue.h"

#include <filesystem>
#include <system_error>

namespace sorvel {

namespace {

application* application_current = nullptr;

constexpr const char* application_event_source = "Sorvel";

// A profiler scope of the frame; the frame's scope names are the design's.
void application_begin(const char* name)
{
    vesk::monitoring::monitoring_singleton::instance()->begin_profile(name);
}

void application_end(const char* name)
{
    vesk::monitoring::monitoring_singleton::instance()->end_profile(name);
}

} // namespace

application* current_application()
{
    return application_current;
}

application::application(sorvel_model_settings settings)
    : model_(std::make_unique<sorvel_model>(std::move(settings))), controller_(std::make_unique<sorvel_controller>())
{
    // The first call names the owner thread: this one, the main thread.
    vesk::action_queue::instance();
    application_current = this;
}

application::~application()
{
    // A signal ends the run without the Quit command's workspace save: the layout as it is now goes into the
    // exit save, not the one of the last save.
    if (vesk::vglui::vglui_interface::exists())
        controller_->vglui_save_workspace(0);
    // A project whose load failed is not replaced: the model refuses the save and says why.
    model_->save_at_exit(options_.default_project);
    if (!options_.project_folder.empty())
        remove_empty_config_tmp(options_.project_folder);
    const std::string shutting_down = std::string(vesk::log_manager::version_text) + " is shutting down";
    vesk::log_info << shutting_down << vesk::log_end();
    vesk::win32::write_to_event_log(application_event_source, shutting_down, vesk::system::event_log_information);
    // The node graphs would be deleted here once they exist.
    if (!options_.temporary_folder.empty()) {
        std::string reason;
        if (!remove_run_temporary_folder(options_.project_folder, options_.temporary_folder,
                                         options_.temporary_folder_made, reason) &&
            options_.temporary_folder_made) {
            vesk::log_warning << "The temporary folder " << options_.temporary_folder << " is kept: " << reason
                              << vesk::log_end();
        }
    }
    if (vesk::gl::manager::exists())
        vesk::gl::manager::destroy();
    controller_.reset();
    vesk::media::fx::ndi_source_fx::set_server_list_source({});
    model_.reset();
    if (application_current == this)
        application_current = nullptr;
}

bool application::init(const application_options& options)
{
    options_ = options;
    const auto progress = [&](const char* text) {
        if (options_.progress)
            options_.progress(text);
    };

    // 1. Bind the parts together.
    model_->set_application(this);
    controller_->attach_model(model_.get());
    controller_->set_application(this);
    set_controller(controller_.get());
    set_model(model_.get());

    progress("Network Initialization...");
    model_->set_forced_network_adapter(options_.subnet);
    model_->start_network();
    set_initialized(false);

    progress("OpenGL Initialization...");
    views::init(model_->local_data().auto_window_creation);
    vesk::gl::manager::instance();

    // The node-graph modules join here once they are built.
    progress("FXs Initialization...");
    // Every effect, registered in the shared context (registrations compile their classes' shared programs)
    // before a project makes layers; the transform effect among them places and blends every layer.
    if (vesk::gl::gl_context* context = get_shared_gl_context(); context != nullptr) {
        context->make_current();
        vesk::media::fx::light_fx_factory::instance().context().set_base_folder(
            vesk::directory_manager::instance()->get_directory(vesk::program_directory) + "../../../");
        // Effects described in the effects folder and plug-ins of the project's plugins folder come first, so a
        // built-in of the same name replaces them.
        vesk::media::fx::discover_fx(vesk::media::fx::light_fx_factory::instance(),
                                     vesk::directory_manager::instance()->get_directory(vesk::effects_directory), {},
                                     vesk::directory_manager::instance()->get_directory(vesk::plugins_directory));
        vesk::media::fx::register_builtin_fx();
    }
    // NDI outputs offer the cluster's servers: the configured hosts that have a known address.
    vesk::media::fx::ndi_source_fx::set_server_list_source([model = model_.get()] {
        return vesk::media::fx::ndi_source_fx::cluster_server_names(model->get_network_communication());
    });
    // Media clips play through the media player with the video and audio decoders.
    vesk::show::install_media_decoders();

    progress("Fonts & Skins Initialization...");
    auto* directories = vesk::directory_manager::instance();
    auto* ui = vesk::vglui::vglui_interface::instance();
    if (vesk::gl::gl_context* context = get_shared_gl_context(); context != nullptr)
        context->make_current();
    ui->reload_skin(directories->get_directory(vesk::skins_directory));
    vesk::font::font_manager::instance()->set_font_directory(directories->get_directory(vesk::fonts_directory));
    vesk::font::font_description default_font("default_font", 11);
    default_font.colour = {1.0, 1.0, 1.0, 1.0};
    ui->set_default_font(default_font);

    // Stage-automation plug-ins join here once they are built.
    progress("Plugins Initialization...");

    progress("Loading Project...");
    controller_->init();
    std::error_code ec;
    const bool has_default_project = std::filesystem::exists(options_.default_project, ec);
    const bool loaded = !has_default_project || model_->load(options_.default_project);
    // A first start, or a project that was refused: this server runs as the Display Master of an empty project,
    // so that its UI shows and the user can choose what to do.
    if (!has_default_project) {
        model_->local_data().sorvel_type = sorvel_type_display_master;
        vesk::log_info << "No default project " << options_.default_project
                       << " yet: this server starts as Display Master; the project is saved there at exit."
                       << vesk::log_end();
    } else if (!loaded) {
        model_->local_data().sorvel_type = sorvel_type_display_master;
        vesk::log_warning << "The default project " << options_.default_project
                          << " was refused: this server runs an empty project as Display Master, and leaves the "
                             "file as it is at exit."
                          << vesk::log_end();
    }
    const int32_t type = model_->local_data().sorvel_type;
    if ((type != sorvel_type_controller && type != sorvel_type_display_master) || options_.no_gui)
        controller_->set_ui_shown(false);

    if (options_.close_splash)
        options_.close_splash();
    set_initialized(true);
    show_dialogs(true);
    return loaded;
}

void application::start()
{
    set_console_visible(false);
    // What arrives from the network wakes the loop, which runs the frame's message steps at once.
    model_->get_network_communication().set_arrival_listener(wake_main_loop);
    // Show-control lines are read by the loop itself when they end its wait: a controller's line waits for
    // no other thread before its reply.
    show_control_wait_handle_ = model_->get_network_communication().get_show_control_wait_handle();
    if (show_control_wait_handle_ >= 0) {
        vesk::gl::gl_window_manager::add_wait_handle(show_control_wait_handle_, note_main_loop_wake);
        model_->get_network_communication().set_show_control_read_by_owner(true);
    }
    // The same for the other servers' state messages: their bytes end the wait, and the frame's cluster step
    // reads them.
    link_wait_handle_ = model_->get_network_communication().get_link_wait_handle();
    if (link_wait_handle_ >= 0) {
        vesk::gl::gl_window_manager::add_wait_handle(link_wait_handle_, note_main_loop_wake);
        model_->get_network_communication().set_links_read_by_owner(true);
    }
    if (vesk::gl::gl_context* context = get_shared_gl_context(); context != nullptr)
        context->make_current();
}

void application::stop()
{
    if (show_control_wait_handle_ >= 0) {
        model_->get_network_communication().set_show_control_read_by_owner(false);
        vesk::gl::gl_window_manager::remove_wait_handle(show_control_wait_handle_);
        show_control_wait_handle_ = -1;
    }
    if (link_wait_handle_ >= 0) {
        model_->get_network_communication().set_links_read_by_owner(false);
        vesk::gl::gl_window_manager::remove_wait_handle(link_wait_handle_);
        link_wait_handle_ = -1;
    }
    model_->get_network_communication().set_arrival_listener({});
    set_console_visible(true);
}

void application::timer_update()
{
    if (profiling_between_frames_)
        application_end("application - anti-timer update");
    profiling_between_frames_ = false;

    vesk::gl::gl_context* context = get_shared_gl_context();
    if (context == nullptr)
        return;
    context->make_current();

    application_begin("application - execute actions");
    vesk::action_queue::instance()->execute();
    application_end("application - execute actions");

    application_begin("application - pre update");
    model_->pre_update();
    application_end("application - pre update");

    application_begin("application - timer update win32");
    model_->timer_update();
    application_end("application - timer update win32");

    application_begin("application - view update");
    update_views();
    vesk::vglui::vglui_interface::instance()->clear_fullscreen_left();
    application_end("application - view update");

    application_begin("application - post update");
    model_->post_update();
    application_end("application - post update");

    model_->update_profiler_view();
    model_->update_gpu_monitoring();
    model_->update_network_activity();

    if (vesk::gl::gl_context* again = get_shared_gl_context(); again != nullptr)
        again->make_current();
    application_begin("application - anti-timer update");
    profiling_between_frames_ = true;
}

void application::message_update()
{
    vesk::gl::gl_context* context = get_shared_gl_context();
    if (context == nullptr)
        return;
    context->make_current();
    model_->message_update();
}

void application::timer_update_sync()
{
    application_begin("timer_update_sync");
    model_->timer_update_sync();
    application_end("timer_update_sync");
}

bool application::accurate_vsync() const
{
    return model_->get_data().settings().accurate_vsync;
}

double application::vsync_frames_per_second() const
{
    return model_->get_data().settings().vsync_fps;
}

main_loop_client application::loop_client()
{
    main_loop_client client;
    client.start = [this] { start(); };
    client.frame = [this] { timer_update(); };
    client.messages = [this] { message_update(); };
    client.stop = [this] { stop(); };
    client.sync = [this] { timer_update_sync(); };
    client.frames_per_second = [this] { return vsync_frames_per_second(); };
    client.accurate_vsync = [this] { return accurate_vsync(); };
    return client;
}

} // namespace sorvel
