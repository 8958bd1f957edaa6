// Construction and teardown of the product model, and the second half of its construction
// (complete_construction): naming the local server, choosing the cluster's adapter, the records of the
// configured hosts, and the wiring into the components that exist.
#include "products/sorvel/app/project_section_owners.h"
#include "products/sorvel/app/scene_wiring.h"
#include "products/sorvel/app/show_wiring.h"
#include "products/sorvel/app/sorvel_model.h"

#include "products/sorvel/app/remote_calibration_exchange.h"
#include "products/sorvel/app/remote_information.h"
#include "products/sorvel/project/data.h"
#include "products/sorvel/remote/remote_connexion.h"
#include "vesk/show/show_interface.h"

#include "platform/nvidia/nvapi_wrapper.h"
#include "vesk/core/directory_manager.h"
#include "vesk/core/log_manager.h"
#include "vesk/core/log_stream.h"
#include "vesk/core/string_utils.h"
#include "vesk/font/font_manager.h"
#include "vesk/gl/cuda/cuda_manager.h"
#include "vesk/monitoring/view/monitoring_diagram.h"
#include "vesk/socket/network_adapter_manager.h"
#include "vesk/socket/network_log_manager.h"
#include "vesk/system/os_tools.h"
#include "vesk/threading/scoped_timer.h"
#include "vesk/timing/clock/clocks.h"

