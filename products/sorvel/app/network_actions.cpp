// The network and server group rows of the model's event table: the cluster's ports, the offline switch,
// the server identity request, removing a server, "Sync From Server", the controlling servers of the device
// families, the Hovrane tool, the "Create Network Group" window and the network load test.
//
// Port texts are range-checked before they become ints, whoever sent them. The Hovrane tool has no window:
// it counts as running when a process of this user is named "hovrane"; otherwise it is started from the key
// store's "InstallDir", and a missing value or program is logged with what to do.
#include "products/sorvel/app/sorvel_model.h"
#include "products/sorvel/app/views.h"
#include "products/sorvel/project/data.h"
#include "products/sorvel/project/sorvel_data.h"

#include "vesk/core/log_manager.h"
#include "vesk/core/log_stream.h"
#include "vesk/gl/ui/vglui/label.h"
#include "vesk/gl/ui/vglui/message_box.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"
#include "vesk/gl/ui/vglui/vglui_types.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace sorvel {

namespace vglui = vesk::vglui;

namespace network_actions_detail {

constexpr const char* module = "sorvel.network";

enum network_id : int32_t {
    flood_size = 297,
    flood_count = 298,
    flood_send = 299,
    hovrane = 307,
    reset_p2p = 312,
    time_sync_port = 319,
    data_sync_port = 320,
    show_control_port = 321,
    reset_question = 322,
    reset_answer = 323,
    network_interfaces = 331,
    sync_question = 340,
    sync_answer = 341,
    identity_request = 10003031,
    remove_server = 10003032,
    offline = 10003083,
    corvax_control = 10003301,
    autocalib_control = 10003302,
    io_control = 10003303,
    dmx_control = 10003304,
    depth_control = 10003305,
    group_window = 120340004,
    group_select_all = 120340005,
    group_data_port = 120340007,
    group_time_port = 120340008,
    group_show_port = 120340009,
    group_send = 120340010,
    group_cancel = 120340011,
    group_open = 120340012,
    group_box = 120340013,
    group_remove = 120340014,
};
constexpr int32_t quit_event = 242;

// A port text: an integer in 5000 ... 65534, nothing else (the text is not converted when it is out of range).
bool port_value(const std::string& text, int32_t& port)
{
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE || value < 5000 || value > 65534)
        return false;
    port = int32_t(value);
    return true;
}

// A load-test number: finite, truncated, kept in 1 ... high.
int32_t bounded_count(double value, int32_t high)
{
    if (!std::isfinite(value) || value < 1.0)
        return 1;
    return value > double(high) ? high : int32_t(value);
}

std::string element(const std::string& tag, const std::string& value)
{
    return "<" + tag + ">\n" + value + "\n</" + tag + ">\n";
}

std::string joined(const std::vector<std::string>& parts)
{
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : "|") + part;
    return text;
}

void information(const char* text)
{
    if (vglui::vglui_interface::exists())
        vglui::show_information_box(text, true, true);
}

// A refused port: the field shows its previous text again.
void restore_field(const vglui::event& e)
{
    if (!vglui::vglui_interface::exists())
        return;
    if (auto* field =
            dynamic_cast<vglui::label*>(vglui::vglui_interface::instance()->get_item(e.id, vglui::type_label)))
        field->set_text(e.s_data);
}

} // namespace network_actions_detail

namespace nad = network_actions_detail;

bool sorvel_model::is_hovrane_running()
{
    const uid_t own = ::getuid();
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
        const std::string pid = it->path().filename().string();
        if (pid.empty() || !std::all_of(pid.begin(), pid.end(), ::isdigit))
            continue;
        struct stat info {};
        if (::stat(it->path().c_str(), &info) != 0 || info.st_uid != own)
            continue;
        std::ifstream comm(it->path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name == "hovrane")
            return true;
    }
    return false;
}

