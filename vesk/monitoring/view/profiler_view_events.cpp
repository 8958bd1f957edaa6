// The monitoring view's events, its per-frame update, the network options, the settings file, and live
// and replayed data.

#include "vesk/core/directory_manager.h"
#include "vesk/core/log_stream.h"
#include "vesk/gl/ui/vglui/combo.h"
#include "vesk/gl/ui/vglui/event.h"
#include "vesk/gl/ui/vglui/item_host.h"
#include "vesk/gl/ui/vglui/label.h"
#include "vesk/gl/ui/vglui/list.h"
#include "vesk/gl/ui/vglui/menu.h"
#include "vesk/gl/ui/vglui/menu_button.h"
#include "vesk/gl/ui/vglui/slider.h"
#include "vesk/gl/ui/vglui/toggle.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"
#include "vesk/gl/ui/vglui/widget.h"
#include "vesk/monitoring/network/monitoring_settings.h"
#include "vesk/monitoring/network/profiler_client.h"
#include "vesk/monitoring/network/profiler_server.h"
#include "vesk/monitoring/profiler_recorder.h"
#include "vesk/monitoring/view/profiler_view.h"
#include "vesk/socket/network_adapter_manager.h"
#include "vesk/timing/clock/clocks.h"

#include <algorithm>
#include <sstream>

