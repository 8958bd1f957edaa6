#pragma once

// The Logs window's control ids (offsets from the window's id), texts, colours and sizes, shared by its
// building, refreshing and event handling, and the lookups of its controls.
//
// Threads: the main thread.

#include "vesk/gl/ui/vglui/container.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"

#include <cstdint>

namespace vesk {

struct log_window_ids {
    static constexpr int32_t window = 0;
    static constexpr int32_t options_bar = 1;
    static constexpr int32_t modules = 2;
    static constexpr int32_t errors = 3;
    static constexpr int32_t warnings = 4;
    static constexpr int32_t infos = 5;
    static constexpr int32_t debugs = 6;
    static constexpr int32_t recent_errors = 7;
    static constexpr int32_t show_errors = 8;
    static constexpr int32_t messages = 9;
    static constexpr int32_t test_module = 10;
    static constexpr int32_t test_error = 11;
    static constexpr int32_t test_warning = 12;
    static constexpr int32_t test_info = 13;
    static constexpr int32_t test_debug = 14;
    static constexpr int32_t show_on_error = 15;
    static constexpr int32_t show_on_warning = 16;
    static constexpr int32_t clear_logs = 17;
    static constexpr int32_t connected_servers = 18;
    static constexpr int32_t visibility_widget = 19;
    static constexpr int32_t active_servers = 21;
    static constexpr int32_t list_widget = 22;
    static constexpr int32_t servers_row = 23;
    static constexpr int32_t display_widget = 24;
    static constexpr int32_t server_visibility = 25;
    static constexpr int32_t visibility_request = 26;
    static constexpr int32_t id_count = 100;

    static constexpr int32_t line_height = 20;
    static constexpr int32_t servers_width = 190;
    static constexpr int32_t server_list_width = 189;
    static constexpr int32_t server_list_height = 600;
    static constexpr int32_t server_row_width = 175;

    // The level toggles and the level bit each one shows.
    struct level_toggle {
        int32_t offset;
        uint8_t bit;
    };
    static constexpr level_toggle level_toggles[] = {{errors, 2}, {warnings, 1}, {infos, 0}, {debugs, 3}};

    // The Logs window when the UI runs and holds it; null otherwise (the UI is never created from here).
    static vglui::container* window_of(int32_t base)
    {
        if (base == vglui::invalid_id || !vglui::vglui_interface::exists())
            return nullptr;
        return vglui::vglui_interface::instance()->get_container(base);
    }
};

} // namespace vesk
