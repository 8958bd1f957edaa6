#pragma once

// The Logs window: the log manager's display list in the engine's UI toolkit. An options bar (module filter,
// level toggles, automatic opening on errors and warnings, the Recent Errors notice, Clear Logs) above the
// list of log lines, and beside them the Connected Servers panel, where the user hides or shows each server's
// forwarded lines.
//
// The application creates the empty window (a widget "Logs", id logs_window_id), hands it to
// build_log_window and routes every UI event whose id lies in [id, id + 99] to on_ui_event; it calls
// refresh_display when it refreshes its panels. Before the window is built every operation here does
// nothing. The window keeps only what it shows (filters, automatic opening, how far it has read); the lines,
// the known modules and the servers it reads from the log manager, through its public interface.
//
// Threads: the main thread.

#include "vesk/core/bit_field.h"
#include "vesk/core/singleton.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace vesk {

namespace vglui {
class container;
struct event;
} // namespace vglui

class log_window : public singleton<log_window> {
    friend class singleton<log_window>;

public:
    static constexpr int32_t logs_window_id = 120237000;

    // The most line labels the window keeps: as many as the display list holds of every level together.
    static int32_t max_shown_lines();

    // Empties the container and builds the Connected Servers panel, the options bar and the line list in it.
    void build_log_window(vglui::container* window);
    // Brings the window up to date: the servers panel, new errors and warnings, the options bar, new lines.
    void refresh_display();
    // Applies one event of the window's controls.
    void on_ui_event(const vglui::event& value);
    // Fills (or refreshes) the Connected Servers panel from the active clients.
    void build_connected_servers();
    // Shows or hides the Recent Errors notice of the options bar.
    void show_recent_errors(bool shown);
    // Re-sizes the line labels when the line list's inner width changed.
    void relayout_messages();
    bool is_window_visible();
    bool is_window_foreground();
    void set_window_visible(bool visible);

    // Replaces the module filter and the whole level mask, then rebuilds the line list. Other views use it
    // to show the lines of one module.
    void set_filter(const std::string& module_prefix, const bit_field<uint32_t>& level_mask);

    int32_t base_vglui_id() const { return base_vglui_id_; }
    const bit_field<uint32_t>& level_filter() const { return level_filter_; }
    const std::string& module_filter() const { return module_filter_; }
    bool show_on_error() const { return show_on_error_; }
    bool show_on_warning() const { return show_on_warning_; }

private:
    log_window() = default;
    ~log_window() = default;

    void build_connected_servers_into(vglui::container& window);
    void refresh_options_bar(vglui::container& window);
    void append_lines(vglui::container& window);
    void apply_server_visibility_toggle(const vglui::event& value);
    // True when an entry of that level arrived since last_check_id, which then moves to the newest entry.
    static bool arrived_since(int64_t& last_check_id, int32_t level);

    int32_t base_vglui_id_ = -999999999; // the toolkit's no-id value: nothing built
    bit_field<uint32_t> level_filter_{7u};
    std::string module_filter_ = "global";
    bool show_on_error_ = true;
    bool show_on_warning_ = true;
    int64_t last_shown_id_ = -1; // -1: empty the line list and start again
    int64_t last_error_check_id_ = -1;
    int64_t last_warning_check_id_ = -1;
    size_t shown_module_count_ = 0;    // known modules when the Modules combo was last filled
    int32_t messages_inner_width_ = 0; // the line list's inner width when the labels were last sized
};

} // namespace vesk