namespace vesk::monitoring::view {

namespace profiler_view_events_detail {

int read_number(const std::string& text)
{
    std::istringstream stream(text);
    int value = 0;
    if (!(stream >> value))
        return 0;
    return value;
}

bool valid_port(int port)
{
    return port > 0 && port <= 65535;
}

} // namespace profiler_view_events_detail

bool profiler_view::on_ui_event(const vglui::event& value)
{
    const int offset = value.id - base_id_;
    if (base_id_ == 0 || offset < 0 || offset > last_offset)
        return false;
    switch (offset) {
    case load_settings_offset: {
        // Files are never chosen or written on behalf of an event that came over the network.
        if (value.network_event)
            return true;
        std::string path;
        file_chooser chooser;
        {
            std::lock_guard<std::recursive_mutex> lock(mutex_);
            chooser = file_chooser_;
        }
        if (chooser)
            path = chooser("Load monitoring settings", {{"monitoring file (*.pm)", "*.pm"}, {"All Files", "*.*"}},
                           get_monitoring_folder());
        load_settings_file(path);
        return true;
    }
    case save_settings_offset:
        if (!value.network_event)
            save_settings_file();
        return true;
    case open_recording_offset:
        if (!value.network_event)
            open_recording();
        return true;
    case resume_live_offset: leave_replay(); return true;
    case hierarchy_panel::deactivate_all_offset:
    case hierarchy_panel::activate_all_offset:
    case hierarchy_panel::show_plotted_offset:
    case hierarchy_panel::show_active_offset:
    case hierarchy_panel::show_all_offset:
    case hierarchy_panel::search_offset:
    case hierarchy_panel::plot_unplot_offset:
    case hierarchy_panel::toggle_active_offset:
    case hierarchy_panel::activate_recursively_offset:
    case hierarchy_panel::deactivate_others_offset: {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        vglui::container* profiling = profiling_widget();
        vglui::list* rows = profiling ? hierarchy_panel_.find_list(*profiling) : nullptr;
        const auto send = [this](const server_request& request) { send_request(request); };
        switch (offset) {
        case hierarchy_panel::deactivate_all_offset: hierarchy_panel_.deactivate_all(data_, rows, send); break;
        case hierarchy_panel::activate_all_offset: hierarchy_panel_.activate_all(data_, rows, send); break;
        case hierarchy_panel::show_plotted_offset: hierarchy_panel_.show_plotted(data_, rows); break;
        case hierarchy_panel::show_active_offset: hierarchy_panel_.show_active(data_, rows); break;
        case hierarchy_panel::show_all_offset: hierarchy_panel_.show_all(data_, rows); break;
        case hierarchy_panel::search_offset: {
            std::string text = value.s_value;
            if (value.event_type != vglui::event_rename && profiling) {
                if (auto* field = dynamic_cast<vglui::label*>(profiling->get_item(value.id, vglui::type_label)))
                    text = field->text();
            }
            hierarchy_panel_.search(data_, rows, text);
            break;
        }
        case hierarchy_panel::plot_unplot_offset:
            if (hierarchy_panel_.plot_unplot(data_, rows, plot_panel_))
                apply_frame();
            break;
        case hierarchy_panel::toggle_active_offset: hierarchy_panel_.toggle_active(data_, rows, send); break;
        case hierarchy_panel::activate_recursively_offset:
            hierarchy_panel_.activate_recursively(data_, rows, send);
            break;
        case hierarchy_panel::deactivate_others_offset: hierarchy_panel_.deactivate_others(data_, rows, send); break;
        default: break;
        }
        return true;
    }
    case hierarchy_panel::widget_offset:
        if (value.type == vglui::type_widget) {
            std::lock_guard<std::recursive_mutex> lock(mutex_);
            flags_ |= flag_options_width | flag_window_size;
            hierarchy_panel_.add_flags(hierarchy_panel::flag_fit_list);
            plot_panel_.add_flags(plot_panel::flag_match_height);
        }
        return true;
    case multicast_address_offset:
    case local_address_offset:
    case server_send_port_offset:
    case client_send_port_offset:
        if (value.event_type == vglui::event_rename || value.event_type == vglui::event_selection_changed ||
            value.event_type == vglui::event_value_changed || value.event_type == vglui::event_enter_text) {
            apply_network_options(base_id_);
            const monitoring_settings_values settings = monitoring_settings::instance()->get();
            if (client_)
                client_->open(settings);
            if (server_)
                server_->open(settings);
        }
        return true;
    case enable_offset: {
        apply_network_options(base_id_);
        if (server_)
            server_->set_enabled(value.b_value);
        if (client_)
            client_->set_enabled(value.b_value);
        return true;
    }
    case record_offset: on_record(value.b_value); return true;
    case reset_offset: {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        data_.items.clear();
        data_.root.reset();
        hierarchy_panel_.add_flags(hierarchy_panel::flag_clear_rows);
        return true;
    }
    case previous_frame_offset: step_frame(-1); return true;
    case next_frame_offset: step_frame(1); return true;
    case frame_slider_offset: set_frame_from_slider(value.d_value); return true;
    case plot_panel::plot_widget_offset:
        if (value.type == vglui::type_widget) {
            std::lock_guard<std::recursive_mutex> lock(mutex_);
            flags_ |= flag_options_width;
            hierarchy_panel_.add_flags(hierarchy_panel::flag_fit_list | hierarchy_panel::flag_match_plot);
        }
        return true;
    case plot_panel::axis_label_offset: {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        vglui::container* profiling = profiling_widget();
        auto* plot = profiling ? dynamic_cast<vglui::container*>(
                                     profiling->get_item(base_id_ + plot_panel::plot_widget_offset, vglui::type_widget))
                               : nullptr;
        if (plot) {
            plot_panel_.apply_axis_edit(*plot);
            if (auto* axis = dynamic_cast<vglui::container*>(
                    plot->get_item(base_id_ + plot_panel::axis_widget_offset, vglui::type_widget)))
                plot_panel_.build_axis(*axis);
        }
        return true;
    }
    default: break;
    }
    if (offset >= plot_panel::first_value_entry_offset &&
        offset < plot_panel::first_value_entry_offset + plot_value_count) {
        on_value_kind(offset - plot_panel::first_value_entry_offset);
        return true;
    }
    return false;
}

void profiler_view::on_value_kind(int kind)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    plot_panel_.set_value_kind(kind);
    vglui::container* profiling = profiling_widget();
    auto* plot = profiling ? dynamic_cast<vglui::container*>(
                                 profiling->get_item(base_id_ + plot_panel::plot_widget_offset, vglui::type_widget))
                           : nullptr;
    if (!plot)
        return;
    if (auto* axis = dynamic_cast<vglui::container*>(
            plot->get_item(base_id_ + plot_panel::axis_widget_offset, vglui::type_widget)))
        plot_panel_.build_axis(*axis);
    // The open drop-down belongs to the bar about to be replaced.
    vglui::vglui_interface::instance()->close_menu();
    plot->set_menu_bar(plot_panel_.make_value_menu_bar());
}

