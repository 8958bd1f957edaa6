#include "products/sorvel/app/panel_wiring.h"

#include "vesk/core/log_manager.h"
#include "vesk/core/log_stream.h"
#include "vesk/core/ui/advanced_options_panel.h"
#include "vesk/core/ui/log_window.h"
#include "vesk/core/ui/undo_stack_panel.h"
#include "vesk/gl/splines/curve_editor_interface.h"
#include "vesk/gl/ui/vglui/event.h"
#include "vesk/gl/ui/vglui/file_dialog.h"
#include "vesk/gl/ui/vglui/file_dialog_model.h"
#include "vesk/gl/ui/vglui/message_box.h"
#include "vesk/gl/ui/vglui/standard_widgets.h"
#include "vesk/gl/ui/vglui/status_bar.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"
#include "vesk/gl/ui/vglui/vglui_types.h"
#include "vesk/gl/ui/vglui/widget.h"
#include "vesk/monitoring/monitoring_singleton.h"
#include "vesk/monitoring/network/profile_publication.h"
#include "vesk/monitoring/profiler_repository_v1.h"
#include "vesk/monitoring/profiler_repository_v2.h"
#include "vesk/monitoring/view/monitoring_diagram.h"
#include "vesk/monitoring/view/profiler_view.h"

#include <utility>
#include <vector>

