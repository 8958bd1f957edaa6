#pragma once

#include "vesk/monitoring/profiler_data_header.h"
#include "vesk/monitoring/recording_header.h"
#include "vesk/monitoring/server_message.h"
#include "vesk/monitoring/server_request.h"
#include "vesk/monitoring/view/view_data.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vesk::vglui {
class container;
class list;
class list_item;
} // namespace vesk::vglui

namespace vesk::monitoring::view {

class plot_panel;

// The monitoring view's "Hierarchy" widget: one row per thread and per section of the published tree, five
// statistic cells and a plot-colour cell per section row; a search field, filters, and the commands that
// switch sections on and off (requests to the profile server of this machine) or plot them.
//
// Rows follow the items' states (hierarchy_item_metadata.h): a merge only changes states and the tree, and
// the per-frame update makes and removes rows accordingly, so a burst of messages costs one row sync.
//
// Ids are the view's base id B plus: 9 the menu bar, 10 to 14 its commands, 15 the search field, 16 the
// Hierarchy widget, 17 the column header, 19 the list, 20 the rows' menu, 21 to 24 its commands.
//
// Threads: everything under the view's mutex; merge_hierarchy on the profile client's thread (it touches no
// row), the rest on the UI thread.
class hierarchy_panel {
public:
    static constexpr int menu_bar_offset = 9;
    static constexpr int deactivate_all_offset = 10;
    static constexpr int activate_all_offset = 11;
    static constexpr int show_plotted_offset = 12;
    static constexpr int show_active_offset = 13;
    static constexpr int show_all_offset = 14;
    static constexpr int search_offset = 15;
    static constexpr int widget_offset = 16;
    static constexpr int header_offset = 17;
    static constexpr int list_offset = 19;
    static constexpr int row_menu_offset = 20;
    static constexpr int plot_unplot_offset = 21;
    static constexpr int toggle_active_offset = 22;
    static constexpr int activate_recursively_offset = 23;
    static constexpr int deactivate_others_offset = 24;

    static constexpr unsigned flag_live_cells = 0x01;
    static constexpr unsigned flag_sync_rows = 0x02;
    static constexpr unsigned flag_clear_rows = 0x04;
    static constexpr unsigned flag_collapsed = 0x08;
    static constexpr unsigned flag_frame_cells = 0x10;
    static constexpr unsigned flag_fit_list = 0x20;
    static constexpr unsigned flag_match_plot = 0x40;
    static constexpr unsigned flag_swatches = 0x100;

    static constexpr int32_t cells_x = 384;
    static constexpr int32_t cell_width = 128;
    static constexpr int32_t row_height = 32;
    static constexpr int cell_count = 6;

    using request_sender = std::function<void(const server_request&)>;

    explicit hierarchy_panel(unsigned flags = 0) : flags_(flags) {}

    void build(int base_id, vglui::container& parent);
    // The per-frame work by flags; then the flags are cleared.
    void update(view_data& data, vglui::container& inner);

    // --- The section tree ---
    static item_pointer make_root_item();
    // Merges one node (and its subtree) of a message at time t under parent into the items map.
    static void merge_hierarchy_node(int64_t t, const profiler_data_header& node, const item_pointer& parent,
                                     std::map<uint32_t, item_pointer>& items);
    // A hierarchy message: unconfirmed items go stale (and leave at the message after), new ones are added.
    void merge_hierarchy(view_data& data, const server_message& message);
    // The thread id a path starts with (0 when it starts with no number).
    static uint32_t thread_id_of_path(const std::string& path);
    static uint64_t key_of(const hierarchy_item_metadata& item);

    // --- Commands (nothing without the list or the root) ---
    void activate_all(view_data& data, vglui::list* rows, const request_sender& send);
    void deactivate_all(view_data& data, vglui::list* rows, const request_sender& send);
    void show_plotted(view_data& data, vglui::list* rows);
    void show_active(view_data& data, vglui::list* rows);
    void show_all(view_data& data, vglui::list* rows);
    void search(view_data& data, vglui::list* rows, const std::string& text);
    // Plots the current row's section or removes its series; true when a series was added while a
    // recording is shown (the view then shows the frame again).
    bool plot_unplot(view_data& data, vglui::list* rows, plot_panel& plot);
    void toggle_active(view_data& data, vglui::list* rows, const request_sender& send);
    void activate_recursively(view_data& data, vglui::list* rows, const request_sender& send);
    void deactivate_others(view_data& data, vglui::list* rows, const request_sender& send);

    // --- Rows and cells ---
    static vglui::list_item* make_item_row(const std::string& name, item_level level, uint32_t signature, bool active);
    void sync_rows(view_data& data, vglui::list& rows);
    void clear_rows(view_data& data, vglui::list& rows);
    void update_cells(view_data& data, vglui::list& rows);
    void update_swatches(view_data& data, vglui::list& rows);
    // The text and colour of a statistic cell (columns 0 to 4).
    static std::string cell_text(const recorded_values& record, int column);
    static vglui::rgba cell_color(const recorded_values& record, int column);
    // The cell label (1 to 6) of a row; null when the row has no cells.
    static vglui::item* cell_of(vglui::list_item* row, int cell);

    unsigned flags() const { return flags_; }
    void add_flags(unsigned flags) { flags_ |= flags; }
    int base_id() const { return base_id_; }
    vglui::list* find_list(vglui::container& inner) const;

private:
    void show_item(const item_pointer& item, vglui::list& rows);
    void apply_filter(view_data& data, vglui::list* rows,
                      const std::function<bool(const hierarchy_item_metadata&)>& match);
    std::vector<item_pointer> selected_items(view_data& data, vglui::list& rows) const;
    unsigned data_cells_flag(const view_data& data) const;
    void write_cells(vglui::list_item* row, const recorded_values* record);
    void apply_row_style(vglui::list_item* row, bool active);

    unsigned flags_ = 0;
    int base_id_ = 0;
    // Rows of items that a merge dropped while they still had their row: removed at the next row sync.
    std::vector<vglui::list_item*> orphan_rows_;
};

} // namespace vesk::monitoring::view