void profiler_view::send_request(const server_request& request)
{
    if (client_)
        client_->send_request(request);
}

void profiler_view::on_record(bool on)
{
    if (!on) {
        if (recorder_)
            recorder_->stop();
        return;
    }
    if (!client_ || !client_->is_enabled()) {
        set_toggle(record_offset, false);
        log_warning << log_module("monitoring")
                    << "profiler_view: \"Record\" needs live profiles: switch \"Enable\" on first." << log_end();
        return;
    }
    if (!recorder_ || !recorder_->start()) {
        // Showing "Record" on while nothing is written would lose the session without a word.
        set_toggle(record_offset, false);
        const std::string folder = directory_manager::instance()->get_directory(monitoring_directory);
        log_error << log_module("monitoring")
                  << "profiler_view: the recording did not start because its data file could not be created in the "
                     "monitoring folder \""
                  << folder << "\". Check that the folder exists and can be written, then switch \"Record\" on again."
                  << log_end();
    }
}

// --- Per-frame update ----------------------------------------------------------------------------------

void profiler_view::update()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!vglui::item_host::current().is_shown())
        return;
    vglui::container* profiling = profiling_widget();
    if (!profiling || !profiling->visible())
        return;
    auto* inner = dynamic_cast<vglui::container*>(profiling->get_item(base_id_ + inner_offset, vglui::type_widget));
    if (inner && hierarchy_panel_.flags())
        hierarchy_panel_.update(data_, *inner);
    if (inner && plot_panel_.flags())
        plot_panel_.refresh(data_, *inner);
    if (!flags_)
        return;
    auto* options = profiling->get_item(base_id_ + network_options_offset, vglui::type_widget);
    if ((flags_ & flag_options_width) && options)
        options->set_size(profiling->width(), options->height());
    if (flags_ & flag_fill_options)
        fill_network_options(base_id_);
    if (flags_ & flag_replay_rows) {
        const bool replay = data_.replaying();
        if (auto* row = profiling->get_item(base_id_ + replay_row_offset, vglui::type_widget))
            row->set_visible(replay);
        for (int offset : {settings_row_offset, control_row_offset}) {
            if (auto* row = profiling->get_item(base_id_ + offset, vglui::type_widget))
                row->set_visible(!replay);
        }
        if (replay) {
            if (auto* frames = dynamic_cast<vglui::slider*>(
                    profiling->get_item(base_id_ + frame_slider_offset, vglui::type_slider))) {
                const int last = std::max(0, data_.frame_count() - 1);
                frames->set_minimum(0.0);
                frames->set_maximum(double(last));
                frames->set_value(double(std::clamp(*data_.frame_index, 0, last)));
            }
        }
    }
    if (flags_ & flag_menu) {
        if (auto bar = profiling->menu_bar()) {
            if (auto* resume = bar->get_item(base_id_ + resume_live_offset, vglui::type_menu_button))
                resume->set_enabled(data_.replaying());
            if (auto* open = bar->get_item(base_id_ + open_recording_offset, vglui::type_menu_button))
                open->set_enabled(!data_.replaying());
        }
    }
    if (flags_ & (flag_replay_rows | flag_options_width | flag_window_size)) {
        auto* hierarchy =
            inner ? inner->get_item(base_id_ + hierarchy_panel::widget_offset, vglui::type_widget) : nullptr;
        auto* plot = inner ? inner->get_item(base_id_ + plot_panel::plot_widget_offset, vglui::type_widget) : nullptr;
        if (hierarchy && plot && options) {
            const int32_t width = hierarchy->width() + plot->width();
            profiling->set_size(width, plot->height() + options->height() + 34);
            inner->set_size(width, plot->height());
        }
    }
    flags_ = 0;
}

// --- Network options -----------------------------------------------------------------------------------