namespace sorvel {

using vesk::log_end;
using vesk::log_error;
using vesk::log_module;

namespace vglui = vesk::vglui;
namespace monitoring = vesk::monitoring;

namespace {

bool panel_wiring_in_block(int32_t id, int32_t first, int32_t count)
{
    return id >= first && id - first < count;
}

vglui::container* panel_wiring_container(int32_t id)
{
    if (!vglui::vglui_interface::exists())
        return nullptr;
    return vglui::vglui_interface::instance()->get_container(id);
}

// A hidden, closable top-level window of the application.
vglui::widget* panel_wiring_window(const std::string& name, int32_t id)
{
    auto* window = new vglui::widget(name, id, false, true, false, {40, 40});
    window->set_closable(true, vglui::style_widget_close);
    window->set_minimizable(true);
    vglui::vglui_interface::instance()->add_container(window);
    window->set_visible(false);
    return window;
}

} // namespace

panel_wiring::panel_wiring() = default;

panel_wiring::~panel_wiring()
{
    // The view holds the publication's server, which holds the repository: detached before both go.
    if (publication_) {
        if (auto& repository = monitoring::monitoring_singleton::instance()->repository_v2())
            repository->set_monitoring_view(nullptr);
    }
    publication_.reset();
}

vglui::container* panel_wiring::logs_window() const
{
    return panel_wiring_container(logs_window_id);
}

vglui::status_bar* panel_wiring::status_bar() const
{
    if (!vglui::vglui_interface::exists())
        return nullptr;
    return vglui::vglui_interface::instance()->get_status_bar();
}

vglui::container* panel_wiring::profiler_window() const
{
    return panel_wiring_container(profiler_panel_id);
}

vglui::container* panel_wiring::code_profiler_window() const
{
    return panel_wiring_container(code_profiler_id);
}

void panel_wiring::build(monitoring::monitoring_diagram* gpu_diagram, monitoring::monitoring_diagram* network_diagram)
{
    if (built_)
        return;
    built_ = true;
    // Both run when the interface is made; called here too so that the confirming buttons and combos of
    // every panel below ask through the toolkit's "Confirmation Box" whatever made the interface.
    vglui::register_standard_widgets();
    vglui::install_confirmation_presenters();

    // The Logs window (the status bar that opens it is the menu component's).
    vglui::widget* logs = panel_wiring_window("Logs", logs_window_id);
    logs->set_size(900, 400);
    vesk::log_window::instance()->build_log_window(logs);
    logs->set_visible(false);

    vesk::advanced_options_panel::instance()->build_panel(advanced_options_id);
    vesk::undo_stack_panel::instance()->create_window(undo_stack_id);
    vesk::undo_stack_panel::instance()->set_window_visible(false);

    // The profiler: the publication and its view made together, attached to the version 2 repository.
    const std::shared_ptr<monitoring::profiler_repository_v2>& repository =
        monitoring::monitoring_singleton::instance()->repository_v2();
    if (repository) {
        publication_ = std::make_unique<monitoring::profile_publication>(repository);
        auto view = std::make_shared<monitoring::view::profiler_view>(publication_->client(), publication_->server(),
                                                                      repository->recorder());
        view->set_file_chooser([this](const std::string& title, const std::vector<std::pair<std::string, std::string>>&,
                                      const std::string&) { return choose_profiler_file(title); });
        repository->set_monitoring_view(view);
        vglui::widget* profiler = panel_wiring_window("Profiler", profiler_panel_id);
        repository->build_panel(*profiler);
        profiler->set_visible(false);
    }
    vglui::widget* code_profiler = panel_wiring_window("Code Profiler", code_profiler_id);
    if (const auto& v1 = monitoring::monitoring_singleton::instance()->repository_v1())
        v1->build_panel(*code_profiler);

    if (gpu_diagram && !panel_wiring_container(gpu_diagram_id))
        gpu_diagram->create_window(gpu_diagram_id);
    if (network_diagram && !panel_wiring_container(network_diagram_id))
        network_diagram->create_window(network_diagram_id);
    for (int32_t id : {gpu_diagram_id, network_diagram_id})
        if (vglui::container* window = panel_wiring_container(id))
            window->set_visible(false);

    curve_editor_ = std::make_unique<vesk::gl::splines::curve_editor_interface>("Scene");
    curve_editor_->build_panel(curve_editor_base_id);
    if (vglui::container* curve = panel_wiring_container(curve_editor_base_id + 1))
        curve->set_visible(false);
}

bool panel_wiring::route_event(const vglui::event& value)
{
    const int32_t id = value.id;
    if (id == status_bar_id) {
        on_status_bar_event(value);
        return true;
    }
    if (panel_wiring_in_block(id, logs_window_id, logs_id_count)) {
        vesk::log_window::instance()->on_ui_event(value);
        return true;
    }
    if (panel_wiring_in_block(id, advanced_options_id, advanced_options_id_count)) {
        vesk::advanced_options_panel::instance()->on_ui_event(value);
        return true;
    }
    if (panel_wiring_in_block(id, profiler_panel_id, profiler_id_count)) {
        const int32_t offset = id - profiler_panel_id;
        if (offset == profiler_open_recording_answer || offset == profiler_load_settings_answer)
            on_profiler_file_answer(value);
        else if (const auto& repository = monitoring::monitoring_singleton::instance()->repository_v2())
            repository->on_ui_event(value);
        return true;
    }
    // The curve editor's block: (base, base + 500].
    if (id > curve_editor_base_id && id - curve_editor_base_id <= curve_editor_id_count) {
        if (curve_editor_)
            curve_editor_->on_ui_event(value);
        return true;
    }
    return false;
}

void panel_wiring::on_status_bar_event(const vglui::event& value)
{
    if (value.event_type != vglui::event_button_pressed)
        return;
    toggle_logs_window();
}

void panel_wiring::toggle_logs_window()
{
    vesk::log_window* logs = vesk::log_window::instance();
    logs->set_window_visible(!logs->is_window_visible());
}

bool panel_wiring::logs_window_visible() const
{
    return vesk::log_window::instance()->is_window_visible();
}

void panel_wiring::refresh_display()
{
    if (built_)
        vesk::log_window::instance()->refresh_display();
}

void panel_wiring::update_frame()
{
    if (!built_)
        return;
    if (vglui::container* profiler = profiler_window(); profiler && profiler->visible_flag()) {
        if (const auto& repository = monitoring::monitoring_singleton::instance()->repository_v2())
            repository->update_panel();
    }
}

void panel_wiring::refresh_panels()
{
    if (built_)
        vesk::advanced_options_panel::instance()->refresh_panel();
}

std::string panel_wiring::choose_profiler_file(const std::string& title)
{
    // The answer of a dialog opened earlier, asked for by the replayed request.
    if (profiler_file_ready_) {
        profiler_file_ready_ = false;
        return std::exchange(chosen_profiler_file_, std::string());
    }
    const bool recording = title == "Open Recording";
    vglui::event answer(vglui::event_button_pressed, profiler_panel_id + (recording ? profiler_open_recording_answer
                                                                                    : profiler_load_settings_answer));
    std::vector<vglui::file_dialog_filter> filters;
    if (recording)
        filters.push_back({"Monitoring record file (*.pmr)", {"*.pmr"}});
    else
        filters.push_back({"monitoring file (*.pm)", {"*.pm"}});
    filters.push_back({"All Files", {"*.*"}});
    vglui::vglui_interface::instance()->open_file_dialog(answer, std::move(filters),
                                                         monitoring::view::profiler_view::get_monitoring_folder(),
                                                         vglui::file_dialog::mode_open, title, "Open", false);
    // Nothing chosen yet: the dialog's answer event continues the request.
    return std::string();
}

void panel_wiring::on_profiler_file_answer(const vglui::event& value)
{
    // Cancel, an empty choice, or an answer that did not come from this machine's dialog: nothing opens.
    if (value.network_event || !value.b_value || value.s_value.empty())
        return;
    const auto& repository = monitoring::monitoring_singleton::instance()->repository_v2();
    if (!repository)
        return;
    const bool recording = value.id - profiler_panel_id == profiler_open_recording_answer;
    chosen_profiler_file_ = value.s_value;
    profiler_file_ready_ = true;
    vglui::event request(vglui::type_menu_button,
                         profiler_panel_id + (recording ? monitoring::view::profiler_view::open_recording_offset
                                                        : monitoring::view::profiler_view::load_settings_offset));
    request.event_type = vglui::event_button_pressed;
    repository->on_ui_event(request);
    // The view took the path or did not ask (no view): either way it is not handed to a later request.
    profiler_file_ready_ = false;
    chosen_profiler_file_.clear();
}

} // namespace sorvel
