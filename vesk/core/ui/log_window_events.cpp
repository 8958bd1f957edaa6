// The Logs window's events: filters, automatic opening, Show Errors, Clear Logs, test messages and the
// servers' visibility.

#include "vesk/core/ui/log_window.h"

#include "vesk/core/log_manager.h"
#include "vesk/core/ui/log_window_ids.h"
#include "vesk/gl/ui/vglui/event.h"
#include "vesk/gl/ui/vglui/list.h"
#include "vesk/gl/ui/vglui/list_item.h"
#include "vesk/gl/ui/vglui/toggle.h"
#include "vesk/timing/clock/date_time.h"

#include <charconv>
#include <string>

namespace vesk {

namespace log_window_events_detail {

struct test_message {
    int32_t offset;
    int32_t level;
    const char* text;
};

constexpr test_message test_messages[] = {
    {log_window_ids::test_error, log_level::error, "This is a test ERROR message."},
    {log_window_ids::test_warning, log_level::warning, "This is a test WARNING message."},
    {log_window_ids::test_info, log_level::info, "This is a test INFO message."},
    {log_window_ids::test_debug, log_level::debug, "This is a test DEBUG message."},
};

bool parse_row_number(const std::string& text, int32_t& number)
{
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, number);
    return error == std::errc() && last == end && number >= 0;
}

} // namespace log_window_events_detail

void log_window::on_ui_event(const vglui::event& value)
{
    namespace detail = log_window_events_detail;
    using ids = log_window_ids;
    const int32_t base = base_vglui_id_;
    if (base == vglui::invalid_id || value.id < base || value.id >= base + ids::id_count)
        return;
    const int32_t offset = value.id - base;
    const bool on = value.b_value;

    switch (offset) {
    case ids::modules: module_filter_ = value.s_value; break;
    case ids::errors:
    case ids::warnings:
    case ids::infos:
    case ids::debugs:
        for (const auto& level : ids::level_toggles)
            if (level.offset == offset)
                level_filter_.set_bit_value(level.bit, on);
        break;
    case ids::show_on_error: show_on_error_ = on; return;
    case ids::show_on_warning: show_on_warning_ = on; return;
    case ids::show_errors:
        module_filter_ = "global";
        level_filter_.set_bit_value(log_level::error, true);
        level_filter_.set_bit_value(log_level::warning, false);
        level_filter_.set_bit_value(log_level::info, false);
        level_filter_.set_bit_value(log_level::debug, false);
        show_recent_errors(false);
        break;
    case ids::clear_logs:
        show_recent_errors(false);
        log_manager::instance()->clear_messages();
        break;
    case ids::messages:
        if (value.type == vglui::type_widget)
            relayout_messages();
        return;
    case ids::test_error:
    case ids::test_warning:
    case ids::test_info:
    case ids::test_debug: {
        std::string module;
        if (vglui::container* window = log_window_ids::window_of(base))
            if (vglui::item* source = window->get_item(base + ids::test_module, vglui::type_any))
                module = source->label();
        for (const auto& test : detail::test_messages)
            if (test.offset == offset) {
                int32_t level = test.level;
                log_manager::instance()->log(test.text, level, module, timing::date_time::now());
            }
        return;
    }
    case ids::server_visibility: apply_server_visibility_toggle(value); break;
    case ids::visibility_request:
        // Only requests that came from another server count.
        if (value.network_event)
            log_manager::instance()->apply_visibility_request(value.string_id, value.s_value, value.b_value);
        return;
    default: return;
    }
    last_shown_id_ = -1;
    refresh_display();
}

void log_window::apply_server_visibility_toggle(const vglui::event& value)
{
    using ids = log_window_ids;
    vglui::container* window = log_window_ids::window_of(base_vglui_id_);
    if (!window)
        return;
    auto* shown = dynamic_cast<vglui::toggle*>(window->get_item(value.id, value.string_id, vglui::type_toggle));
    auto* servers =
        dynamic_cast<vglui::list*>(window->get_item(base_vglui_id_ + ids::active_servers, vglui::type_list));
    int32_t number = -1;
    if (!shown || !servers || !log_window_events_detail::parse_row_number(value.string_id, number))
        return;
    vglui::list_item* row = servers->row_item(number);
    if (!row)
        return;
    const std::string id_name = row->string_id();
    log_manager* manager = log_manager::instance();
    if (value.network_event) {
        // A change made on another server is not applied here.
        const active_client_map clients = manager->active_clients();
        const auto found = clients.find(id_name);
        if (found != clients.end())
            shown->set_value(found->second.visible);
        return;
    }
    if (manager->set_client_visible(id_name, shown->value()))
        manager->set_server_visibility(id_name, shown->value());
}

} // namespace vesk
