#include "vesk/monitoring/view/profiler_view.h"

#include "vesk/core/log_stream.h"
#include "vesk/gl/ui/vglui/button.h"
#include "vesk/gl/ui/vglui/combo.h"
#include "vesk/gl/ui/vglui/contextual_menu.h"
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
#include "vesk/monitoring/monitoring_folder.h"
#include "vesk/monitoring/network/monitoring_settings.h"
#include "vesk/monitoring/network/profiler_client.h"
#include "vesk/monitoring/network/profiler_server.h"
#include "vesk/monitoring/profiler_recorder.h"
#include "vesk/socket/network_adapter_manager.h"
#include "vesk/timing/clock/clocks.h"

#include <algorithm>
#include <sstream>

namespace vesk::monitoring::view {

// The client's callbacks reach the view through this guard, so that a callback already running when the
// view goes away finishes first and later ones find no view.
struct profiler_view::callback_guard {
    std::mutex mutex;
    profiler_view* view = nullptr;
};

namespace profiler_view_detail {

constexpr int32_t window_width = 1620;
constexpr int32_t row_height = 32;
constexpr int32_t frame_button_width = 64;

vglui::label* caption(vglui::container& row, const std::string& text, int32_t width)
{
    auto* label = new vglui::label(text, vglui::invalid_id);
    label->set_text(text);
    label->set_alignment(1, 0);
    label->set_size(width, row_height);
    row.insert_item(label);
    return label;
}

vglui::label* field(vglui::container& row, int32_t id, int32_t text_mode)
{
    auto* label = new vglui::label("", id);
    label->apply_style(15);
    label->set_text_mode(text_mode);
    label->set_editable(true);
    label->set_size(100, row_height);
    row.insert_item(label);
    return label;
}

vglui::widget* row_widget(int32_t id, int32_t width)
{
    auto* row = new vglui::widget("", id, true, false, true);
    row->set_layout(vglui::layout_horizontal);
    row->set_margin(0);
    row->set_size(width, row_height);
    return row;
}

} // namespace profiler_view_detail

profiler_view::profiler_view(std::shared_ptr<profiler_client> client, std::shared_ptr<profiler_server> server,
                             std::shared_ptr<profiler_recorder> recorder)
    : recorder_(std::move(recorder)), client_(std::move(client)), server_(std::move(server)),
      guard_(std::make_shared<callback_guard>()),
      plot_panel_(plot_cpu, 0.0, 100.0, 10, 2, plot_panel::flag_match_height), hierarchy_panel_(0)
{
    guard_->view = this;
    if (client_) {
        std::weak_ptr<callback_guard> guard = guard_;
        client_->set_statistics_callback([guard](const std::shared_ptr<server_message>& message) {
            if (auto held = guard.lock()) {
                std::lock_guard<std::mutex> lock(held->mutex);
                if (held->view)
                    held->view->on_statistics(message);
            }
        });
        client_->set_hierarchy_callback([guard](const std::shared_ptr<server_message>& message) {
            if (auto held = guard.lock()) {
                std::lock_guard<std::mutex> lock(held->mutex);
                if (held->view)
                    held->view->on_hierarchy(message);
            }
        });
    }
}

profiler_view::~profiler_view()
{
    {
        std::lock_guard<std::mutex> lock(guard_->mutex);
        guard_->view = nullptr;
    }
    if (client_) {
        client_->set_statistics_callback(nullptr);
        client_->set_hierarchy_callback(nullptr);
    }
    // The plot's drawing items call back into this view: its widgets go with it.
    if (vglui::vglui_interface::exists()) {
        if (vglui::container* profiling = profiling_widget()) {
            if (vglui::container* parent = profiling->get_parent())
                parent->remove_item(profiling, true);
        }
    }
    recorder_.reset();
    client_.reset();
    server_.reset();
}

void profiler_view::set_file_chooser(file_chooser chooser)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    file_chooser_ = std::move(chooser);
}

unsigned profiler_view::flags() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return flags_;
}

bool profiler_view::is_replaying() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return data_.replaying();
}

void profiler_view::inspect(const std::function<void(view_data&, hierarchy_panel&, plot_panel&)>& function)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    function(data_, hierarchy_panel_, plot_panel_);
}

std::string profiler_view::get_monitoring_folder()
{
    return monitoring::get_monitoring_folder();
}

// --- Building --------------------------------------------------------------------------------------------

