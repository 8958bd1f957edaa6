// The Logs window brought up to date: the servers panel, new errors and warnings (which may open the
// window), the options bar, and the new lines appended to the line list.

#include "vesk/core/ui/log_window.h"

#include "vesk/core/log_manager.h"
#include "vesk/core/ui/log_window_ids.h"
#include "vesk/gl/ui/vglui/combo.h"
#include "vesk/gl/ui/vglui/label.h"
#include "vesk/gl/ui/vglui/status_bar.h"
#include "vesk/gl/ui/vglui/toggle.h"
#include "vesk/gl/ui/vglui/widget.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vesk {

namespace log_window_refresh_detail {

struct line_look {
    vglui::rgba colour;
    int32_t style;
};

line_look look_of(int32_t level)
{
    switch (level) {
    case log_level::error: return {{0.4, 0.0, 0.0, 1.0}, 16};
    case log_level::warning: return {{0.4, 0.4, 0.0, 1.0}, 18};
    case log_level::debug: return {{0.0, 0.0, 0.4, 1.0}, 15};
    default: return {{0.4, 0.4, 0.4, 1.0}, 15};
    }
}

// The inner width of the line list: its width less its margins and the room of the scroll bar.
int32_t inner_width(const vglui::container& lines)
{
    return std::max(0, lines.width() - 2 * lines.margin() - vglui::default_item_height);
}

// Whether an entry of another server is shown: the local server's lines always; otherwise the last client
// (in id order) whose id the text names decides; lines naming none are shown.
bool is_line_shown(const std::string& text, const std::string& local, const active_client_map& clients)
{
    if (!local.empty() && text.find(local) != std::string::npos)
        return true;
    bool shown = true;
    for (const auto& [id_name, client] : clients)
        if (!id_name.empty() && text.find(id_name) != std::string::npos)
            shown = client.visible;
    return shown;
}

} // namespace log_window_refresh_detail

int32_t log_window::max_shown_lines()
{
    return log_level_all * log_manager::instance()->max_num_messages_per_log_level();
}

bool log_window::arrived_since(int64_t& last_check_id, int32_t level)
{
    int64_t newest_id = -1;
    const bit_field<uint32_t> only_that_level(1u << level);
    const bool found = log_manager::instance()->any_entry_since(only_that_level, last_check_id + 1, newest_id);
    last_check_id = std::max(last_check_id, newest_id);
    return found;
}

void log_window::set_filter(const std::string& module_prefix, const bit_field<uint32_t>& level_mask)
{
    module_filter_ = module_prefix;
    level_filter_ = level_mask;
    last_shown_id_ = -1;
    refresh_display();
}

void log_window::refresh_display()
{
    vglui::container* window = log_window_ids::window_of(base_vglui_id_);
    if (!window)
        return;

    const bool clients_were_changed = log_manager::instance()->take_clients_changed();
    if (clients_were_changed) {
        build_connected_servers_into(*window);
        last_shown_id_ = -1;
        if (!window->visible_flag())
            return;
    }

    // New errors and warnings since the last look.
    if (arrived_since(last_error_check_id_, log_level::error)) {
        show_recent_errors(true);
        if (show_on_error_) {
            if (!level_filter_.get_bit_value(log_level::error)) {
                level_filter_.set_bit_value(log_level::error, true);
                last_shown_id_ = -1;
            }
            set_window_visible(true);
        }
    }
    if (show_on_warning_ && arrived_since(last_warning_check_id_, log_level::warning)) {
        if (!level_filter_.get_bit_value(log_level::warning)) {
            level_filter_.set_bit_value(log_level::warning, true);
            last_shown_id_ = -1;
        }
        set_window_visible(true);
    }

    // Lines that arrive while the window is hidden are appended at the first refresh after it is shown.
    if (!window->visible_flag())
        return;
    refresh_options_bar(*window);
    append_lines(*window);
}