void sorvel_model::on_network_event(vglui::event& e, bool local)
{
    vesk::socket::network_communication& cluster = *network_communication_;
    const auto refresh_menus = [this] {
        if (application_)
            application_->update_vglui();
    };
    switch (e.id) {
    case nad::time_sync_port:
    case nad::data_sync_port:
    case nad::show_control_port: {
        if (e.event_type != 7)
            return;
        int32_t port = 0;
        if (!nad::port_value(e.s_value, port)) {
            if (local)
                nad::information("Please use a value between 5000 and 65534 for Port");
            nad::restore_field(e);
            e.id = vglui::invalid_id;
            return;
        }
        const int32_t id = e.id;
        if (local) {
            // The other servers take the port now; the handler does not relay it a second time.
            e.id = id + relay_offset;
            broadcast_event(e);
        }
        e.id = vglui::invalid_id;
        std::array<int32_t, 3>& ports = network_ports_.front();
        if (id == nad::time_sync_port) {
            cluster.set_udp_port(port);
            ports[1] = port;
        } else if (id == nad::data_sync_port) {
            cluster.set_tcp_port(port, true);
            ports[0] = port;
        } else {
            cluster.set_show_control_port(port);
            ports[2] = port;
        }
        return;
    }
    case nad::reset_question:
        if (local && vglui::vglui_interface::exists())
            vglui::message_box::show_confirmation(
                nad::reset_answer, std::string(),
                "This will set the default values for your network.\nAre you sure you wish to continue ?", 1, 0, "Yes",
                "Cancel", true);
        return;
    case nad::reset_answer:
        if (!local || !e.b_value)
            return;
        cluster.set_udp_port(55502);
        cluster.set_tcp_port(55501, true);
        cluster.set_show_control_port(55503);
        network_ports_.front() = {55501, 55502, 55503};
        if (!cluster.is_started())
            cluster.start(true);
        refresh_menus();
        return;
    case nad::network_interfaces:
        if (local && e.i_value != 0)
            unbuilt_handler("network interface choice", e);
        return;
    case nad::offline:
        if (local)
            cluster.set_paused(e.b_value);
        return;
    case nad::reset_p2p: unbuilt_handler("media task manager's transfers", e); return;
    case nad::identity_request: cluster.send_udp_message("<get_local_sorvel_id> </get_local_sorvel_id>"); return;
    case nad::remove_server:
        data_->set_selected_name(e.string_id);
        if (e.string_id == local_server_name()) {
            vglui::event quit(vglui::event_button_pressed, nad::quit_event);
            process_event(quit, event_source{});
            return;
        }
        data_->remove_server(e.string_id);
        cluster.remove_host(e.string_id);
        refresh_menus();
        return;
    case nad::sync_question:
        if (local && vglui::vglui_interface::exists()) {
            const std::string text = "Are you sure you want to sync from : \"" + e.caller_string_id + "\" ?";
            vglui::message_box::show_confirmation(nad::sync_answer, e.caller_string_id, text.c_str(), 1, 0, "Yes",
                                                  "Cancel", true);
        }
        return;
    case nad::sync_answer:
        if (e.b_value && e.string_id == local_server_name())
            broadcast_project();
        return;
    case nad::corvax_control:
    case nad::autocalib_control:
    case nad::io_control:
    case nad::dmx_control:
    case nad::depth_control: {
        data_settings& settings = data_->settings();
        std::string& master = e.id == nad::corvax_control      ? settings.corvax_master
                              : e.id == nad::autocalib_control ? settings.autocalib_master
                              : e.id == nad::io_control        ? settings.io_master
                              : e.id == nad::dmx_control       ? settings.dmx_master
                                                               : settings.ds_master;
        master = e.s_value == "-default-" ? std::string() : e.s_value.substr(0, data::max_text_length);
        return;
    }
    case nad::hovrane: {
        if (is_hovrane_running()) {
            if (local)
                vesk::log_info << vesk::log_module(nad::module)
                               << "The Hovrane tool is already running; it has no window to bring forward."
                               << vesk::log_end();
            return;
        }
        std::string folder;
        if (!read_registry_string(hovrane_key, "InstallDir", folder) || folder.empty()) {
            vesk::log_error << vesk::log_module(nad::module)
                            << "The Hovrane tool was not started: the key store has no \"InstallDir\" under \""
                            << hovrane_key << "\". Set it to the folder that holds the hovrane program."
                            << vesk::log_end();
            return;
        }
        const std::string program = folder + "/hovrane";
        if (::access(program.c_str(), X_OK) != 0) {
            vesk::log_error << vesk::log_module(nad::module) << "The Hovrane tool was not started: " << program
                            << " is missing or cannot be run. Check the key store's \"InstallDir\" under \""
                            << hovrane_key << "\"." << vesk::log_end();
            return;
        }
        int status = -1;
        if (system_command_runner_) {
            status = system_command_runner_({program});
        } else {
            char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
            pid_t pid = -1;
            status = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) == 0 ? 0 : -1;
        }
        if (status != 0)
            vesk::log_error << vesk::log_module(nad::module) << "The Hovrane tool " << program
                            << " could not be started; start it by hand." << vesk::log_end();
        else if (!local && application_)
            application_->set_foreground();
        return;
    }
    case nad::group_box:
        if (!local)
            return;
        if (e.b_value) {
            if (std::find(group_recipients_.begin(), group_recipients_.end(), e.string_id) == group_recipients_.end())
                group_recipients_.push_back(e.string_id);
        } else {
            group_recipients_.erase(std::remove(group_recipients_.begin(), group_recipients_.end(), e.string_id),
                                    group_recipients_.end());
        }
        return;
    case nad::group_data_port:
    case nad::group_time_port:
    case nad::group_show_port: {
        if (e.event_type != 7)
            return;
        int32_t port = 0;
        if (!nad::port_value(e.s_value, port)) {
            nad::restore_field(e);
            if (local)
                nad::information("Please use a Port value between 5000 and 65534");
            return;
        }
        group_ports_[e.id == nad::group_data_port ? 0 : e.id == nad::group_time_port ? 1 : 2] = port;
        return;
    }
    case nad::group_send: {
        if (!local)
            return;
        std::string text = "<server_discovery_request>\n";
        if (!group_recipients_.empty())
            text += nad::element("recipients", nad::joined(group_recipients_));
        text += nad::element("ports", std::to_string(group_ports_[0]) + "|" + std::to_string(group_ports_[1]) + "|" +
                                          std::to_string(group_ports_[2]));
        text += "</server_discovery_request>\n";
        cluster.send_udp_message(text);
        return;
    }
    case nad::group_remove: {
        if (!local || data_->get_selected_name() == local_server_name())
            return;
        cluster.send_udp_message(
            "<remove_server_from_ring>\n" + nad::element("server_name", data_->get_selected_name()) +
            nad::element("recipients", nad::joined(group_recipients_)) + "</remove_server_from_ring>\n");
        return;
    }
    case nad::group_window:
    case nad::group_select_all:
    case nad::group_cancel:
    case nad::group_open:
        if (local)
            unbuilt_handler("\"Create Network Group\" window", e);
        return;
    case nad::flood_size: flood_payload_mib_ = nad::bounded_count(e.d_value, max_flood_mib); return;
    case nad::flood_count: flood_packet_count_ = nad::bounded_count(e.d_value, max_flood_count); return;
    case nad::flood_send: {
        if (!local)
            return;
        const std::string run(1024, 'a');
        std::string payload = "14\n";
        payload.reserve(payload.size() + size_t(flood_payload_mib_) * 1024 * 1024);
        for (int64_t i = 0; i < int64_t(flood_payload_mib_) * 1024; ++i)
            payload += run;
        std::cout << "NETWORK FLOOOOOOOD Test : " << flood_packet_count_ << "packets x " << payload.size() / 1048576
                  << "MBytes" << std::endl;
        for (int32_t i = 0; i < flood_packet_count_; ++i)
            send_to_cluster(payload);
        return;
    }
    default: return;
    }
}

} // namespace sorvel
