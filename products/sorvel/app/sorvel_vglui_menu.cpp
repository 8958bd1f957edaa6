#include "products/sorvel/app/sorvel_vglui_menu.h"

#include "products/sorvel/app/sorvel_model.h"
#include "products/sorvel/project/data.h"
#include "products/sorvel/project/sorvel_data.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_manager.h"
#include "vesk/core/log_stream.h"
#include "vesk/core/ui/advanced_options_panel.h"
#include "vesk/core/ui/log_window.h"
#include "vesk/gl/ui/vglui/check_box.h"
#include "vesk/gl/ui/vglui/combo.h"
#include "vesk/gl/ui/vglui/container.h"
#include "vesk/gl/ui/vglui/contextual_menu.h"
#include "vesk/gl/ui/vglui/label.h"
#include "vesk/gl/ui/vglui/menu.h"
#include "vesk/gl/ui/vglui/menu_button.h"
#include "vesk/gl/ui/vglui/menu_toggle.h"
#include "vesk/gl/ui/vglui/message_box.h"
#include "vesk/gl/ui/vglui/slider.h"
#include "vesk/gl/ui/vglui/standard_widgets.h"
#include "vesk/gl/ui/vglui/status_bar.h"
#include "vesk/gl/ui/vglui/toggle.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"
#include "vesk/gl/ui/vglui/vglui_types.h"
#include "vesk/gl/ui/vglui/widget.h"
#include "vesk/socket/network_adapter_manager.h"

#include <initializer_list>
#include <sstream>
#include <utility>