namespace sorvel {

namespace sorvel_model_construction_detail {
// The name this server has in the cluster and in the project: the cluster setting's name when one is given
// (several servers on one machine, tests), else the computer's host name; lower case either way.
std::string local_server_name_of(const vesk::socket::network_communication_settings& cluster)
{
    const std::string name =
        cluster.host_name.empty() ? vesk::system::system_tools::get_computer_name() : cluster.host_name;
    return vesk::string_utils::to_lower(name.empty() ? std::string("localhost") : name);
}
} // namespace sorvel_model_construction_detail

sorvel_model_settings standalone_model_settings(const std::string& host_name)
{
    sorvel_model_settings settings;
    auto& cluster = settings.cluster;
    cluster.host_name = host_name;
    cluster.cluster_udp_port = 0;
    cluster.tcp_port = 0;
    cluster.first_tcp_port = 0;
    cluster.show_control_port = 0;
    cluster.hovrane_port = 0;
    cluster.use_config_file = false;
    settings.remote_port = 0;
    settings.network_log_port = 0;
    settings.make_monitoring_diagrams = false;
    return settings;
}

sorvel_model::sorvel_model(sorvel_model_settings settings)
    : settings_(std::move(settings)), data_(std::make_unique<data>()), desktop_(std::make_unique<desktop_control>())
{
    // The remote connection takes peers of this machine and hosts of the cluster's directory only.
    remote_connexion_settings remote;
    remote.port = settings_.remote_port;
    remote.host_check = [this](const std::string& address) {
        return is_loopback_address(address) ||
               (network_communication_ && network_communication_->is_trusted_peer(address));
    };
    remote_connexion_ = std::make_unique<remote_connexion>(std::move(remote));

    network_communication_ = std::make_unique<vesk::socket::network_communication>(settings_.cluster);
    vesk::network_log_settings log_settings;
    log_settings.port = settings_.network_log_port;
    network_log_ = std::make_unique<vesk::network_log_manager>(log_settings);
    network_communication_->set_network_log(network_log_.get());

    // (I/O manager: the device modules arrive with the device framework.)

    current_project_ = "default";
    read_registry_string(settings_.registry_key, "CurrentProject", current_project_);

    if (settings_.make_monitoring_diagrams) {
        gpu_diagram_ = vesk::monitoring::monitoring_diagram::make_gpu_diagram(
            [] { return platform::nvidia::nvapi_wrapper::instance()->get_gpu_load(); });
        network_diagram_ = vesk::monitoring::monitoring_diagram::make_network_activity_diagram(
            [this] { return get_network_activity(); });
    }

    // A fade from 0 to 0 runs for the first second: the windows start black and the first view update
    // brightens them.
    fade_target_ = 0.0;
    fade_start_ms_ = fade_now_ms();

    complete_construction();
}

sorvel_model::~sorvel_model()
{
    {
        vesk::scoped_timer timing("~sorvel_model()", settings_.clock);
        // The show's time sync trusts through the cluster communication, and the show observes the media
        // system: it goes before both.
        show_wiring_.reset();
        // The samplers run on the diagrams' own timers: they stop before anything they read goes.
        gpu_diagram_.reset();
        network_diagram_.reset();
        // (The media system's transfers between servers are not connected to the cluster yet: nothing to
        // detach.)
    }
    // Then the members in the reverse order of their construction: the network log stops before the cluster
    // communication that feeds it goes, and lines are no longer queued for it.
    vesk::log_manager::instance()->set_forward_enabled(false);
    if (network_log_)
        network_log_->stop();
    network_communication_.reset();
    network_log_.reset();
    remote_connexion_.reset();
    data_.reset();
}

void sorvel_model::complete_construction()
{
    namespace detail = sorvel_model_construction_detail;
    // 1. The local server's name.
    const std::string local_name = detail::local_server_name_of(settings_.cluster);
    data_->set_local_name(local_name);
    vesk::log_manager::instance()->set_local_server(local_name);

    // 2. The cluster's adapter: the forced one, else (when the installation asks for it) the machine's first
    //    non-loopback adapter; otherwise the cluster stays where its settings put it (the loopback).
    uint32_t id = forced_network_adapter_;
    if (id == 0 && settings_.select_default_adapter) {
        vesk::socket::network_adapter adapter;
        if (vesk::socket::network_adapter_manager::instance()->get_first_non_loopback(adapter))
            id = adapter.network_id;
    }
    if (id != 0) {
        data_->settings().local_network_id = id;
        network_communication_->set_network_id(id);
        // (The time engine and the structured-light calibration select it once they synchronise over the
        // network.)
    }

    // 3. A record for every configured host other than this server (names compare exactly).
    for (const std::string& host : network_communication_->get_hosts_list())
        if (host != local_name)
            data_->get_or_create_sorvel_data(host);

    // 4. The cluster's three ports, as the network settings page edits them.
    network_ports_.assign(1, {network_communication_->get_tcp_port(), network_communication_->get_udp_port(),
                              network_communication_->get_show_control_port()});

    // 5. (The cue interface's event hook: on_cue_event, once the cue interface exists.)

    // 6. The remote connection: requests go on to the other servers, events to the model's handler.
    remote_connexion_->set_cluster_sender([this](const std::string& text) { network_communication_->send(text); });
    remote_connexion_->set_event_callback([this](vesk::vglui::event& e) { on_event(e); });
    setup_remote_replies();

    // 7. The media system.
    setup_media_system();

    // 8. The show with its media system and its network time sync. (Display roles, capture folder, scene graph
    //    and module settings page once they exist.)
    setup_show();
    // The project sections of components above the project library: colour correction and the show.
    register_section_owners(*data_, get_show());
    if (get_show() != nullptr)
        remote_layer_source().set_sequences(&get_show()->data().sequences);
    // 9. The scene graph; the model library loads "<assets>/models".
    setup_scene();

    // 10. The canvas shows the full view.
    set_canvas_view_mode(ui_options::canvas_full);

    // 11, 12. (Input sessions: folders and the panel's save and load requests, once the recorder exists.)

    // 13. The GPU driver's settings.
    auto* nvapi = platform::nvidia::nvapi_wrapper::instance();
    const std::string version = nvapi->get_driver_version();
    if (!version.empty()) {
        vesk::log_info << "GPU Driver Version : " << version << "" << vesk::log_end();
        const std::string profile = nvapi->get_global_profiles();
        if (profile.find(platform::nvidia::expected_profile_name) != std::string::npos)
            vesk::log_info << "GPU Driver Current Profile : " << profile << "" << vesk::log_end();
        else
            vesk::log_warning << "GPU Driver Current Profile : " << profile
                              << " - should be set to : " << platform::nvidia::expected_profile_name << ""
                              << vesk::log_end();
        if (nvapi->is_triple_buffering_enabled())
            vesk::log_info << "GPU triple buffering is active." << vesk::log_end();
        else
            vesk::log_warning << "GPU triple buffering is NOT active." << vesk::log_end();
    }

    // 14. (The DMX manager's Art-Net node names, once it exists.)

    // Engine services set once: the font folder, and CUDA's life tied to the GL contexts (before the first
    // context is made).
    vesk::font::font_manager::instance()->set_font_directory(
        vesk::directory_manager::instance()->get_directory(vesk::fonts_directory));
    vesk::gl::cuda::cuda_manager::attach_to_gl_contexts();
}

} // namespace sorvel
