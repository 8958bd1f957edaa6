// What other components call on the model (the cue interface's event hook, the UI toolkit's value query), the
// start-up hooks, the accessors of the servers' records, adding an output and the network activity.
#include "products/sorvel/app/sorvel_model.h"

#include "products/sorvel/app/views.h"
#include "products/sorvel/project/data.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_manager.h"
#include "vesk/core/log_stream.h"
#include "vesk/socket/network_adapter_manager.h"
#include "vesk/socket/network_log_manager.h"
#include "vesk/timing/clock/clocks.h"

#include <fstream>

namespace sorvel {

namespace sorvel_model_callbacks_detail {
// One number of a file of /sys/class/net; false when it cannot be read or is not a number.
bool read_sys_number(const std::string& path, int64_t& out)
{
    std::ifstream in(path);
    int64_t value = 0;
    if (!(in >> value))
        return false;
    out = value;
    return true;
}

// The system's counters of an interface: octets from its statistics, link speed in Mbit/s from "speed"
// (which the loopback and virtual interfaces do not report: their speed stays 0, unknown).
bool read_system_counters(const std::string& interface_name, interface_counters& out)
{
    const std::string base = "/sys/class/net/" + interface_name;
    int64_t in_octets = 0;
    int64_t out_octets = 0;
    if (!read_sys_number(base + "/statistics/rx_bytes", in_octets) ||
        !read_sys_number(base + "/statistics/tx_bytes", out_octets))
        return false;
    int64_t megabits = 0;
    const uint64_t speed =
        read_sys_number(base + "/speed", megabits) && megabits > 0 ? uint64_t(megabits) * 1000000u : 0;
    out.in_octets = uint64_t(in_octets);
    out.out_octets = uint64_t(out_octets);
    out.receive_link_bits_per_second = speed;
    out.transmit_link_bits_per_second = speed;
    return true;
}
} // namespace sorvel_model_callbacks_detail

// --- Start-up hooks ---------------------------------------------------------------------------------------------

void sorvel_model::set_application(views* application)
{
    application_ = application;
}

void sorvel_model::set_forced_network_adapter(uint32_t id)
{
    forced_network_adapter_ = id;
    if (id == 0)
        return;
    data_->settings().local_network_id = id;
    network_communication_->set_network_id(id);
    // (The time engine and the structured-light calibration select the adapter too, once they synchronise over
    // the network.)
}

void sorvel_model::start_network(bool enable)
{
    // The network log listens on the cluster's adapter (the communication tells it the address when its
    // thread starts and whenever the adapter changes).
    if (network_log_ && !network_log_->is_running())
        network_log_->start();
    network_communication_->start(enable);
    // (The time engine is given the cluster's UDP port once it synchronises over the network.)
}

// --- Servers --------------------------------------------------------------------------------------------------

sorvel_data& sorvel_model::local_data()
{
    if (sorvel_data* local = data_->get_local_sorvel_data())
        return *local;
    // A default record stands for a missing one (get_local_sorvel_data has reported it).
    static thread_local sorvel_data missing;
    missing = sorvel_data();
    return missing;
}

std::string sorvel_model::local_server_name() const
{
    return data_->get_local_name();
}

sorvel_data* sorvel_model::find_server_data(const std::string& name)
{
    return data_->find_sorvel_data(name);
}

vesk::media::media_system* sorvel_model::get_media_system()
{
    return &data_->get_media_system();
}

void sorvel_model::set_canvas_view_mode(int32_t mode)
{
    sorvel_data* local = data_->get_local_sorvel_data();
    if (!local)
        return;
    ui_options options = local->ui_options;
    options.canvas_mode = mode;
    data_->set_local_ui_options(options);
}

sorvel_output* sorvel_model::add_output_to_selected_server(vesk::vglui::event& e)
{
    e.s_value = data_->get_selected_name();
    sorvel_data* selected = data_->get_selected_sorvel_data();
    if (!selected)
        return nullptr;
    sorvel_output* output = selected->add_output(false);
    // The projector offset follows the controller's screen on a Display Master and for the widths that stand
    // for three outputs side by side.
    ui_options options = selected->ui_options;
    if (selected->sorvel_type == sorvel_type_display_master || options.projector_resolution_x == 12803 ||
        options.projector_resolution_x == 10243)
        options.projector_x_offset = options.controller_resolution_x;
    data_->set_selected_ui_options(options);
    if (application_) {
        if (selected->ip_id == local_data().ip_id)
            application_->reset_dialogs(local_data().auto_window_creation);
        application_->update_vglui();
    }
    return output;
}

// --- Callbacks of other components -----------------------------------------------------------------------------

bool sorvel_model::on_cue_event(vesk::vglui::event& e)
{
    const bool show_event = (e.id >= cue_show_events_first && e.id < cue_show_events_first + cue_show_events_count) ||
                            (e.id >= cue_layer_events_first && e.id < cue_layer_events_first + cue_layer_events_count);
    if (!show_event)
        return false;
    e.type = cue_event_type;
    // (The show's controllers handle it once the show exists; until then nothing takes it.)
    return false;
}

bool sorvel_model::query_event_value(vesk::vglui::event& e)
{
    // Asked in order: the show's controllers (20,000,000 to 119,999,999), the scene editor, the cue interface
    // (never answers), the colour correction, the DMX manager, then the Output Control's brightness and
    // contrast by primitive ids. None of them exists yet, so nothing answers.
    (void)e;
    return false;
}

// --- Network activity -------------------------------------------------------------------------------------------

double sorvel_model::get_network_activity()
{
    namespace detail = sorvel_model_callbacks_detail;
    std::lock_guard<std::mutex> lock(activity_mutex_);
    const uint64_t now = now_ms();
    if (!activity_started_) {
        activity_started_ = true;
        activity_previous_ms_ = now;
    }
    // The adapter the cluster uses: its interface, or the loopback's.
    vesk::socket::network_adapter adapter;
    std::string interface_name = "lo";
    if (vesk::socket::network_adapter_manager::instance()->find_adapter(network_communication_->get_network_id(),
                                                                        adapter) &&
        !adapter.adapter_name.empty())
        interface_name = adapter.adapter_name;
    interface_counters current;
    const bool read = settings_.read_interface_counters ? settings_.read_interface_counters(interface_name, current)
                                                        : detail::read_system_counters(interface_name, current);
    if (!read || now == activity_previous_ms_)
        return activity_last_;
    if (!activity_has_previous_) {
        activity_has_previous_ = true;
        activity_previous_ = current;
    }
    const double seconds = double(now - activity_previous_ms_) / 1000.0;
    activity_last_ = network_load(activity_previous_, current, seconds);
    activity_previous_ = current;
    activity_previous_ms_ = now;
    return activity_last_;
}

} // namespace sorvel
