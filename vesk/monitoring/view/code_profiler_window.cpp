// Version 1's "Code Profiler" window: the rows of code_profiler_table laid out as labels in row widgets. It
// joins the repository (far below the UI toolkit) with the toolkit, so it lives with the monitoring view.

#include "vesk/gl/ui/vglui/container.h"
#include "vesk/gl/ui/vglui/label.h"
#include "vesk/gl/ui/vglui/widget.h"
#include "vesk/monitoring/code_profiler_table.h"
#include "vesk/monitoring/profiler_repository_v1.h"

#include <string>

namespace vesk::monitoring {

namespace code_profiler_window_detail {

constexpr int32_t row_height = 16;
constexpr int32_t framed_style = 15; // the label look with a black frame
constexpr int32_t panel_style = 18;
constexpr int32_t panel_insets = 18;
constexpr int32_t panel_max_height = 640;
constexpr int32_t indent_per_level = 20;

vglui::widget* make_row()
{
    auto* row = new vglui::widget("", vglui::invalid_id, true, false, true);
    row->set_layout(vglui::layout_horizontal);
    row->set_margin(0);
    // Cells of a row sit one pixel apart; rows touch.
    row->set_item_spacing(1);
    return row;
}

vglui::label* make_label(const std::string& text, int32_t width, bool framed)
{
    auto* made = new vglui::label(text, vglui::invalid_id);
    if (framed)
        made->apply_style(framed_style);
    made->set_size(width, row_height);
    return made;
}

vglui::rgba colour_of(code_profiler_table::cell_colour colour)
{
    switch (colour) {
    case code_profiler_table::cell_colour::yellow: return {0.5, 0.5, 0.0, 1.0};
    case code_profiler_table::cell_colour::orange: return {0.7, 0.4, 0.0, 1.0};
    case code_profiler_table::cell_colour::red: return {1.0, 0.0, 0.0, 1.0};
    default: return {1.0, 1.0, 1.0, 1.0};
    }
}

} // namespace code_profiler_window_detail

void profiler_repository_v1::build_panel(vglui::container& panel)
{
    using namespace code_profiler_window_detail;
    if (!is_enabled())
        return;
    panel_id_ = panel.id();
    panel.lock_size();
    panel.clear_items(false);
    panel.set_style(panel_style);
    panel.set_margin(panel_insets);
    panel.set_item_spacing(0);
    panel.set_max_size(panel.max_size().x, panel_max_height);

    const auto& titles = code_profiler_table::column_titles();
    const auto& widths = code_profiler_table::column_widths();
    vglui::widget* header = make_row();
    for (size_t n = 0; n < titles.size(); ++n)
        header->insert_item(make_label(titles[n], widths[n], true));
    panel.insert_item(header);

    // The snapshot is taken under the lock; the labels are made without it.
    for (const code_profiler_table::row& line : code_profiler_table::build_rows(take_snapshot())) {
        vglui::widget* row = make_row();
        const int32_t indent = indent_per_level * line.depth;
        row->insert_item(make_label("", indent, false));
        row->insert_item(make_label(line.name, widths[0] - indent, false));
        if (line.has_values) {
            for (size_t n = 0; n < line.values.size(); ++n) {
                const code_profiler_table::cell& value = line.values[n];
                vglui::label* shown = make_label(value.text, widths[n + 1], true);
                if (value.colour != code_profiler_table::cell_colour::skin) {
                    const vglui::rgba colour = colour_of(value.colour);
                    shown->set_colors(colour, colour);
                    shown->set_auto_color(false);
                }
                row->insert_item(shown);
            }
        }
        panel.insert_item(row);
    }
    panel.unlock_size(true);
}

} // namespace vesk::monitoring