void profiler_view::apply_network_options(int base_id)
{
    namespace d = profiler_view_events_detail;
    vglui::container* profiling = profiling_widget();
    if (!profiling)
        return;
    monitoring_settings_values values = monitoring_settings::instance()->get();
    if (auto* address =
            dynamic_cast<vglui::label*>(profiling->get_item(base_id + multicast_address_offset, vglui::type_label))) {
        if (!address->text().empty()) {
            values.multicast_address = address->text();
        } else {
            log_warning << log_module("monitoring") << "profiler_view: the multicast address is empty; \""
                        << values.multicast_address << "\" is kept. Type a group such as 236.10.10.19." << log_end();
        }
    }
    // No adapter chosen keeps the adapter of the settings.
    if (auto* adapters =
            dynamic_cast<vglui::combo*>(profiling->get_item(base_id + local_address_offset, vglui::type_combo))) {
        if (adapters->selected_index() >= 0)
            values.local_address = static_cast<uint32_t>(adapters->get_selected_value());
    }
    const std::pair<int, int*> ports[] = {{server_send_port_offset, &values.server_send_port},
                                          {client_send_port_offset, &values.client_send_port}};
    for (const auto& [offset, target] : ports) {
        auto* field = dynamic_cast<vglui::label*>(profiling->get_item(base_id + offset, vglui::type_label));
        if (!field)
            continue;
        const int port = d::read_number(field->text());
        if (d::valid_port(port)) {
            *target = port;
        } else {
            log_warning << log_module("monitoring") << "profiler_view: \"" << field->text()
                        << "\" is not a port (1 to 65535); the port " << *target << " is kept. Type a port number."
                        << log_end();
        }
    }
    monitoring_settings::instance()->set(values);
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    flags_ |= flag_fill_options;
}

void profiler_view::fill_network_options(int base_id)
{
    if (vglui::container* profiling = profiling_widget())
        fill_network_options(*profiling, base_id);
}

void profiler_view::fill_network_options(vglui::container& profiling_widget, int base_id)
{
    vglui::container* profiling = &profiling_widget;
    const monitoring_settings_values values = monitoring_settings::instance()->get();
    if (auto* address =
            dynamic_cast<vglui::label*>(profiling->get_item(base_id + multicast_address_offset, vglui::type_label)))
        address->set_text(values.multicast_address);
    if (auto* adapters =
            dynamic_cast<vglui::combo*>(profiling->get_item(base_id + local_address_offset, vglui::type_combo))) {
        while (adapters->item_count() > 0)
            adapters->remove_item(adapters->item_count() - 1);
        int selected = -1;
        for (const auto& adapter : socket::network_adapter_manager::instance()->get_adapters()) {
            if (adapter.network_id == values.local_address)
                selected = adapters->item_count();
            adapters->insert_item({adapter.description, static_cast<int32_t>(adapter.network_id)});
        }
        adapters->set_selected_index(selected);
    }
    if (auto* port =
            dynamic_cast<vglui::label*>(profiling->get_item(base_id + server_send_port_offset, vglui::type_label)))
        port->set_text(std::to_string(values.server_send_port));
    if (auto* port =
            dynamic_cast<vglui::label*>(profiling->get_item(base_id + client_send_port_offset, vglui::type_label)))
        port->set_text(std::to_string(values.client_send_port));
}

void profiler_view::load_settings_file(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (path.empty()) {
        log_info << log_module("monitoring") << "profiler_view: no monitoring settings file chosen; nothing loaded."
                 << log_end();
        return;
    }
    monitoring_settings::instance()->load_file(path);
    fill_network_options(base_id_);
}

void profiler_view::save_settings_file()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const std::string folder = get_monitoring_folder();
    if (folder.empty())
        return;
    monitoring_settings::instance()->save_file(folder + "/" + monitoring_settings::file_name);
}

// --- Live data -----------------------------------------------------------------------------------------