void profiler_view::build(vglui::container& panel)
{
    namespace d = profiler_view_detail;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const int b = panel.id();
    base_id_ = b;

    auto* profiling = new vglui::widget("Profiling", b + profiling_offset, true, false, true);
    profiling->set_size(d::window_width, 1232);
    profiling->set_layout(vglui::layout_vertical);
    profiling->set_item_spacing(1);
    profiling->set_margin(20);
    panel.insert_item(profiling);

    if (!profiling->menu_bar()) {
        auto bar = std::make_shared<vglui::menu>("", vglui::invalid_id);
        auto* file = new vglui::contextual_menu("File", b + file_menu_offset);
        file->insert_item(vglui::menu_button("Open Recording", b + open_recording_offset));
        file->insert_item(vglui::menu_button("Resume live preview", b + resume_live_offset));
        bar->insert_item(file);
        profiling->set_menu_bar(bar);
    }

    auto* options = new vglui::widget("Network Options", b + network_options_offset, true, false, true);
    options->set_layout(vglui::layout_vertical);
    options->set_item_spacing(1);
    options->set_margin(0);

    auto* settings_row = d::row_widget(b + settings_row_offset, d::window_width);
    d::caption(*settings_row, "Local Address:", 110);
    auto* adapters = new vglui::combo("Unknown", b + local_address_offset);
    adapters->set_size(128, d::row_height);
    settings_row->insert_item(adapters);
    d::caption(*settings_row, "Multicast Address:", 140);
    d::field(*settings_row, b + multicast_address_offset, vglui::text_single_line);
    d::caption(*settings_row, "Server Send Port:", 140);
    d::field(*settings_row, b + server_send_port_offset, vglui::text_decimal);
    d::caption(*settings_row, "Client Receive Port:", 150);
    d::field(*settings_row, b + client_send_port_offset, vglui::text_decimal);
    options->insert_item(settings_row);

    auto* control_row = d::row_widget(b + control_row_offset, d::window_width);
    for (const auto& [text, offset] :
         {std::pair<const char*, int>{"Enable", enable_offset}, {"Record", record_offset}}) {
        auto* toggle = new vglui::toggle(text, b + offset, false);
        toggle->set_label(text);
        toggle->set_size(100, d::row_height);
        control_row->insert_item(toggle);
    }
    auto* reset = new vglui::button("Reset", b + reset_offset);
    reset->set_label("Reset");
    reset->set_size(100, d::row_height);
    control_row->insert_item(reset);
    options->insert_item(control_row);

    auto* replay_row = d::row_widget(b + replay_row_offset, d::window_width);
    for (const auto& [text, offset] :
         {std::pair<const char*, int>{"<<", previous_frame_offset}, {">>", next_frame_offset}}) {
        auto* step = new vglui::button(text, b + offset);
        step->set_label(text);
        step->apply_style(vglui::style_none);
        step->set_size(d::frame_button_width, d::row_height);
        replay_row->insert_item(step);
    }
    auto* slider_holder = new vglui::widget("", vglui::invalid_id, true, false, true);
    slider_holder->set_margin(0);
    slider_holder->set_size(d::window_width - 2 * d::frame_button_width, d::row_height);
    auto* frames = new vglui::slider("", b + frame_slider_offset, 0.0, 0.0, 100.0);
    frames->set_size(d::window_width - 2 * d::frame_button_width, d::row_height);
    slider_holder->insert_item(frames);
    replay_row->insert_item(slider_holder);
    replay_row->set_visible(false);
    options->insert_item(replay_row);
    options->set_size(d::window_width, settings_row->height() + control_row->height() + replay_row->height());

    profiling->insert_item(options);
    fill_network_options(*profiling, b);

    auto* inner = new vglui::widget("", b + inner_offset, true, false, true);
    inner->set_size(d::window_width, 1098);
    inner->set_layout(vglui::layout_horizontal);
    inner->set_margin(20);
    inner->set_item_spacing(1);
    profiling->insert_item(inner);
    hierarchy_panel_.build(b, *inner);
    plot_panel_.build(inner, b);
}

vglui::container* profiler_view::profiling_widget() const
{
    if (base_id_ == 0)
        return nullptr;
    return dynamic_cast<vglui::container*>(
        vglui::vglui_interface::instance()->get_item(base_id_ + profiling_offset, vglui::type_widget));
}

void profiler_view::set_toggle(int offset, bool value)
{
    vglui::container* profiling = profiling_widget();
    if (!profiling)
        return;
    if (auto* toggle = dynamic_cast<vglui::toggle*>(profiling->get_item(base_id_ + offset, vglui::type_toggle)))
        toggle->set_value(value);
}

} // namespace vesk::monitoring::view
