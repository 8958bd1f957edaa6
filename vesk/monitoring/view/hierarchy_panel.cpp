#include "vesk/monitoring/view/hierarchy_panel.h"

#include "vesk/core/string_utils.h"
#include "vesk/gl/ui/vglui/contextual_menu.h"
#include "vesk/gl/ui/vglui/label.h"
#include "vesk/gl/ui/vglui/list.h"
#include "vesk/gl/ui/vglui/list_item.h"
#include "vesk/gl/ui/vglui/menu.h"
#include "vesk/gl/ui/vglui/menu_button.h"
#include "vesk/gl/ui/vglui/widget.h"
#include "vesk/monitoring/view/plot_panel.h"
#include "vesk/monitoring/view/plot_value.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>

namespace vesk::monitoring::view {

namespace hierarchy_panel_detail {

constexpr int skin_row = 57;
constexpr int skin_active_cell = 15;
constexpr vglui::rgba black = {0, 0, 0, 1};
constexpr vglui::rgba red = {1, 0, 0, 1};
constexpr vglui::rgba olive = {0.5, 0.5, 0, 1};
constexpr vglui::rgba white = {1, 1, 1, 1};

std::string float_text(double value)
{
    std::ostringstream text;
    text << static_cast<float>(value);
    return text.str();
}

vglui::rgba grade(double value, double red_above, double olive_above)
{
    if (std::isnan(value))
        return black;
    if (value > red_above)
        return red;
    if (value > olive_above)
        return olive;
    return black;
}

vglui::label* add_caption(vglui::container& parent, const std::string& text, int32_t width, int32_t height)
{
    auto* caption = new vglui::label(text, vglui::invalid_id);
    caption->set_text(text);
    caption->set_alignment(1, 0);
    caption->set_size(width, height);
    parent.insert_item(caption);
    return caption;
}

} // namespace hierarchy_panel_detail

void hierarchy_panel::build(int base_id, vglui::container& parent)
{
    namespace d = hierarchy_panel_detail;
    base_id_ = base_id;
    auto* panel = new vglui::widget("Hierarchy", base_id + widget_offset, true, true, true);
    panel->set_layout(vglui::layout_vertical);
    panel->set_item_spacing(1);
    panel->set_margin(20);
    panel->set_min_size(32, 32);
    panel->set_size(1080, 1098);

    auto bar = std::make_shared<vglui::menu>("", base_id + menu_bar_offset);
    auto* actions = new vglui::contextual_menu("Actions:", vglui::invalid_id);
    actions->insert_item(vglui::menu_button("Activate all profilers", base_id + activate_all_offset));
    actions->insert_item(vglui::menu_button("Deactivate all profilers", base_id + deactivate_all_offset));
    actions->insert_item(vglui::menu_button("Show plot profilers", base_id + show_plotted_offset));
    actions->insert_item(vglui::menu_button("Show active profilers", base_id + show_active_offset));
    actions->insert_item(vglui::menu_button("Show all profilers", base_id + show_all_offset));
    bar->insert_item(actions);
    panel->set_menu_bar(bar);

    auto* search_row = new vglui::widget("", vglui::invalid_id, true, false, true);
    search_row->set_layout(vglui::layout_horizontal);
    search_row->set_margin(0);
    search_row->set_item_spacing(0);
    search_row->set_scroll_bar_modes(vglui::scroll_bar_never, vglui::scroll_bar_never);
    search_row->set_size(192, 24);
    d::add_caption(*search_row, "Search:", 64, 24);
    auto* field = new vglui::label("", base_id + search_offset);
    field->apply_style(d::skin_active_cell);
    field->set_editable(true);
    field->set_size(128, 24);
    search_row->insert_item(field);
    panel->insert_item(search_row);

    auto* header = new vglui::widget("Hierarchy", base_id + header_offset, true, false, true);
    header->set_colors(d::white, d::white);
    header->set_auto_color(false);
    header->set_item_spacing(1);
    header->set_margin(0);
    header->set_scroll_bar_modes(vglui::scroll_bar_never, vglui::scroll_bar_never);
    header->set_size(panel->width(), row_height);
    auto* titles = new vglui::widget("", vglui::invalid_id, true, false, true);
    titles->set_colors(d::white, d::white);
    titles->set_auto_color(false);
    titles->set_layout(vglui::layout_horizontal);
    titles->set_item_spacing(2);
    titles->set_margin(0);
    titles->set_size(768, row_height);
    titles->set_scroll_bar_modes(vglui::scroll_bar_never, vglui::scroll_bar_never);
    titles->set_position(cells_x, 0);
    std::vector<std::string> headings = plot_value_titles();
    headings.push_back("Plot");
    for (const std::string& heading : headings) {
        vglui::label* caption = d::add_caption(*titles, heading, cell_width, row_height);
        caption->set_colors(d::white, d::white);
        caption->set_auto_color(false);
    }
    header->insert_item(titles);
    panel->insert_item(header);

    auto* rows = new vglui::list("", base_id + list_offset, true, false, true);
    rows->set_selection_mode(vglui::list::select_multiple);
    // Thread rows have no cells: they line up at the left like the section rows.
    rows->set_items_alignment(vglui::align_left, 1);
    rows->set_item_spacing(1);
    rows->set_margin(0);
    rows->set_items_size({200, row_height});
    rows->set_columns_layout(cells_x, cell_width);
    rows->set_size(panel->width() - 40, panel->height() - 160);
    auto row_menu = std::make_shared<vglui::contextual_menu>("", base_id + row_menu_offset);
    row_menu->insert_item(vglui::menu_button("Plot/unplot", base_id + plot_unplot_offset));
    row_menu->insert_item(vglui::menu_button("Activate/deactivate", base_id + toggle_active_offset));
    row_menu->insert_item(vglui::menu_button("Activate recursively", base_id + activate_recursively_offset));
    row_menu->insert_item(vglui::menu_button("Deactivate others", base_id + deactivate_others_offset));
    rows->set_items_contextual_menu(row_menu);
    panel->insert_item(rows);

    parent.insert_item(panel);
}

vglui::list* hierarchy_panel::find_list(vglui::container& inner) const
{
    return dynamic_cast<vglui::list*>(inner.get_item(base_id_ + list_offset, vglui::type_list));
}

void hierarchy_panel::update(view_data& data, vglui::container& inner)
{
    auto* panel = dynamic_cast<vglui::container*>(inner.get_item(base_id_ + widget_offset, vglui::type_widget));
    if (panel && (flags_ & flag_match_plot)) {
        if (auto* plot = inner.get_item(base_id_ + plot_panel::plot_widget_offset, vglui::type_widget))
            panel->set_size(panel->width(), plot->height());
    }
    vglui::list* rows = find_list(inner);
    if (panel && (flags_ & flag_fit_list)) {
        if (auto* header = panel->get_item(base_id_ + header_offset, vglui::type_widget)) {
            header->set_min_size(panel->width(), row_height);
            header->set_max_size(panel->width(), row_height);
        }
        // The list fills what the title bar, the margins, the search row and the header leave.
        if (rows)
            rows->set_size(panel->width() - 2 * panel->margin(),
                           std::max(row_height, panel->height() - 2 * panel->margin() - 24 - row_height - 40));
    }
    if (rows) {
        if (flags_ & flag_clear_rows)
            clear_rows(data, *rows);
        if (flags_ & flag_sync_rows)
            sync_rows(data, *rows);
        if (flags_ & (flag_live_cells | flag_frame_cells))
            update_cells(data, *rows);
        if (flags_ & flag_swatches)
            update_swatches(data, *rows);
    }
    flags_ = 0;
}

// --- Rows ----------------------------------------------------------------------------------------------

vglui::list_item* hierarchy_panel::make_item_row(const std::string& name, item_level level, uint32_t signature,
                                                 bool active)
{
    namespace d = hierarchy_panel_detail;
    auto* row = new vglui::list_item(name, static_cast<int32_t>(signature));
    row->set_label(name);
    row->set_row_index(-1);
    row->set_level(0);
    row->set_collapsed(false);
    row->set_alignment(1, 0);
    row->apply_style(d::skin_row);
    row->set_colors({0, 0, 0, 0}, {0, 0, 0, 0});
    row->set_auto_color(false);
    row->set_text_color(active ? d::white : vglui::rgba{1, 1, 1, 0.5});
    if (level == item_level::section)
        row->set_columns({"...", "...", "...", "...", "...", ""});
    return row;
}

vglui::item* hierarchy_panel::cell_of(vglui::list_item* row, int cell)
{
    if (!row)
        return nullptr;
    auto* holder = dynamic_cast<vglui::container*>(row->get_parent());
    if (!holder || holder->item_count() < 3)
        return nullptr;
    auto* strip = dynamic_cast<vglui::container*>(holder->item_at(2));
    if (!strip)
        return nullptr;
    return strip->get_item(cell, vglui::type_label);
}

void hierarchy_panel::apply_row_style(vglui::list_item* row, bool active)
{
    namespace d = hierarchy_panel_detail;
    for (int cell = 1; cell <= cell_count; ++cell) {
        if (auto* label = dynamic_cast<vglui::label*>(cell_of(row, cell))) {
            label->apply_style(active ? d::skin_active_cell : d::skin_row);
            label->set_size(cell_width, row_height);
        }
    }
}

void hierarchy_panel::show_item(const item_pointer& item, vglui::list& rows)
{
    if (item->level == item_level::root)
        return;
    item_pointer parent = item->parent.lock();
    if (item->level == item_level::section && parent)
        show_item(parent, rows);
    if (item->state != item_state::added && item->state != item_state::changed)
        return;
    std::vector<item_pointer> descendants;
    if (item->state == item_state::changed) {
        if (item->row)
            rows.remove_list_item(item->row);
        item->row = nullptr;
        item->state = item_state::added;
        // Descendants the newest message no longer holds stay stale: they are not shown again.
        std::function<void(const hierarchy_item_metadata&)> collect = [&](const hierarchy_item_metadata& node) {
            for (const item_pointer& child : node.children) {
                // The list removed the rows nested below the item's row.
                child->row = nullptr;
                if (child->state != item_state::stale && child->state != item_state::dropped) {
                    child->state = item_state::added;
                    descendants.push_back(child);
                }
                collect(*child);
            }
        };
        collect(*item);
    }
    if (!item->shown)
        return;
    vglui::list_item* row = make_item_row(item->name, item->level, item->signature, item->active);
    if (flags_ & flag_collapsed)
        row->set_collapsed(true);
    if (item->level == item_level::section && parent && parent->row)
        rows.insert_child_item(parent->row, row);
    else
        rows.insert_item(row);
    apply_row_style(row, item->active);
    item->row = row;
    item->state = item_state::listed;
    for (const item_pointer& descendant : descendants)
        show_item(descendant, rows);
}

void hierarchy_panel::sync_rows(view_data& data, vglui::list& rows)
{
    rows.lock_size();
    if (!orphan_rows_.empty()) {
        for (vglui::list_item* orphan : orphan_rows_) {
            const std::vector<vglui::list_item*> present = rows.row_items();
            if (std::find(present.begin(), present.end(), orphan) != present.end())
                rows.remove_list_item(orphan);
        }
        orphan_rows_.clear();
    }
    for (auto& [signature, item] : data.items) {
        if (item->state != item_state::stale || !item->row)
            continue;
        rows.remove_list_item(item->row);
        item->row = nullptr;
        item->state = item_state::dropped;
        std::function<void(hierarchy_item_metadata&)> drop = [&drop](hierarchy_item_metadata& node) {
            for (const item_pointer& child : node.children) {
                child->row = nullptr;
                child->state = item_state::dropped;
                drop(*child);
            }
        };
        drop(*item);
    }
    // New rows in tree order, so that threads and sections appear in the order the message gave them.
    if (data.root) {
        std::function<void(const item_pointer&)> visit = [&](const item_pointer& item) {
            if (item->state == item_state::added || item->state == item_state::changed)
                show_item(item, rows);
            const std::vector<item_pointer> children = item->children;
            for (const item_pointer& child : children)
                visit(child);
        };
        const std::vector<item_pointer> threads = data.root->children;
        for (const item_pointer& thread : threads)
            visit(thread);
    }
    rows.unlock_size(true);
}

void hierarchy_panel::clear_rows(view_data& data, vglui::list& rows)
{
    rows.set_selected_indices({}, -1);
    rows.remove_items(0, -1);
    orphan_rows_.clear();
    for (auto& [signature, item] : data.items) {
        item->row = nullptr;
        if (item->state == item_state::stale)
            item->state = item_state::dropped;
        else if (item->state == item_state::changed || item->state == item_state::listed)
            item->state = item_state::added;
    }
}

// --- Cells ---------------------------------------------------------------------------------------------

std::string hierarchy_panel::cell_text(const recorded_values& record, int column)
{
    namespace d = hierarchy_panel_detail;
    switch (column) {
    case 0: return d::float_text(plot_value_of(plot_mean, record));
    case 1: return d::float_text(plot_value_of(plot_min, record));
    case 2: return d::float_text(plot_value_of(plot_max, record));
    case 3: return d::float_text(plot_value_of(plot_cpu, record));
    case 4: return std::to_string(record.count);
    default: return std::string();
    }
}

vglui::rgba hierarchy_panel::cell_color(const recorded_values& record, int column)
{
    namespace d = hierarchy_panel_detail;
    switch (column) {
    // The durations are graded as the cells show them, truncated to 4 decimals; 0 / 0 is no mean (black).
    case 0: {
        const double mean = double(record.total) / double(record.count);
        return std::isnan(mean) ? d::black : d::grade(truncate_to_4_decimals(mean), 0.1, 0.01);
    }
    case 1: return d::grade(truncate_to_4_decimals(record.min), 0.1, 0.01);
    case 2: return d::grade(truncate_to_4_decimals(record.max), 0.1, 0.01);
    case 3: return d::grade(plot_value_of(plot_cpu, record), 0.5, 0.15);
    case 4: return record.count > 62 ? d::red : d::black;
    default: return d::black;
    }
}

void hierarchy_panel::write_cells(vglui::list_item* row, const recorded_values* record)
{
    for (int column = 0; column < 5; ++column) {
        auto* cell = dynamic_cast<vglui::label*>(cell_of(row, column + 1));
        if (!cell)
            return;
        if (record) {
            cell->set_text(cell_text(*record, column));
            const vglui::rgba colour = cell_color(*record, column);
            cell->set_colors(colour, colour);
        } else {
            cell->set_text("...");
            cell->set_colors(hierarchy_panel_detail::black, hierarchy_panel_detail::black);
        }
        cell->set_auto_color(false);
    }
}

void hierarchy_panel::update_cells(view_data& data, vglui::list& rows)
{
    rows.lock_size();
    if ((flags_ & flag_live_cells) && data.newest_statistics) {
        for (const auto& entry : data.newest_statistics->data) {
            if (!entry)
                continue;
            const auto found = data.items.find(entry->signature);
            if (found == data.items.end())
                continue;
            const hierarchy_item_metadata& item = *found->second;
            if (item.state == item_state::stale || item.state == item_state::changed || !item.active || !item.row)
                continue;
            const recorded_values values{entry->min, entry->max, entry->total, entry->count};
            write_cells(item.row, &values);
        }
    }
    if ((flags_ & flag_frame_cells) && data.replaying() && *data.frame_index >= 0 &&
        *data.frame_index < data.frame_count()) {
        const recording_frame& frame = (*data.frames)[size_t(*data.frame_index)];
        for (auto& [signature, item] : data.items) {
            if (item->state == item_state::stale || !item->row)
                continue;
            const auto record = frame.find(signature);
            write_cells(item->row, record == frame.end() ? nullptr : &record->second);
        }
    }
    rows.unlock_size(true);
}

void hierarchy_panel::update_swatches(view_data& data, vglui::list& rows)
{
    rows.lock_size();
    for (auto& [signature, item] : data.items) {
        if (item->level != item_level::section || !item->active || !item->row)
            continue;
        if (item->state != item_state::added && item->state != item_state::changed && item->state != item_state::listed)
            continue;
        if (auto* cell = dynamic_cast<vglui::label*>(cell_of(item->row, cell_count))) {
            cell->set_text("");
            cell->set_colors(item->plot_colour, item->plot_colour);
            cell->set_auto_color(false);
        }
    }
    rows.unlock_size(true);
}

} // namespace vesk::monitoring::view
