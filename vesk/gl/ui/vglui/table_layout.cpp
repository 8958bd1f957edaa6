// Table layout and drawing: headers, separators and cells placed from the header sizes, highlights and
// backgrounds by selection mode, the cells' event callbacks, and the header strips following the scrolled
// cells.

#include "vesk/gl/ui/vglui/table.h"

#include "vesk/gl/debug_group_scope.h"
#include "vesk/gl/engine.h"
#include "vesk/gl/ui/vglui/label.h"
#include "vesk/gl/ui/vglui/line.h"
#include "vesk/gl/ui/vglui/static_data.h"

#include <algorithm>

namespace vesk::vglui {

namespace table_layout_detail {

constexpr rgba selected_row_colour = {5.372, 2.313, 2.313, 1.0};

rgba row_colour(int32_t row_index)
{
    const rgba& grey = (row_index % 2 == 0) ? label_color_dark : label_color_light;
    return {grey[0] * 10.0, grey[1] * 10.0, grey[2] * 10.0, grey[3]};
}

// A separator that follows its header: shown with it, draggable with the resize cursor when headers resize.
void configure_separator(item* it, const table_header& header, bool resizable)
{
    auto* separator = dynamic_cast<line*>(it);
    if (!separator)
        return;
    separator->set_visible(header.visible_flag());
    separator->set_manipulable(resizable);
    separator->set_cursor(resizable ? (separator->vertical() ? cursor_size_we : cursor_size_ns) : cursor_arrow);
}

} // namespace table_layout_detail

void table::update_layout()
{
    using namespace table_layout_detail;
    if (!row_headers_ || !row_separators_ || !column_headers_ || !column_separators_ || !cells_area_)
        return;
    lock_all();

    cells_area_->set_position(row_header_width_, column_header_height_);
    row_headers_->set_position(0, 0);
    row_separators_->set_position(0, 0);
    column_headers_->set_position(0, 0);
    column_separators_->set_position(0, 0);
    row_strip_->set_position(0, column_header_height_);
    row_strip_->set_visible(row_header_width_ != 0);

    if (row_strip_->visible_flag()) {
        int32_t y = 0;
        const bool lit = selection_.is_row_mode() || selection_.is_cell_mode();
        for (unsigned int i = 0; i < row_count(); ++i) {
            table_header* h = header_at(false, i);
            item* s = row_separators_->item_at(int32_t(i));
            if (!h || !s)
                continue;
            if (h->changed()) {
                h->set_sortable(sortable_);
                h->update_sort_icon();
                h->layout(row_header_width_, h->height());
                configure_separator(s, *h, resizable_headers_);
            }
            h->set_position(0, y);
            if (h->highlight() != lit) {
                h->set_highlight(lit);
                h->set_changed(true);
            }
            if (h->visible_flag())
                y += h->height();
            s->set_size(row_header_width_ - 2, 5);
            s->set_position(1, y - 3);
        }
    }

    column_strip_->set_position(row_header_width_, 0);
    column_strip_->set_visible(column_header_height_ != 0);
    if (column_strip_->visible_flag()) {
        int32_t x = 0;
        const bool lit = selection_.is_column_mode() || selection_.is_cell_mode();
        for (unsigned int i = 0; i < column_count(); ++i) {
            table_header* h = header_at(true, i);
            item* s = column_separators_->item_at(int32_t(i));
            if (!h || !s)
                continue;
            if (h->changed()) {
                h->set_sortable(sortable_);
                h->update_sort_icon();
                h->layout(h->width(), column_header_height_);
                configure_separator(s, *h, resizable_headers_);
            }
            h->set_position(x, 0);
            if (h->highlight() != lit) {
                h->set_highlight(lit);
                h->set_changed(true);
            }
            if (h->visible_flag())
                x += h->width();
            s->set_size(5, column_header_height_ - 2);
            s->set_position(x - 3, 1);
        }
    }

    const unsigned int rows = unsigned(cells_area_->item_count());
    const bool row_mode = selection_.is_row_mode();
    const bool cell_or_column_mode = selection_.is_cell_mode() || selection_.is_column_mode();
    const event_origin origin = row_mode                      ? event_origin::row_header
                                : selection_.is_column_mode() ? event_origin::column_header
                                                              : event_origin::cell;
    for (unsigned int r = 0; r < rows; ++r) {
        table_row* row = row_at(r);
        table_header* rh = header_at(false, r);
        if (!row || !rh)
            continue;
        row->lock_size();
        row->set_hover_highlight(row_mode);
        const bool row_selected = row_mode && selection_.is_row_selected(r);
        if (row_selected != row->selected()) {
            row->set_selected(row_selected);
            row->set_base_color(row_selected ? selected_row_colour : row_colour(row->row_index()));
        }
        row->set_draws_background(!cell_or_column_mode);
        const std::vector<item*> cells = row->items();
        for (size_t c = 0; c < cells.size(); ++c) {
            auto* cell = dynamic_cast<table_cell_base*>(cells[c]);
            if (!cell)
                continue;
            table_header* ch = header_at(true, unsigned(c));
            if (ch && !ch->visible_flag())
                continue;
            if (cell->changed() || (ch && ch->changed()) || rh->changed()) {
                // A cell past the column count has no header: it is laid out without width.
                cell->layout(ch ? ch->width() : 0, rh->height());
                cell->set_draggable(cells_draggable_);
                cell->set_highlight(cell_or_column_mode);
                cell->set_changed(false);
            }
            const table_coordinates at = make_table_coordinates(r, unsigned(c));
            const bool selected = cell_or_column_mode && selection_.is_selected(at);
            cell->set_background_without_bar(cell_or_column_mode);
            if (selected != cell->selected() || cell->highlight() != cell_or_column_mode) {
                cell->set_highlight(cell_or_column_mode);
                cell->set_selected(selected);
            }
            cell->refresh_colors();
            cell->set_callback([this, at, origin](const event& value) { on_cell_event(at, origin, value); });
            if (cell->type() == type_table_cell) {
                auto* text_cell = static_cast<table_cell*>(cell);
                if (vglui::label* text = text_cell->label_item())
                    text->set_callback([this, text_cell](const event& value) {
                        // The label belongs to the cell: the cell outlives this callback.
                        text_cell->end_edit();
                        on_label_event(value);
                    });
            }
        }
        row->unlock_size(true);
    }

    for (widget* headers : {column_headers_, row_headers_})
        for (item* it : headers->items())
            if (auto* header = dynamic_cast<table_header*>(it))
                header->set_changed(false);
    dirty_ = false;
    selection_.set_changed(false);
    unlock_all();
}

void table::on_draw(point origin, float alpha)
{
    gl::debug_group_scope group("table::on_draw()");
    if (dirty_)
        update_layout();
    if (cells_area_) {
        const point extent = cells_area_->size();
        const point content = cells_area_->content_size();
        const int32_t dx = cells_area_->horizontal_bar_shown()
                               ? int32_t(-double(content.x - extent.x) * cells_area_->horizontal_scroll())
                               : 0;
        const int32_t dy = cells_area_->vertical_bar_shown()
                               ? int32_t(-double(content.y - extent.y) * cells_area_->vertical_scroll())
                               : 0;
        if (column_headers_ && column_separators_) {
            column_headers_->set_position(dx, 0);
            column_separators_->set_position(dx, 0);
        }
        if (row_headers_ && row_separators_) {
            row_headers_->set_position(0, dy);
            row_separators_->set_position(0, dy);
        }
    }
    container::on_draw(origin, alpha);
}

void table::compute_layout()
{
    if (cells_area_) {
        cells_area_->lock_size();
        if (!auto_size_) {
            cells_area_->set_min_size(size_.x, std::max(0, size_.y - column_header_height_));
            cells_area_->set_max_size(std::max(0, size_.x - row_header_width_),
                                      std::max(0, size_.y - column_header_height_));
        } else {
            cells_area_->set_min_size(min_size_.x, cells_area_->min_size().y);
            const int32_t wide = max_size_.x >= max_item_extent ? max_item_extent : max_size_.x - row_header_width_;
            const int32_t high = max_size_.y >= max_item_extent ? max_item_extent : max_size_.y - column_header_height_;
            cells_area_->set_max_size(std::max(0, wide), std::max(0, high));
        }
        cells_area_->unlock_size(true);
    }
    container::compute_layout();
}

} // namespace vesk::vglui