void log_window::refresh_options_bar(vglui::container& window)
{
    using ids = log_window_ids;
    const int32_t base = base_vglui_id_;
    if (auto* modules = dynamic_cast<vglui::combo*>(window.get_item(base + ids::modules, vglui::type_combo))) {
        const std::vector<std::string> names = log_manager::instance()->module_names();
        if (names.size() != shown_module_count_) {
            while (modules->item_count() > 0)
                modules->remove_item(modules->item_count() - 1);
            for (const std::string& name : names)
                modules->insert_item({name, -1});
            shown_module_count_ = names.size();
            modules->set_selected_text(module_filter_);
        } else if (modules->get_selected_text() != module_filter_) {
            modules->set_selected_text(module_filter_);
        }
    }
    for (const auto& level : ids::level_toggles)
        if (auto* shown = dynamic_cast<vglui::toggle*>(window.get_item(base + level.offset, vglui::type_toggle)))
            shown->set_value(level_filter_.get_bit_value(level.bit));
}

void log_window::append_lines(vglui::container& window)
{
    namespace detail = log_window_refresh_detail;
    using ids = log_window_ids;
    auto* lines = dynamic_cast<vglui::container*>(window.get_item(base_vglui_id_ + ids::messages, vglui::type_widget));
    if (!lines)
        return;
    if (last_shown_id_ < 0)
        lines->clear_items(false);

    log_manager* manager = log_manager::instance();
    int64_t newest_id = -1;
    const std::vector<log_entry> taken =
        manager->entries_since(module_filter_, level_filter_, last_shown_id_ + 1, newest_id);
    last_shown_id_ = std::max(last_shown_id_, newest_id);
    const active_client_map clients = manager->active_clients();
    const std::string local = manager->local_server();
    if (taken.empty())
        return;

    const int32_t width = detail::inner_width(*lines);
    messages_inner_width_ = width;
    // One layout for the whole batch, not one per line.
    lines->lock_size();
    for (const log_entry& entry : taken) {
        if (!detail::is_line_shown(entry.text, local, clients))
            continue;
        const std::string text = log_manager::format_line(entry);
        const detail::line_look look = detail::look_of(entry.level);
        auto* line = new vglui::label(text, vglui::invalid_id);
        line->set_text(text);
        line->set_tooltip(text);
        line->apply_style(look.style);
        line->set_colors(look.colour, look.colour);
        line->set_alignment(vglui::align_left, 0);
        line->set_size(width, ids::line_height);
        lines->insert_item(line);
    }
    lines->unlock_size(false);
    if (vglui::status_bar* bar = vglui::vglui_interface::instance()->get_status_bar())
        bar->set_left_text(log_manager::format_line(taken.back()));

    const int32_t excess = lines->item_count() - max_shown_lines();
    if (excess > 0)
        lines->remove_item_range(0, excess);
    lines->compute_size();
    lines->compute_layout();
}

void log_window::show_recent_errors(bool shown)
{
    using ids = log_window_ids;
    vglui::container* window = log_window_ids::window_of(base_vglui_id_);
    if (!window)
        return;
    auto* recent =
        dynamic_cast<vglui::container*>(window->get_item(base_vglui_id_ + ids::recent_errors, vglui::type_widget));
    auto* options = window->get_item(base_vglui_id_ + ids::options_bar, vglui::type_widget);
    auto* lines = dynamic_cast<vglui::container*>(window->get_item(base_vglui_id_ + ids::messages, vglui::type_widget));
    if (!recent || recent->visible_flag() == shown)
        return;
    recent->set_visible(shown);
    if (options && lines) {
        const vglui::point before = lines->size();
        lines->set_min_size(options->width(), lines->min_size().y);
        if (lines->size() != before)
            relayout_messages();
    }
}

void log_window::relayout_messages()
{
    using ids = log_window_ids;
    vglui::container* window = log_window_ids::window_of(base_vglui_id_);
    if (!window)
        return;
    auto* lines = dynamic_cast<vglui::container*>(window->get_item(base_vglui_id_ + ids::messages, vglui::type_widget));
    if (!lines)
        return;
    const int32_t width = log_window_refresh_detail::inner_width(*lines);
    if (width == messages_inner_width_)
        return;
    messages_inner_width_ = width;
    for (vglui::item* line : lines->items())
        line->set_size(width, line->height());
    lines->compute_layout();
}

} // namespace vesk
