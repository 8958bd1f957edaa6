// The file dialog's construction, layout, listing, result and keyboard.
#include "vesk/gl/ui/vglui/file_dialog.h"

#include "vesk/gl/ui/vglui/button.h"
#include "vesk/gl/ui/vglui/combo.h"
#include "vesk/gl/ui/vglui/file_dialog_places.h"
#include "vesk/gl/ui/vglui/file_dialog_row.h"
#include "vesk/gl/ui/vglui/label.h"
#include "vesk/gl/ui/vglui/line.h"
#include "vesk/gl/ui/vglui/list.h"
#include "vesk/gl/ui/vglui/list_item.h"
#include "vesk/gl/ui/vglui/static_data.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"
#include "vesk/system/path_text.h"
#include "vesk/system/system_tools.h"

#include <algorithm>

namespace vesk::vglui {

namespace file_dialog_detail {

constexpr int32_t fd_key_backspace = 8;
constexpr int32_t fd_key_enter = 13;
constexpr int32_t fd_key_left = 37;
constexpr int32_t fd_key_right = 39;
constexpr int32_t fd_key_f2 = 113;
constexpr int32_t fd_key_x = 88;
constexpr int32_t fd_check_period_ms = 1000;

const char* const column_names[] = {"Name", "Date modified", "Type", "Size"};
constexpr int32_t column_widths[] = {160, 130, 110, 80};
// Skin pictures of the toolbar: left and right arrows, up arrow, new folder, star.
constexpr int32_t element_back = 36;
constexpr int32_t element_forward = 37;
constexpr int32_t element_up = 34;
constexpr int32_t element_new_folder = 134;
constexpr int32_t element_bookmark = 135;
constexpr int32_t element_folder = 120;
// Room around the content: the dialog's own margin and the button row's.
constexpr int32_t dialog_margin = 7;
constexpr int32_t button_row_margin = 6;
constexpr int32_t row_height = 16;

vglui::button* make_button(const std::string& text, int32_t width, int32_t height, std::function<void()> action)
{
    auto* made = new vglui::button(text, invalid_id);
    made->set_size(width, height);
    made->set_callback([action = std::move(action)](const event& value) {
        if (value.event_type == event_button_pressed)
            action();
    });
    return made;
}

vglui::label* make_field(int32_t width)
{
    auto* field = new vglui::label("", invalid_id);
    field->apply_style(15);
    field->set_editable(true);
    field->set_alignment(1, 0);
    field->set_size(width, 16);
    return field;
}

// A toolbar button showing a skin picture; its caption becomes the tooltip.
vglui::button* make_picture_button(const std::string& caption, int32_t element, int32_t width, int32_t height,
                                   std::function<void()> action)
{
    vglui::button* made = make_button(caption, width, height, std::move(action));
    made->apply_style(element);
    made->set_size(width, height);
    made->set_tooltip(caption);
    return made;
}

widget* make_row(int32_t layout)
{
    auto* row = new widget("", invalid_id, true, false, true);
    row->set_layout(layout);
    row->set_margin(0);
    row->set_items_alignment(align_left, 0);
    return row;
}

} // namespace file_dialog_detail

file_dialog_shared& file_dialog_shared_state()
{
    static file_dialog_shared state;
    return state;
}

file_dialog::file_dialog(std::string title, int32_t id, bool modal, button_definition accept_button,
                         button_definition cancel_button, button_definition third_button,
                         std::vector<file_dialog_filter> filters, int32_t mode, std::string initial_folder)
    : message_box(std::move(title), id, file_dialog_last_position(), modal), mode_(std::clamp(mode, 0, 4)),
      filters_(std::move(filters)), worker_(std::make_unique<file_dialog_worker>())
{
    filtering_ = !filters_.empty() && mode_ != mode_choose_folder;
    build_computer_root();

    file_dialog_shared& shared = file_dialog_shared_state();
    set_min_size(400, 300);
    lock_size();
    set_margin(file_dialog_detail::dialog_margin);
    // The content is laid out to fit the dialog at every size: scroll bars of the dialog itself would
    // only cover the button row.
    set_scroll_bar_modes(scroll_bar_never, scroll_bar_never);
    inner_ = new widget("", invalid_id, true, false, true);
    inner_->set_margin(0);
    inner_->set_items_alignment(align_left, 0);
    build_toolbar(inner_);
    build_browser_row(inner_);
    build_bottom_bar(inner_);
    insert_item(inner_);

    definitions_[0] = std::move(accept_button);
    definitions_[1] = std::move(cancel_button);
    if (mode_ == mode_open_several)
        definitions_[2] = std::move(third_button);
    build_buttons();
    if (widget* buttons = button_row()) {
        buttons->set_margin(file_dialog_detail::button_row_margin);
        buttons->set_position_policy(policy_bottom_right);
    }
    unlock_size(true);
    set_size(shared.size);
    // Unlike other message boxes the dialog can be closed from its title bar (no answer is sent then).
    set_closable(true);

    post_listing(initial_folder, false, true, {});
    refresh_list();
    update_sort_indicator();
    update_layout();
    last_check_time_ = system::system_tools::get_current_file_time();

    point& last = file_dialog_last_position();
    if (last.x == -1 && last.y == -1) {
        const point screen = host().surface_size();
        last = {std::max(0, screen.x / 2 - width() / 2), std::max(0, screen.y / 2 - height() / 2)};
    }
    set_position(last);
}

file_dialog::~file_dialog()
{
    // The worker's pending results refer to this dialog: stop it before anything else goes.
    worker_.reset();
    alive_.reset();
    file_dialog_last_position() = position();
}

void file_dialog::build_toolbar(widget* inner)
{
    using namespace file_dialog_detail;
    widget* bar = make_row(layout_horizontal);
    back_button_ = make_picture_button("Back", element_back, 20, 16, [this] { go_back(); });
    back_button_->set_enabled(false);
    forward_button_ = make_picture_button("Forward", element_forward, 20, 16, [this] { go_forward(); });
    forward_button_->set_enabled(false);
    bar->insert_item(back_button_);
    bar->insert_item(forward_button_);
    bar->insert_item(make_picture_button("Up", element_up, 20, 16, [this] { go_up(); }));
    bar->insert_item(make_picture_button("New folder", element_new_folder, 16, 16, [this] { new_folder(); }));
    path_field_ = make_field(file_dialog_shared_state().size.x - 138);
    path_field_->set_callback([this](const event& value) {
        if (value.event_type == event_rename)
            navigate(value.s_value, true);
    });
    bar->insert_item(path_field_);
    bar->insert_item(make_picture_button("Bookmark", element_bookmark, 16, 16, [this] { add_bookmark(); }));
    inner->insert_item(bar);
}

void file_dialog::build_browser_row(widget* inner)
{
    using namespace file_dialog_detail;
    widget* row = make_row(layout_horizontal);
    build_left_column(row);

    splitter_ = new vglui::line(12, 300, 1.0f, true, invalid_id);
    splitter_->set_manipulable(true);
    splitter_->set_cursor(32644);
    splitter_->set_callback([this](const event& value) {
        if (value.event_type == event_move)
            on_splitter_moved(static_cast<int32_t>(value.a_data));
    });
    row->insert_item(splitter_);

    right_column_ = make_row(layout_vertical);
    header_ = make_row(layout_horizontal);
    for (int32_t column = 0; column < 4; ++column) {
        vglui::button* heading = make_button(column_names[column], column_widths[column], 20, [this, column] {
            file_dialog_shared& shared = file_dialog_shared_state();
            // A click on the sorted column turns its direction; another column sorts ascending.
            shared.sort_key =
                shared.sort_key / 2 == column ? column * 2 + (shared.sort_key % 2 == 0 ? 1 : 0) : column * 2;
            update_sort_indicator();
            refresh_list();
        });
        header_buttons_.push_back(heading);
        header_->insert_item(heading);
    }
    right_column_->insert_item(header_);

    entry_list_ = new vglui::list(browser_title, invalid_id, true, false, true);
    entry_list_->set_string_id(browser_title);
    entry_list_->set_selection_mode(mode_ == mode_open_several ? list::select_multiple : list::select_single);
    entry_list_->set_columns_layout(column_widths[0], column_widths[1]);
    entry_list_->set_items_draggable(true);
    entry_list_->set_accept_drop(true, {}, {browser_title});
    entry_list_->set_callback([this](const event& value) { on_entries_event(value); });
    right_column_->insert_item(entry_list_);

    notice_ = new vglui::label(filtering_ ? "No items match your search." : "This folder is empty or inaccessible.",
                               invalid_id);
    notice_->set_visible(false);
    right_column_->insert_item(notice_);
    // Over the empty list, below the headings, not under the list where it would make the column taller.
    notice_->set_position_policy(policy_absolute);
    notice_->set_position(4, 25);
    row->insert_item(right_column_);
    inner->insert_item(row);
}

void file_dialog::build_bottom_bar(widget* inner)
{
    using namespace file_dialog_detail;
    const int32_t field_width = file_dialog_shared_state().size.x - 95;
    progress_ = new vglui::label("", invalid_id);
    progress_->set_size(field_width, 16);
    inner->insert_item(progress_);

    widget* name_row = make_row(layout_horizontal);
    auto* caption = new vglui::label("File name: ", invalid_id);
    caption->set_alignment(1, 0);
    name_row->insert_item(caption);
    name_field_ = make_field(field_width);
    name_field_->set_callback([this](const event& value) {
        if (value.event_type == event_rename && value.s_value != value.s_data)
            on_name_field_committed(value.s_value);
    });
    name_row->insert_item(name_field_);
    inner->insert_item(name_row);

    if (!filtering_)
        return;
    widget* type_row = make_row(layout_horizontal);
    auto* type_caption = new vglui::label("File type: ", invalid_id);
    type_caption->set_alignment(1, 0);
    // Both captions as wide as the wider one, so the field and the combo start at the same x.
    const int32_t caption_width = std::max(caption->width(), type_caption->width());
    caption->set_size(caption_width, caption->height());
    type_caption->set_size(caption_width, type_caption->height());
    type_row->insert_item(type_caption);
    type_combo_ = new vglui::combo("File type", invalid_id);
    for (size_t index = 0; index < filters_.size(); ++index)
        type_combo_->insert_item(combo::entry{filters_[index].name, static_cast<int32_t>(index)});
    type_combo_->set_selected_index(0);
    type_combo_->set_tooltip(type_combo_->get_selected_text());
    type_combo_->set_size(field_width, 16);
    type_combo_->set_callback([this](const event& value) {
        if (value.event_type != event_selection_changed)
            return;
        type_combo_->set_tooltip(type_combo_->get_selected_text());
        refresh_list();
    });
    type_row->insert_item(type_combo_);
    inner->insert_item(type_row);
}

void file_dialog::update_layout()
{
    if (inner_ == nullptr)
        return;
    const file_dialog_shared& shared = file_dialog_shared_state();
    const int32_t w = width();
    const int32_t h = height();
    const int32_t b = filtering_ ? 18 : 0;
    inner_->set_size(std::max(1, w - 20), std::max(1, h - 54));
    const int32_t inner_height = inner_->height();
    fit_bookmarks(inner_height - b - 64 - 40);
    const int32_t panel_height = bookmarks_panel_ != nullptr ? bookmarks_panel_->height() : 0;
    if (left_panel_ != nullptr)
        left_panel_->set_size(shared.left_panel_width, std::max(40, inner_height - b - panel_height - 64));
    if (splitter_ != nullptr)
        splitter_->set_size(12, std::max(1, inner_height - b - 60));
    if (path_field_ != nullptr)
        path_field_->set_size(std::max(1, w - 138), 16);
    const int32_t table_width = std::max(1, w - shared.left_panel_width - 12 - 30);
    if (entry_list_ != nullptr) {
        entry_list_->set_size(table_width, std::max(1, h - 135 - 20));
        fit_entry_rows();
    }
    if (name_field_ != nullptr)
        name_field_->set_size(std::max(1, w - 95), 16);
    if (type_combo_ != nullptr)
        type_combo_->set_size(std::max(1, w - 95), 16);
    compute_layout();
}

void file_dialog::update_sort_indicator()
{
    const int32_t key = file_dialog_shared_state().sort_key;
    for (int32_t column = 0; column < static_cast<int32_t>(header_buttons_.size()); ++column) {
        std::string text = file_dialog_detail::column_names[column];
        if (key / 2 == column)
            text += key % 2 == 0 ? " ^" : " v";
        header_buttons_[static_cast<size_t>(column)]->set_label(text);
    }
}

vglui::button* file_dialog::header_button(int32_t column) const
{
    return column >= 0 && column < static_cast<int32_t>(header_buttons_.size()) ? header_buttons_[size_t(column)]
                                                                                : nullptr;
}

std::string file_dialog::current_path() const
{
    return current_ ? file_dialog_model::full_path(*current_) : std::string();
}

std::vector<std::string> file_dialog::row_names() const
{
    std::vector<std::string> names;
    for (const auto& node : rows_)
        names.push_back(node->name);
    return names;
}

void file_dialog::refresh_list()
{
    if (entry_list_ == nullptr)
        return;
    // In save mode the typed name stays: it is what the user is about to save.
    if (mode_ != mode_save && name_field_ != nullptr && !name_field_->editing())
        name_field_->set_text("");
    std::vector<node_ptr> folders;
    std::vector<node_ptr> files;
    const int32_t selected = type_combo_ != nullptr ? type_combo_->get_selected_value() : -1;
    if (current_) {
        for (const auto& child : current_->children) {
            if (child->is_folder != 0)
                folders.push_back(child);
            else if (!filtering_ || file_dialog_model::passes_filter(child->name, filters_, selected))
                files.push_back(child);
        }
    }
    rows_ = file_dialog_model::order_entries(folders, files, file_dialog_shared_state().sort_key,
                                             mode_ != mode_choose_folder);
    // Rebuilding the rows destroys a focused row: the keyboard focus stays with the list.
    const bool had_focus = entry_list_->has_focus();
    entry_list_->lock_size();
    entry_list_->remove_items(0, -1);
    const gl::texture_rectangle* folder_picture = host().skin_texture(file_dialog_detail::element_folder, 1);
    for (size_t index = 0; index < rows_.size(); ++index) {
        const node_ptr& node = rows_[index];
        auto* row = new file_dialog_row(node->name, node->id, file_dialog_detail::column_widths[0]);
        if (node->is_folder != 0 && folder_picture != nullptr)
            row->set_texture(*folder_picture, 1.0);
        if (node->is_folder != 0)
            row->set_columns({file_dialog_model::date_text(node->last_write_time), node->type, ""});
        else
            row->set_columns({file_dialog_model::date_text(node->last_write_time), node->type,
                              file_dialog_model::size_text(node->size)});
        row->set_tooltip(file_dialog_model::tooltip_text(*node));
        row->set_draggable(true);
        entry_list_->insert_item_at(row, static_cast<int32_t>(index), 0);
    }
    entry_list_->clear_check_states();
    entry_list_->unlock_size(true);
    entry_list_->set_string_id(browser_title);
    if (had_focus)
        host().set_focus(entry_list_);
    selection_.clear();
    update_notice();
    update_layout();
}

void file_dialog::fit_bookmarks(int32_t panel_room)
{
    if (bookmarks_panel_ == nullptr || bookmarks_list_ == nullptr)
        return;
    // Many bookmarks scroll inside their list instead of making the left column taller than the browser
    // row (the folder tree above keeps its smallest height); the rows then leave room for the scroll bar, so
    // the column keeps its width.
    const int32_t item_width = file_dialog_shared_state().left_panel_width - 10;
    const int32_t rows = bookmarks_list_->row_count();
    const int32_t m = bookmarks_list_->margin();
    const int32_t needed = 2 * m + rows * 20 + (rows > 1 ? (rows - 1) * bookmarks_list_->item_spacing() : 0);
    const int32_t others =
        bookmarks_panel_->is_minimized() ? 0 : bookmarks_panel_->height() - bookmarks_list_->height();
    const int32_t room = std::max(20 + 2 * m, panel_room - others);
    const bool scrolls = needed > room;
    bookmarks_list_->set_max_size(bookmarks_list_->max_size().x, scrolls ? room : std::max(needed, room));
    bookmarks_list_->set_items_size({scrolls ? item_width - 12 : item_width, 20});
}

void file_dialog::fit_entry_rows()
{
    using namespace file_dialog_detail;
    if (entry_list_ == nullptr)
        return;
    // Rows span the list's width (less the vertical scroll bar when they do not all fit in its height), so
    // the highlight and the clicks cover the whole line; the columns beside the name line up with the
    // headings, the last one taking what is left.
    const int32_t m = entry_list_->margin();
    const int32_t rows = entry_list_->row_count();
    const int32_t spacing = entry_list_->item_spacing();
    const int64_t needed = 2 * int64_t(m) + int64_t(rows) * row_height + (rows > 1 ? int64_t(rows - 1) * spacing : 0);
    const int32_t bar = needed > entry_list_->height() ? 12 : 0;
    const int32_t row_width = std::max(column_widths[0], entry_list_->width() - 2 * m - bar);
    int32_t fixed_columns = column_widths[0];
    for (int32_t column = 1; column < 3; ++column)
        fixed_columns += column_widths[column] + spacing;
    // The size column gives up a little room to the vertical scroll bar rather than make the rows scroll
    // sideways; a size text ("1023.9 kB") still fits.
    constexpr int32_t narrowest_size_column = 60;
    const int32_t last_width = std::max(narrowest_size_column, row_width - fixed_columns - spacing);
    if (auto* last_heading = header_button(3))
        last_heading->set_size(last_width + (bar != 0 ? 0 : m), last_heading->height());

    entry_list_->lock_size();
    for (int32_t index = 0; index < rows; ++index) {
        auto* holder = dynamic_cast<container*>(entry_list_->item_at(index));
        auto* strip = holder != nullptr ? dynamic_cast<container*>(holder->item_at(2)) : nullptr;
        const item* row = holder != nullptr ? holder->item_at(1) : nullptr;
        if (strip == nullptr || row == nullptr)
            continue;
        strip->lock_size();
        int32_t strip_width = 0;
        for (int32_t column = 0; column < strip->item_count() && column < 3; ++column) {
            item* text = strip->item_at(column);
            const int32_t width = column == 2 ? last_width : column_widths[column + 1];
            // A plain text, not the row's skinned look (which draws no text on a label).
            text->apply_style(style_none);
            text->set_alignment(column == 2 ? 2 : 1, 0);
            // A press on a column is a press on the row under it: the texts take no focus, so the list
            // sees its row focused and selects it.
            text->set_accept_focus(false);
            text->set_tooltip(row->tooltip());
            text->set_size(width, row_height);
            strip_width += width + (column > 0 ? strip->item_spacing() : 0);
        }
        strip->unlock_size(false);
        strip->set_size(strip_width, row_height);
    }
    entry_list_->set_items_size({row_width, row_height});
    entry_list_->unlock_size(true);
}

void file_dialog::update_notice()
{
    if (notice_ != nullptr)
        notice_->set_visible(rows_.empty());
}

void file_dialog::update_path_bar()
{
    if (path_field_ != nullptr && !path_field_->editing())
        path_field_->set_text(current_path());
    if (back_button_ != nullptr)
        back_button_->set_enabled(!back_history_.empty());
    if (forward_button_ != nullptr)
        forward_button_->set_enabled(!forward_history_.empty());
}

void file_dialog::update_name_field()
{
    if (name_field_ == nullptr || name_field_->editing())
        return;
    std::vector<std::string> files;
    for (const auto& node : selection_) {
        if (node->is_folder == 0)
            files.push_back(node->name);
    }
    switch (mode_) {
    case mode_open:
    case mode_save:
        if (selection_.size() == 1 && selection_[0]->is_folder == 0)
            name_field_->set_text(selection_[0]->name);
        break;
    case mode_open_several:
        if (!files.empty())
            name_field_->set_text(file_dialog_model::join_names(files));
        break;
    default:
        if (selection_.size() == 1 && selection_[0]->is_folder != 0)
            name_field_->set_text(selection_[0]->name);
        break;
    }
}

void file_dialog::on_entries_event(const event& value)
{
    switch (value.event_type) {
    case event_selection_changed: {
        selection_.clear();
        for (int32_t id : value.l_value_ids) {
            for (const auto& node : rows_) {
                if (node->id == id) {
                    selection_.push_back(node);
                    break;
                }
            }
        }
        update_name_field();
        break;
    }
    case event_mouse_double_click: {
        if (value.l_value_ids.empty())
            break;
        const node_ptr node = find_node(value.l_value_ids.front());
        if (!node)
            break;
        if (node->is_folder != 0) {
            navigate(file_dialog_model::full_path(*node), true);
            host().set_focus(entry_list_);
        } else {
            selection_ = {node};
            accept();
        }
        break;
    }
    case event_rename: commit_rename(value.caller_id, value.s_value); break;
    case event_drop: {
        const auto row = static_cast<int32_t>(value.c_data);
        if (row >= 0 && row < static_cast<int32_t>(rows_.size()) && rows_[size_t(row)]->is_folder != 0)
            drop_on_folder(rows_[size_t(row)]);
        break;
    }
    default: break;
    }
}

void file_dialog::on_name_field_committed(const std::string& text)
{
    const std::string wanted = file_dialog_model::without_blanks(text);
    if (mode_ == mode_open) {
        for (size_t index = 0; index < rows_.size(); ++index) {
            if (file_dialog_model::without_blanks(rows_[index]->name) != wanted)
                continue;
            if (rows_[index]->is_folder != 0)
                navigate(file_dialog_model::full_path(*rows_[index]), true);
            else
                select_row(static_cast<int32_t>(index));
            return;
        }
    } else if (mode_ == mode_open_several) {
        selection_.clear();
        std::vector<int32_t> indices;
        for (const auto& piece : file_dialog_model::split_names(text)) {
            for (size_t index = 0; index < rows_.size(); ++index) {
                if (file_dialog_model::without_blanks(rows_[index]->name) == piece) {
                    indices.push_back(static_cast<int32_t>(index));
                    selection_.push_back(rows_[index]);
                }
            }
        }
        if (entry_list_ != nullptr)
            entry_list_->set_selected_indices(indices, indices.empty() ? -1 : indices.front());
    }
}

std::vector<std::string> file_dialog::selected_files() const
{
    std::vector<std::string> paths;
    for (const auto& node : selection_) {
        if (node->is_folder == 0)
            paths.push_back(file_dialog_model::full_path(*node));
    }
    return paths;
}

bool file_dialog::selected_single_folder(node_ptr& folder) const
{
    if (selection_.size() != 1 || selection_[0]->is_folder == 0)
        return false;
    folder = selection_[0];
    return true;
}

void file_dialog::open_selected_folder()
{
    node_ptr folder;
    if (!selected_single_folder(folder))
        return;
    navigate(file_dialog_model::full_path(*folder), true);
    if (entry_list_ != nullptr)
        host().set_focus(entry_list_);
}

void file_dialog::accept_with(const std::string& value, const std::string& marker)
{
    definitions_[0].event.s_value = value;
    definitions_[0].event.s_data = marker;
    message_box::on_button_1(event());
}

void file_dialog::accept()
{
    if (!open_)
        return;
    const std::string typed = name_field_ != nullptr ? name_field_->text() : std::string();
    switch (mode_) {
    case mode_open: {
        const auto files = selected_files();
        if (files.size() == 1) {
            accept_with(files[0], "");
            return;
        }
        break;
    }
    case mode_open_several: {
        node_ptr folder;
        if (selected_single_folder(folder)) {
            open_selected_folder();
            return;
        }
        accept_with(file_dialog_model::join_paths(selected_files()), "");
        return;
    }
    case mode_choose_folder:
    case mode_choose_folder_with_files:
        if (selection_.size() == 1) {
            const node_ptr& node = selection_[0];
            accept_with(node->is_folder != 0 ? file_dialog_model::full_path(*node) : node->path, "");
            return;
        }
        if (current_ && current_path() != file_dialog_computer_label && current_path() != network_label) {
            accept_with(current_path(), "");
            return;
        }
        break;
    case mode_save: {
        if (typed.empty())
            return;
        std::string reason;
        if (!file_dialog_model::is_valid_file_name(typed, reason)) {
            show_error(reason);
            return;
        }
        const std::string folder = current_path();
        if (!system::system_tools::directory_exists(folder)) {
            show_error("Choose a folder to save '" + typed + "' in: '" + folder + "' is not a folder.");
            return;
        }
        const std::string result = system::path_text::make_path(folder, typed);
        pending_result_ = result;
        if (system::system_tools::directory_exists(result)) {
            show_error("'" + typed + "' is a folder. Type another name for the file.");
            return;
        }
        if (!system::system_tools::file_exists(result)) {
            accept_with(result, "");
            return;
        }
        ask("The file '" + typed + "' already exists.\n\nWould you like to replace it or create a copy?",
            {"replace", "copy", "cancel"}, [this](int32_t answer) { on_overwrite_answer(answer); });
        return;
    }
    default: break;
    }
    if (!typed.empty()) {
        const bool folder_modes = mode_ == mode_choose_folder || mode_ == mode_choose_folder_with_files;
        show_error("The " + std::string(folder_modes ? "folder '" : "file '") + typed + "' does not exist.");
    }
}

void file_dialog::on_overwrite_answer(int32_t answer)
{
    if (answer == 0) {
        // The existing file stays until the caller's writer replaces it in one step.
        accept_with(pending_result_, replace_marker);
    } else if (answer == 1) {
        accept_with(file_dialog_model::copy_beside_path(pending_result_, 2), "");
    }
}

void file_dialog::on_button_1(const event&)
{
    accept();
}

void file_dialog::on_button_3(const event&)
{
    if (!open_ || mode_ != mode_open_several)
        return;
    std::vector<std::string> folders;
    for (const auto& node : selection_) {
        if (node->is_folder != 0)
            folders.push_back(file_dialog_model::full_path(*node));
    }
    auto found = std::make_shared<std::vector<std::string>>();
    worker_->post(
        "Searching",
        [folders, found](file_dialog_job_context& context) {
            for (const auto& folder : folders) {
                if (context.cancelled())
                    return;
                auto root = std::make_shared<system::file_structure>("", folder, true, 0, 0, "File folder", 0, 0);
                system::system_tools::scan_directory(
                    root, folder, -1,
                    system::file_class_archive | system::file_class_folder | system::file_class_normal, true, false);
                for (const auto& child : root->children) {
                    if (child->is_folder == 0)
                        found->push_back(file_dialog_model::full_path(*child));
                }
                context.step(folder);
            }
        },
        [this, found] {
            if (!open_)
                return;
            if (found->empty()) {
                show_error("The file or folder '" + (name_field_ ? name_field_->text() : std::string()) +
                           "' does not exist.");
                return;
            }
            definitions_[2].event.s_value = file_dialog_model::join_paths(*found);
            choose(3);
        });
}

void file_dialog::hide()
{
    open_ = false;
    message_box::hide();
}

bool file_dialog::mouse_event(const vglui::mouse_event& mouse)
{
    const bool resizing_before = is_resizing();
    const bool handled = message_box::mouse_event(mouse);
    if (mouse.state == mouse_state::drag && (resizing_before || is_resizing())) {
        file_dialog_shared_state().size = size();
        update_layout();
    }
    return handled;
}

void file_dialog::on_draw(point origin, float alpha)
{
    const uint64_t now_ms = host().now_ms();
    if (!check_pending_ && now_ms - last_check_ms_ > file_dialog_detail::fd_check_period_ms && !worker_->busy()) {
        last_check_ms_ = now_ms;
        post_periodic_check();
    }
    // Results and progress change widgets and may open message boxes: never inside the drawing pass. They
    // are handed to the interface's queue, which runs them before the next frame is drawn.
    const bool progress_changed = progress_ != nullptr && worker_->progress_text() != progress_->text();
    if (!delivery_queued_ && (worker_->ready() || progress_changed)) {
        delivery_queued_ = true;
        host().queue_item_callback(this, event(), [this](const event&) {
            delivery_queued_ = false;
            deliver_background();
        });
    }
    message_box::on_draw(origin, alpha);
}

int32_t file_dialog::deliver_background()
{
    const int32_t delivered = worker_ ? worker_->deliver() : 0;
    if (progress_ != nullptr && worker_) {
        const std::string text = worker_->progress_text();
        if (text != progress_->text())
            progress_->set_text(text);
    }
    return delivered;
}

bool file_dialog::wait_for_background(uint64_t timeout_ms)
{
    return worker_ ? worker_->wait_idle(timeout_ms) : true;
}

bool file_dialog::key_event(int32_t key, vglui::key_state key_state)
{
    using namespace file_dialog_detail;
    if (key_state != key_state::pressed || !open_)
        return message_box::key_event(key, key_state);
    const bool editing =
        (path_field_ != nullptr && path_field_->editing()) || (name_field_ != nullptr && name_field_->editing());
    if (editing || host().pop_up() != nullptr)
        return widget::key_event(key, key_state);
    const bool ctrl = host().key_modifiers().ctrl;
    if (ctrl && (key == key_c || key == fd_key_x || key == key_v)) {
        if (key == key_v)
            paste(current_path(), 0);
        else
            copy_selection(key == fd_key_x);
        widget::key_event(key, key_state);
        return true;
    }
    switch (key) {
    case fd_key_enter: {
        node_ptr folder;
        if (selected_single_folder(folder)) {
            open_selected_folder();
            return true;
        }
        break; // the base chooses the accept button by its key
    }
    case fd_key_backspace: go_back(); return true;
    case fd_key_left: go_up(); return true;
    case fd_key_right: open_selected_folder(); return true;
    case fd_key_f2:
        start_rename();
        widget::key_event(key, key_state);
        return true;
    default:
        if (!ctrl && key >= 48 && key <= 90) {
            int32_t first_selected = -1;
            const std::vector<int32_t> selected =
                entry_list_ != nullptr ? entry_list_->get_selection() : std::vector<int32_t>();
            if (!selected.empty())
                first_selected = *std::min_element(selected.begin(), selected.end());
            const int32_t row =
                type_ahead_.on_key(static_cast<char>(key), host().now_ms(), row_names(), first_selected);
            if (row >= 0)
                select_row(row);
            return true;
        }
        break;
    }
    return message_box::key_event(key, key_state);
}

void file_dialog::show_error(const std::string& text)
{
    auto* box = new message_box(browser_title, text, invalid_id, {0, 0}, true,
                                button_definition("OK", 0, event(), message_box::key_enter), nullptr);
    message_box::show(box, true);
}

void file_dialog::ask(const std::string& text, const std::vector<std::string>& captions,
                      std::function<void(int32_t)> answer)
{
    // The answers are the captions' order: 0, 1, then -1 for the last (cancel).
    button_definition first(captions.size() > 0 ? captions[0] : std::string(), 0, event(), -1);
    button_definition second(captions.size() > 1 ? captions[1] : std::string(), 1, event(), -1);
    button_definition third(captions.size() > 2 ? captions[2] : std::string(), -1, event(), message_box::key_escape);
    auto* box = new message_box(browser_title, text, invalid_id, {0, 0}, true, first, second, third, nullptr);
    // The answer arrives later; the token tells whether the dialog is still there to take it.
    std::weak_ptr<bool> alive = alive_;
    box->set_callback([alive, answer = std::move(answer)](const event& value) {
        if (alive.expired() || value.type != type_message_box || value.event_type != event_none)
            return;
        answer(value.i_value);
    });
    message_box::show(box, true);
}

file_dialog* file_dialog::with_buttons(const event& template_event, std::vector<file_dialog_filter> filters,
                                       const std::string& initial_folder, int32_t mode, const std::string& title,
                                       const std::string& accept_caption, bool folder_button)
{
    event accept_event = template_event;
    accept_event.b_value = true;
    event cancel_event = template_event;
    cancel_event.b_value = false;
    button_definition third;
    if (folder_button)
        third = button_definition("Import folders", 1, accept_event, -1);
    return new file_dialog(title, invalid_id, true,
                           button_definition(accept_caption, 1, accept_event, message_box::key_enter),
                           button_definition("Cancel", 0, cancel_event, message_box::key_escape), third,
                           std::move(filters), mode, initial_folder);
}

void show_import_folders_dialog(const event& template_event, const std::vector<file_dialog_filter>& filters,
                                const std::string& initial_folder, int32_t mode, const std::string& title,
                                const std::string& accept_caption, bool folder_button)
{
    auto* dialog =
        file_dialog::with_buttons(template_event, filters, initial_folder, mode, title, accept_caption, folder_button);
    vglui_interface::instance()->show_message_box(dialog, true, false);
}

} // namespace vesk::vglui