void profiler_view::on_statistics(const std::shared_ptr<server_message>& message)
{
    if (!message)
        return;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    data_.newest_statistics = message;
    const bool recording = recorder_ && recorder_->is_recording();
    for (const auto& record : message->data) {
        if (!record)
            continue;
        const auto found = data_.items.find(record->signature);
        if (found == data_.items.end() || found->second->state != item_state::listed)
            continue;
        plot_panel_.add_sample(record->signature, *record);
        if (found->second->active && recording)
            recorder_->record(*found->second, *record);
    }
    if (recording)
        recorder_->end_frame();
    hierarchy_panel_.add_flags(hierarchy_panel::flag_live_cells);
}

void profiler_view::on_hierarchy(const std::shared_ptr<server_message>& message)
{
    if (!message)
        return;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    hierarchy_panel_.merge_hierarchy(data_, *message);
}

// --- Replay --------------------------------------------------------------------------------------------

void profiler_view::open_recording()
{
    file_chooser chooser;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        chooser = file_chooser_;
    }
    if (!chooser) {
        log_error << log_module("monitoring")
                  << "profiler_view: no file dialog is available to choose a recording; nothing was opened."
                  << log_end();
        return;
    }
    const std::string path = chooser(
        "Open Recording", {{"Monitoring record file (*.pmr)", "*.pmr"}, {"All Files", "*.*"}}, get_monitoring_folder());
    if (path.empty())
        return;
    auto header = std::make_unique<recording_header>();
    auto frames = std::make_unique<recording_frames>();
    // Read without the view's mutex: the client's thread keeps delivering while the files are read.
    if (!profiler_recorder::load(path, *header, *frames)) {
        log_error << log_module("monitoring") << "profiler_view: cannot open the recording \"" << path
                  << "\": it is unreadable, malformed, has no frames or its .pmrd data file is cut short. Choose a "
                     ".pmr file written by \"Record\" with its .pmrd file beside it."
                  << log_end();
        return;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        std::map<uint32_t, item_pointer> items;
        item_pointer root = hierarchy_panel::make_root_item();
        const int64_t now = static_cast<int64_t>(timing::get_milliseconds64());
        for (const auto& node : header->root.children) {
            if (node)
                hierarchy_panel::merge_hierarchy_node(now, *node, root, items);
        }
        data_.header = std::move(header);
        data_.frames = std::move(frames);
        data_.frame_index = std::make_unique<int>(0);
        data_.items = std::move(items);
        data_.root = root;
        apply_frame();
        flags_ |= flag_menu | flag_replay_rows;
        hierarchy_panel_.add_flags(hierarchy_panel::flag_sync_rows | hierarchy_panel::flag_clear_rows |
                                   hierarchy_panel::flag_frame_cells);
        plot_panel_.add_flags(plot_panel::flag_rebuild_area);
    }
    // No live message may reach the view while it replays.
    if (client_)
        client_->set_enabled(false);
}

void profiler_view::leave_replay()
{
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (!data_.replaying())
            return;
        data_.header.reset();
        data_.frames.reset();
        data_.frame_index.reset();
        plot_panel_.clear_series();
        data_.items.clear();
        data_.root.reset();
        flags_ |= flag_menu | flag_replay_rows;
        hierarchy_panel_.add_flags(hierarchy_panel::flag_clear_rows);
        plot_panel_.add_flags(plot_panel::flag_rebuild_area);
    }
    if (client_)
        client_->set_enabled(true);
}

void profiler_view::apply_frame()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!data_.replaying())
        return;
    plot_panel_.set_cursor(float(*data_.frame_index));
    hierarchy_panel_.add_flags(hierarchy_panel::flag_frame_cells);
}

void profiler_view::step_frame(int step)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!data_.replaying())
        return;
    *data_.frame_index = std::clamp(*data_.frame_index + step, 0, std::max(0, data_.frame_count() - 1));
    flags_ |= flag_replay_rows;
    apply_frame();
}

void profiler_view::set_frame_from_slider(double value)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!data_.replaying())
        return;
    *data_.frame_index = std::clamp(static_cast<int>(value), 0, std::max(0, data_.frame_count() - 1));
    apply_frame();
}

} // namespace vesk::monitoring::view