namespace sorvel {

namespace vglui = vesk::vglui;

namespace sorvel_vglui_menu_detail {

// The windows of the toggles whose owners exist (or whose windows this component makes); the other toggles
// wait for their modules to register a window.
const std::map<int32_t, int32_t>& default_windows()
{
    static const std::map<int32_t, int32_t> windows = {
        {130001501, sorvel_vglui_menu::settings_window_id},
        {130001502, sorvel_vglui_menu::scene_editor_window_id},
        {130001504, sorvel_vglui_menu::network_monitor_id},
        {130001505, sorvel_vglui_menu::mapping_manager_id},
        {130001507, 41200},
        {130002501, sorvel_vglui_menu::output_control_id},
        {130002504, sorvel_vglui_menu::undo_stack_id},
        {130003501, sorvel_vglui_menu::logs_window_id},
        // The "Profiler" check mark follows the first profiler's window whichever window the entry opens.
        {130003502, sorvel_vglui_menu::code_profiler_id},
        {130003503, sorvel_vglui_menu::texture_explorer_id},
        {130003504, sorvel_vglui_menu::gpu_monitoring_id},
        {130003505, sorvel_vglui_menu::network_activity_id},
        {130005501, sorvel_vglui_menu::shortcut_keys_id},
        {130005502, sorvel_vglui_menu::about_id},
        {130005504, sorvel_vglui_menu::library_notices_id},
    };
    return windows;
}

// The "Canvas view" toggles and their modes.
constexpr std::pair<int32_t, int32_t> canvas_entries[] = {
    {130004501, ui_options::canvas_full},
    {130004502, ui_options::canvas_3d},
    {130004503, ui_options::canvas_split},
    {130004505, ui_options::canvas_split_inverted},
};

// The window toggles of each menu, in menu order.
const std::map<int32_t, std::vector<int32_t>>& menu_toggles()
{
    static const std::map<int32_t, std::vector<int32_t>> toggles = {
        {sorvel_vglui_menu::system_menu_id,
         {130001501, 130001502, 130001508, 130001503, 130001505, 130001504, 130001506}},
        {sorvel_vglui_menu::show_menu_id,
         {130002001, 130002002, 130002006, 130002004, 130002013, 130002005, 130002012, 130002014}},
        {sorvel_vglui_menu::tools_menu_id, {130002501, 130002502, 130002503, 130003501}},
        {sorvel_vglui_menu::monitoring_menu_id, {130002504, 130003502, 130003504, 130003505, 130003503}},
    };
    return toggles;
}

vglui::vglui_interface* ui()
{
    return vglui::vglui_interface::exists() ? vglui::vglui_interface::instance() : nullptr;
}

template <class T>
T* control(int32_t id, int32_t type)
{
    vglui::vglui_interface* interface = ui();
    return interface ? dynamic_cast<T*>(interface->get_item(id, type)) : nullptr;
}

void set_slider(int32_t id, double value)
{
    if (auto* slider = control<vglui::slider>(id, vglui::type_slider))
        slider->set_value(value);
}

void set_toggle(int32_t id, bool value)
{
    if (auto* toggle = control<vglui::toggle>(id, vglui::type_toggle))
        toggle->set_value(value);
}

void set_check_box(int32_t id, bool value)
{
    if (auto* box = control<vglui::check_box>(id, vglui::type_check_box))
        box->set_value(value);
}

void set_label(int32_t id, const std::string& text)
{
    if (auto* label = control<vglui::label>(id, vglui::type_label))
        label->set_text(text);
}

void run(const std::function<void()>& hook)
{
    if (hook)
        hook();
}

// A closable top-level window, hidden, registered with the UI.
vglui::widget* hidden_window(const std::string& name, int32_t id)
{
    auto* window = new vglui::widget(name, id, false, true, false, {40, 40});
    window->set_closable(true, vglui::style_widget_close);
    window->set_minimizable(true);
    vglui::vglui_interface::instance()->add_container(window);
    window->set_visible(false);
    return window;
}

// The "Network interfaces" combo as the adapter manager fills it.
class combo_adapter_list : public vesk::socket::adapter_list_target {
public:
    explicit combo_adapter_list(vglui::combo& target) : combo_(target) {}
    int entry_count() const override { return combo_.item_count(); }
    void clear_entries() override
    {
        while (combo_.item_count() > 0)
            combo_.remove_item(combo_.item_count() - 1);
    }
    void add_entry(const std::string& text, uint32_t value) override
    {
        combo_.insert_item({text, static_cast<int32_t>(value)});
    }

private:
    vglui::combo& combo_;
};

} // namespace sorvel_vglui_menu_detail

namespace svm = sorvel_vglui_menu_detail;

sorvel_vglui_menu::sorvel_vglui_menu() : windows_(svm::default_windows()) {}

sorvel_vglui_menu::~sorvel_vglui_menu() = default;

int32_t sorvel_vglui_menu::menu_of(int32_t id)
{
    if (id < file_menu_id || id > help_menu_id + menu_block_size - 1)
        return 0;
    const int32_t first = id - (id - first_menu_id) % menu_block_size;
    return first == 130003000 ? 0 : first;
}

std::string sorvel_vglui_menu::mode_title(int32_t mode)
{
    switch (mode) {
    case sorvel_type_controller: return "Sorvel Controller";
    case sorvel_type_display_master: return "Sorvel Display Master";
    case sorvel_type_display: return "Sorvel Display";
    case sorvel_type_corvax: return "Sorvel Corvax";
    default: return std::string();
    }
}

vglui::menu* sorvel_vglui_menu::menu_bar() const
{
    vglui::vglui_interface* interface = svm::ui();
    return interface ? dynamic_cast<vglui::menu*>(interface->menu_bar()) : nullptr;
}

// --- Building -------------------------------------------------------------------------------------------------

void sorvel_vglui_menu::build_application_panels()
{
    build_panels();
    if (model_)
        svm::run(hooks_.write_network_page);
}

void sorvel_vglui_menu::build_panels()
{
    if (built_)
        return;
    built_ = true;
    vglui::register_standard_widgets();
    vglui::install_confirmation_presenters();
    build_menu_bar();
    svm::run(hooks_.build_settings_window);
    svm::run(hooks_.build_output_control);
    if (!window(network_monitor_id)) {
        vglui::widget* monitor = svm::hidden_window("Network Monitor", network_monitor_id);
        if (hooks_.fill_network_monitor)
            hooks_.fill_network_monitor(*monitor);
    }
    // The Logs window, the profilers, the monitoring diagrams, the Undo Stack, the Advanced Options and the
    // curve editor.
    panels_.build(model_ ? model_->gpu_diagram() : nullptr, model_ ? model_->network_diagram() : nullptr);
    if (!window(texture_explorer_id))
        svm::hidden_window("Texture Explorer", texture_explorer_id);
    svm::run(hooks_.build_about);
    svm::run(hooks_.refresh_timeline_defaults);
}

void sorvel_vglui_menu::build_menu_bar()
{
    vglui::vglui_interface* interface = vglui::vglui_interface::instance();
    auto* bar = new vglui::menu("", menu_bar_id);
    auto* status = new vglui::status_bar("", status_bar_id);
    status->set_left_text("Ready");
    status->set_middle_text(" ");
    bar->insert_item(build_file_menu());
    bar->insert_item(build_system_menu());
    bar->insert_item(build_show_menu());
    bar->insert_item(build_view_menu());
    bar->insert_item(build_help_menu());
    interface->set_menu_bar(bar);
    interface->set_status_bar(status);
    refresh_title();
}

vglui::contextual_menu* sorvel_vglui_menu::build_file_menu()
{
    auto* file = new vglui::contextual_menu("File", file_menu_id);
    file->insert_item(vglui::menu_button("Synchronize", 130001001));
    file->insert_separator();
    file->insert_separator();
    file->insert_item(vglui::menu_button("Load Default", 130001003));
    file->insert_item(vglui::menu_button("Load Project...", 130001005));
    file->insert_separator();
    file->insert_item(vglui::menu_button("Save Default", 130001007));
    file->insert_item(vglui::menu_button("Save Incremental", 130001013));
    file->insert_item(vglui::menu_button("Save Project...", 130001008));
    file->insert_separator();
    file->insert_item(vglui::menu_button("Collect files for support", 276));
    file->insert_separator();
    auto* advanced = new vglui::contextual_menu("Advanced", vglui::invalid_id);
    advanced->insert_item(vglui::menu_button("New Project", 350));
    advanced->insert_item(vglui::menu_button("Change Project", 275));
    advanced->insert_item(vglui::menu_button("Reset Project", 130001002));
    advanced->insert_item(vglui::menu_button("Restart", 273));
    file->insert_item(advanced);
    file->insert_separator();
    file->insert_item(vglui::menu_button("Quit", 130001010));
    return file;
}

vglui::contextual_menu* sorvel_vglui_menu::build_system_menu()
{
    auto* system = new vglui::contextual_menu("System", system_menu_id);
    system->insert_item(vglui::menu_toggle("Settings", 130001501, false));
    system->insert_item(vglui::menu_toggle("3D Scene", 130001502, false));
    system->insert_item(vglui::menu_toggle("Dravo Workflow", 130001508, false));
    system->insert_item(vglui::menu_toggle("I/O Manager", 130001503, false));
    system->insert_item(vglui::menu_toggle("Mapping Manager", 130001505, false));
    system->insert_item(vglui::menu_toggle("Network Monitor", 130001504, false));
    system->insert_item(vglui::menu_toggle("Shadow", 130001506, false));
    system->insert_separator();
    system->insert_item(build_tools_menu());
    return system;
}

vglui::contextual_menu* sorvel_vglui_menu::build_tools_menu()
{
    auto* tools = new vglui::contextual_menu("Tools", tools_menu_id);
    tools->insert_item(vglui::menu_toggle("Output Control", 130002501, false));
    tools->insert_item(vglui::menu_toggle("Time Code", 130002502, false));
    tools->insert_item(vglui::menu_toggle("Rendering", 130002503, false));
    tools->insert_item(vglui::menu_toggle("Logs", 130003501, false));
    tools->insert_separator();
    tools->insert_item(build_monitoring_menu());
    return tools;
}

vglui::contextual_menu* sorvel_vglui_menu::build_monitoring_menu()
{
    auto* monitoring = new vglui::contextual_menu("Monitoring", monitoring_menu_id);
    monitoring->insert_item(vglui::menu_toggle("Undo Stack", 130002504, false));
    monitoring->insert_item(vglui::menu_toggle("Profiler", 130003502, false));
    monitoring->insert_item(vglui::menu_toggle("GPU Monitoring", 130003504, false));
    monitoring->insert_item(vglui::menu_toggle("Network Activity Monitoring", 130003505, false));
    monitoring->insert_item(vglui::menu_toggle("Texture Explorer", 130003503, false));
    return monitoring;
}

vglui::contextual_menu* sorvel_vglui_menu::build_show_menu()
{
    auto* show = new vglui::contextual_menu("Show", show_menu_id);
    show->insert_item(vglui::menu_toggle("Timeline", 130002001, false));
    show->insert_item(vglui::menu_toggle("File Manager", 130002002, false));
    show->insert_item(vglui::menu_toggle("Preview", 130002006, false));
    show->insert_item(vglui::menu_toggle("Keyframe Editor", 130002004, false));
    show->insert_item(vglui::menu_toggle("Color Correction", 130002013, false));
    show->insert_item(vglui::menu_toggle("Cue Editor", 130002005, false));
    show->insert_item(vglui::menu_toggle("FX Graph", 130002012, false));
    show->insert_item(vglui::menu_toggle("Screen Mixer", 130002014, false));
    return show;
}

vglui::contextual_menu* sorvel_vglui_menu::build_view_menu()
{
    auto* view = new vglui::contextual_menu("View", view_menu_id);
    view->insert_item(vglui::menu_button("Gather all windows", 20));
    view->insert_item(vglui::menu_button("Reset view", 130004001));
    view->insert_item(vglui::menu_button("Hide all windows", 130004002));
    view->insert_item(vglui::menu_button("Screenshot all windows", 130004003));
    view->insert_separator();
    view->insert_item(build_canvas_view_menu());
    view->insert_separator();
    view->insert_item(build_workspaces_menu());
    return view;
}

vglui::contextual_menu* sorvel_vglui_menu::build_canvas_view_menu()
{
    auto* canvas = new vglui::contextual_menu("Canvas view", canvas_view_menu_id);
    for (const auto& [id, name] : {std::pair<int32_t, const char*>{130004501, "Full"},
                                   {130004502, "3D"},
                                   {130004503, "Split"},
                                   {130004505, "Split inverted"}}) {
        // F11 is bound to the cycling command, which has no entry: every mode's entry shows it.
        vglui::menu_toggle entry(name, id, false);
        entry.set_shortcut_text("F11");
        canvas->insert_item(entry);
    }
    return canvas;
}

vglui::contextual_menu* sorvel_vglui_menu::build_workspaces_menu()
{
    auto* workspaces = new vglui::contextual_menu("Workspaces", workspaces_menu_id);
    workspaces->insert_item(vglui::menu_button("Programming", 130005001));
    workspaces->insert_item(vglui::menu_button("Calibration", 130005002));
    workspaces->insert_item(vglui::menu_button("Settings", 130005003));
    workspaces->insert_item(vglui::menu_button("Operation", 130005004));
    workspaces->insert_separator();
    auto* save = new vglui::contextual_menu("Save", 130005005);
    save->insert_item(vglui::menu_button("Programming", 130005006));
    save->insert_item(vglui::menu_button("Calibration", 130005007));
    save->insert_item(vglui::menu_button("Settings", 130005008));
    save->insert_item(vglui::menu_button("Operation", 130005009));
    workspaces->insert_item(save);
    workspaces->insert_separator();
    workspaces->insert_item(vglui::menu_button("Reset workspaces", 130005010));
    return workspaces;
}

vglui::contextual_menu* sorvel_vglui_menu::build_help_menu()
{
    auto* help = new vglui::contextual_menu("Help", help_menu_id);
    help->insert_item(vglui::menu_button("Shortcut Keys", 130005501));
    help->insert_item(vglui::menu_button("Online Documentation", 130005505));
    help->insert_item(vglui::menu_button("About", 130005502));
    return help;
}

// --- Refreshes ------------------------------------------------------------------------------------------------

void sorvel_vglui_menu::refresh_panel(int32_t id)
{
    switch (id) {
    case output_control_id: svm::run(hooks_.refresh_output_control); return;
    case network_monitor_id: svm::run(hooks_.refresh_network_monitor); return;
    case network_page_id: refresh_network_ports(); return;
    case autosave_panel_id: refresh_autosave(); return;
    case fx_graph_panel_id: svm::run(hooks_.refresh_fx_graph); return;
    case server_page_id: svm::run(hooks_.refresh_server_page); return;
    case timeline_defaults_id: svm::run(hooks_.refresh_timeline_defaults); return;
    case sync_page_id: refresh_sync_tolerances(); return;
    case control_page_id: svm::run(hooks_.refresh_control_page); return;
    case logs_window_id: panels_.refresh_display(); return;
    case shortcut_keys_id: svm::run(hooks_.refresh_shortcut_list); return;
    case advanced_options_id: panels_.refresh_panels(); return;
    default: return;
    }
}

void sorvel_vglui_menu::refresh_all()
{
    refresh_title();
    svm::run(hooks_.refresh_server_page);
    refresh_network_ports();
    svm::run(hooks_.refresh_timeline_defaults);
    refresh_os_panel();
    refresh_network_interfaces();
    refresh_ui_panel();
    svm::run(hooks_.refresh_clip_colours);
    svm::run(hooks_.refresh_undo_redo);
    refresh_sync_tolerances();
    refresh_autosave();
    svm::run(hooks_.refresh_control_page);
    svm::run(hooks_.refresh_output_control);
    panels_.refresh_display();
    svm::run(hooks_.refresh_network_monitor);
    svm::run(hooks_.refresh_fx_graph);
    panels_.refresh_panels();
}

void sorvel_vglui_menu::refresh_title()
{
    vglui::menu* bar = menu_bar();
    if (!model_ || !bar)
        return;
    const std::string address = model_->get_network_communication().get_own_address();
    bar->set_label(mode_title(model_->local_data().sorvel_type) + " - " + model_->get_current_project() + " - " +
                   address);
}

void sorvel_vglui_menu::refresh_network_ports()
{
    if (!svm::ui() || !svm::ui()->find_container(network_page_id))
        return;
    if (!VESK_ASSERT(model_ != nullptr, "sorvel_model_ != 0"))
        return;
    vesk::socket::network_communication& network = model_->get_network_communication();
    svm::set_label(319, std::to_string(network.get_udp_port()));
    svm::set_label(320, std::to_string(network.get_tcp_port()));
    svm::set_label(321, std::to_string(network.get_show_control_port()));
}

void sorvel_vglui_menu::refresh_autosave()
{
    if (!svm::ui() || !svm::ui()->find_container(autosave_panel_id))
        return;
    if (!VESK_ASSERT(model_ != nullptr, "sorvel_model_ != 0"))
        return;
    const data_settings& settings = model_->get_data().settings();
    svm::set_slider(346, settings.autosave_frequency);
    svm::set_toggle(345, settings.autosave_enable);
}

void sorvel_vglui_menu::refresh_os_panel()
{
    if (!model_ || !svm::ui() || !svm::ui()->find_container(278))
        return;
    const ui_options& options = model_->local_data().ui_options;
    svm::set_check_box(10003087, options.auto_move_windows);
    svm::set_check_box(10003410, options.force_foreground_application);
    svm::set_check_box(10003411, options.disable_sleep_mode);
}

void sorvel_vglui_menu::refresh_network_interfaces()
{
    auto* interfaces = svm::control<vglui::combo>(331, vglui::type_combo);
    if (!interfaces)
        return;
    auto* adapters = vesk::socket::network_adapter_manager::instance();
    if (interfaces->item_count() != adapters->get_adapter_count()) {
        svm::combo_adapter_list list(*interfaces);
        adapters->fill_adapter_list(list);
    }
    if (model_)
        interfaces->set_selected_value(static_cast<int32_t>(model_->get_network_communication().get_network_id()));
}

void sorvel_vglui_menu::refresh_ui_panel()
{
    vglui::vglui_interface* interface = svm::ui();
    if (!interface || !interface->find_container(301))
        return;
    svm::set_slider(302, interface->global_brightness());
    svm::set_slider(303, interface->opacity());
    svm::set_slider(292, interface->snap_distance());
    svm::set_slider(337, interface->scale());
    svm::run(hooks_.refresh_layer_heights);
}

void sorvel_vglui_menu::refresh_sync_tolerances()
{
    if (!svm::ui() || !svm::ui()->find_container(sync_page_id))
        return;
    if (!VESK_ASSERT(model_ != nullptr, "sorvel_model_ != 0"))
        return;
    const data_settings& settings = model_->get_data().settings();
    svm::set_toggle(10003206, settings.accurate_vsync);
    std::ostringstream rate;
    rate << settings.vsync_fps;
    svm::set_label(10003207, rate.str());
    svm::run(hooks_.refresh_sync_page);
}

int32_t sorvel_vglui_menu::frame_rate_entry(int32_t rate_times_1000)
{
    switch (rate_times_1000) {
    case 23976: return 10113742;
    case 24000: return 10003043;
    case 25000: return 10003044;
    case 29970: return 10003045;
    case 30000: return 10003046;
    case 50000: return 10003094;
    case 59940: return 10113743;
    case 60000: return 10003095;
    default: return vglui::invalid_id;
    }
}

void sorvel_vglui_menu::refresh_frame_rate(int32_t rate_times_1000)
{
    const int32_t entry = frame_rate_entry(rate_times_1000);
    if (entry == vglui::invalid_id)
        return;
    if (auto* rates = svm::control<vglui::combo>(10003038, vglui::type_combo))
        rates->set_selected_value(entry);
}

void sorvel_vglui_menu::refresh_check_marks(int32_t id)
{
    vglui::menu* bar = menu_bar();
    if (menu_of(id) == 0 || !bar)
        return;
    const auto tick = [bar](int32_t entry_id, bool checked) {
        if (auto* entry = dynamic_cast<vglui::menu_toggle*>(bar->get_item(entry_id, vglui::type_menu_toggle)))
            entry->set_checked(checked);
    };
    // Every menu's marks, not only those of the event's block: "Logs" sits in "Tools" with an identifier of
    // the "Monitoring" block and "Undo Stack" the other way round, and a window's own close button changes
    // a mark of another menu than the next command's.
    const int32_t mode = model_ ? model_->local_data().ui_options.canvas_mode : 0;
    for (const auto& [entry_id, entry_mode] : svm::canvas_entries)
        tick(entry_id, entry_mode == mode);
    for (const auto& [menu, entries] : svm::menu_toggles())
        for (const int32_t entry_id : entries)
            tick(entry_id, window_visible(window_of(entry_id)));
}

// --- Windows --------------------------------------------------------------------------------------------------

int32_t sorvel_vglui_menu::window_of(int32_t toggle_id) const
{
    const auto found = windows_.find(toggle_id);
    return found == windows_.end() ? vglui::invalid_id : found->second;
}

vglui::container* sorvel_vglui_menu::window(int32_t window_id)
{
    vglui::vglui_interface* interface = svm::ui();
    if (!interface || window_id == vglui::invalid_id)
        return nullptr;
    if (vglui::container* top = interface->get_container(window_id))
        return top;
    return interface->find_container(window_id);
}

bool sorvel_vglui_menu::window_visible(int32_t window_id)
{
    const vglui::container* target = window(window_id);
    return target && target->visible();
}

bool sorvel_vglui_menu::toggle_shows(int32_t window_id)
{
    vglui::container* target = window(window_id);
    return !(target && target->visible() && svm::ui()->get_top_container() == target);
}

void sorvel_vglui_menu::show_window(int32_t window_id, bool shown)
{
    vglui::container* target = window(window_id);
    if (!target)
        return;
    if (!shown) {
        target->set_visible(false);
        return;
    }
    target->set_visible(true);
    // A window inside another one brings its top-level window forward.
    vglui::container* top = target;
    while (top->get_parent())
        top = top->get_parent();
    svm::ui()->set_foreground_container(top);
}

} // namespace sorvel
