// The file dialog's moves between folders: navigate, history, places, bookmarks, selection by path, the
// periodic check and the splitter.
#include "vesk/gl/ui/vglui/file_dialog.h"

#include "vesk/gl/ui/vglui/file_dialog_places.h"
#include "vesk/gl/ui/vglui/label.h"
#include "vesk/gl/ui/vglui/line.h"
#include "vesk/gl/ui/vglui/list.h"
#include "vesk/gl/ui/vglui/list_item.h"
#include "vesk/gl/ui/vglui/static_data.h"
#include "vesk/system/system_tools.h"

namespace vesk::vglui {

namespace file_dialog_navigation_detail {

constexpr int32_t listing_mask = system::file_class_archive | system::file_class_folder | system::file_class_normal;

bool same_children(const system::file_structure& a, const system::file_structure& b)
{
    if (a.children.size() != b.children.size())
        return false;
    for (size_t i = 0; i < a.children.size(); ++i) {
        if (file_dialog_model::full_path(*a.children[i]) != file_dialog_model::full_path(*b.children[i]))
            return false;
    }
    return true;
}

list_item* make_place_item(const std::string& text, int32_t value, const std::string& tooltip, int32_t width)
{
    auto* entry = new list_item(text, value);
    entry->set_size(width, 20);
    entry->apply_style(list_item::style_row);
    entry->set_tooltip(tooltip);
    return entry;
}

} // namespace file_dialog_navigation_detail

void file_dialog::build_left_column(widget* row)
{
    using namespace file_dialog_navigation_detail;
    const file_dialog_shared& shared = file_dialog_shared_state();
    auto* column = new widget("", invalid_id, true, false, true);
    column->set_margin(0);

    left_panel_ = new widget("", invalid_id, true, false, true);
    left_panel_->set_min_size(100, 40);
    left_panel_->set_size(shared.left_panel_width, 200);
    folder_tree_ = new vglui::list(file_dialog_computer_label, invalid_id, true, false, true);
    folder_tree_->set_string_id(tree_string_id);
    folder_tree_->set_item_spacing(1);
    folder_tree_->set_accept_drop(true, {}, {browser_title});
    folder_tree_->set_callback([this](const event& value) { on_tree_event(value); });
    auto* root_item = make_tree_item(computer_root_, 0);
    folder_tree_->insert_item_at(root_item, 0, 0);
    int32_t index = 1;
    for (const auto& drive : computer_root_->children)
        folder_tree_->insert_item_at(make_tree_item(drive, 1), index++, 1);
    left_panel_->insert_item(folder_tree_);
    column->insert_item(left_panel_);

    bookmarks_panel_ = new widget("Bookmarks", invalid_id, true, true, true);
    bookmarks_panel_->set_minimizable(true);
    bookmarks_panel_->set_callback([this](const event& value) {
        if (value.event_type == event_minimize || value.event_type == event_restore) {
            file_dialog_shared_state().bookmarks_minimized = value.event_type == event_minimize;
            update_layout();
        }
    });
    const int32_t item_width = shared.left_panel_width - 10;
    places_list_ = new vglui::list("Bookmarks", invalid_id, true, false, true);
    // Fixed rows: a long place or bookmark text is shortened with "..." instead of widening the column.
    places_list_->set_items_size({item_width, 20});
    for (int32_t value :
         {file_dialog_places::place_desktop, file_dialog_places::place_downloads, file_dialog_places::place_project}) {
        places_list_->insert_item(make_place_item(file_dialog_places::place_text(value), value,
                                                  file_dialog_places::place_folder(value), item_width));
    }
    places_list_->set_callback([this](const event& value) { on_places_event(value); });
    bookmarks_panel_->insert_item(places_list_);
    separator_ = new vglui::line(item_width, 1, 1.0f, false, invalid_id);
    bookmarks_panel_->insert_item(separator_);
    bookmarks_list_ = new vglui::list("Bookmarks", invalid_id, true, false, true);
    bookmarks_list_->set_items_size({item_width, 20});
    bookmarks_list_->set_callback([this](const event& value) { on_bookmarks_event(value); });
    for (const auto& mark : file_dialog_bookmarks())
        add_bookmark_item(mark.name, mark.path);
    bookmarks_panel_->insert_item(bookmarks_list_);
    if (shared.bookmarks_minimized)
        bookmarks_panel_->minimize();
    column->insert_item(bookmarks_panel_);
    row->insert_item(column);
}

void file_dialog::add_bookmark_item(const std::string& name, const std::string& path)
{
    auto* entry = file_dialog_navigation_detail::make_place_item(name, -1, path,
                                                                 file_dialog_shared_state().left_panel_width - 10);
    entry->set_icon(true, 23);
    bookmarks_list_->insert_item(entry);
}

void file_dialog::navigate(const std::string& path, bool record_history, std::function<void()> then)
{
    post_listing(path, record_history, false, std::move(then));
}

void file_dialog::post_listing(const std::string& path, bool record_history, bool initial, std::function<void()> then)
{
    using namespace file_dialog_navigation_detail;
    std::string target = file_dialog_model::normalise_path(path);
    if (target.empty())
        target = file_dialog_computer_label;
    const bool computer = target == file_dialog_computer_label;
    const bool network = target == network_label;
    if ((computer || network) && !initial) {
        if (record_history && current_) {
            back_history_.push_back(current_path());
            forward_history_.clear();
        }
        const node_ptr& root = computer ? computer_root_ : network_root_;
        if (root && !(current_ && current_path() == target && same_children(*current_, *root))) {
            current_ = std::make_shared<system::file_structure>("", target, true, 0, 0, "File folder", 0, 0);
            current_->children = root->children;
            update_path_bar();
            refresh_list();
            selection_.clear();
        }
        update_path_bar();
        if (then)
            then();
        return;
    }
    update_path_bar();
    // Whether the folder exists is asked on the worker too: on a mount that stopped answering even that
    // question can take seconds, and the UI thread also draws the show's outputs.
    struct listing {
        std::string path;
        node_ptr node;
    };
    auto listed = std::make_shared<listing>();
    listed->path = target;
    const bool had_current = static_cast<bool>(current_);
    const std::string from = current_path();
    worker_->post(
        "Reading",
        [listed, initial, path](file_dialog_job_context& context) {
            // The first folder falls back on the working directory when it is not an existing folder.
            if (initial && !system::system_tools::directory_exists(path))
                listed->path = file_dialog_model::normalise_path(system::system_tools::get_current_directory());
            const std::string& folder = listed->path;
            if (!system::system_tools::directory_exists(folder) &&
                !system::system_tools::is_network_server_path(folder))
                return;
            context.set_current(folder);
            auto node = std::make_shared<system::file_structure>("", folder, true, 0, 0, "File folder", 0, 0);
            system::system_tools::scan_directory(node, folder, 1, listing_mask, false, false);
            listed->node = node;
        },
        [this, listed, record_history, had_current, from, then] {
            if (!listed->node) {
                update_path_bar();
                show_error("The folder '" + listed->path + "' does not exist or is inaccessible.");
                return;
            }
            if (record_history && had_current) {
                back_history_.push_back(from);
                forward_history_.clear();
            }
            apply_listing(listed->path, listed->node);
            if (then)
                then();
        });
}

void file_dialog::apply_listing(const std::string& path, const node_ptr& listed)
{
    if (!listed)
        return;
    if (current_ && current_path() == path && file_dialog_navigation_detail::same_children(*current_, *listed)) {
        update_path_bar();
        return;
    }
    current_ = listed;
    refresh_list();
    selection_.clear();
    update_path_bar();
}

void file_dialog::go_back()
{
    if (back_history_.empty())
        return;
    const std::string target = back_history_.back();
    back_history_.pop_back();
    const std::string left = current_path();
    if (current_)
        forward_history_.push_back(left);
    navigate(target, false, [this, left] { select_path(left); });
}

void file_dialog::go_forward()
{
    if (forward_history_.empty())
        return;
    const std::string target = forward_history_.back();
    forward_history_.pop_back();
    if (current_)
        back_history_.push_back(current_path());
    navigate(target, false, [this] {
        if (entry_list_ != nullptr)
            host().set_focus(entry_list_);
    });
}

void file_dialog::go_up()
{
    if (!current_)
        return;
    const std::string from = current_path();
    if (from == file_dialog_computer_label)
        return;
    std::string target;
    if (!file_dialog_model::parent_folder(from, target))
        target = from.compare(0, 2, "//") == 0 ? network_label : file_dialog_computer_label;
    navigate(target, true, [this, from] { select_path(from); });
}

void file_dialog::open_place(int32_t value)
{
    const std::string folder = file_dialog_places::place_folder(value);
    if (folder.empty()) {
        show_error("The folder of '" + file_dialog_places::place_text(value) + "' does not exist or is inaccessible.");
        return;
    }
    navigate(folder, true);
}

void file_dialog::on_places_event(const event& value)
{
    if (value.event_type != event_selection_changed || value.caller_id < 0)
        return;
    if (folder_tree_ != nullptr)
        folder_tree_->clear_check_states();
    if (bookmarks_list_ != nullptr)
        bookmarks_list_->clear_check_states();
    open_place(value.caller_id);
}

void file_dialog::add_bookmark()
{
    if (!current_ || bookmarks_list_ == nullptr)
        return;
    const std::string path = current_path();
    if (path == file_dialog_computer_label || path == network_label)
        return;
    if (file_dialog_places::add_bookmark(path))
        add_bookmark_item(file_dialog_bookmarks().back().name, path);
    update_layout();
}

void file_dialog::open_bookmark(const std::string& name)
{
    std::string folder;
    if (file_dialog_places::bookmark_folder(name, folder))
        navigate(folder, true);
}

void file_dialog::remove_bookmark(const std::string& path)
{
    file_dialog_places::remove_bookmark(path);
    if (bookmarks_list_ != nullptr) {
        for (list_item* entry : bookmarks_list_->row_items()) {
            if (entry->tooltip() == path) {
                bookmarks_list_->remove_list_item(entry);
                break;
            }
        }
    }
    update_layout();
}

void file_dialog::on_bookmarks_event(const event& value)
{
    if (bookmarks_list_ == nullptr)
        return;
    if (value.event_type == event_button_pressed) {
        // The side button of a bookmark: i_value is its row.
        if (list_item* entry = bookmarks_list_->row_item(value.i_value))
            remove_bookmark(entry->tooltip());
        return;
    }
    if (value.event_type != event_selection_changed)
        return;
    if (folder_tree_ != nullptr)
        folder_tree_->clear_check_states();
    if (places_list_ != nullptr)
        places_list_->clear_check_states();
    open_bookmark(value.s_value);
}

void file_dialog::select_row(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(rows_.size()) || entry_list_ == nullptr)
        return;
    selection_ = {rows_[size_t(index)]};
    entry_list_->clear_check_states();
    entry_list_->set_selected_index(index);
    update_scroll_position(entry_list_, index, static_cast<int32_t>(rows_.size()));
    host().set_focus(entry_list_);
    update_name_field();
}

void file_dialog::select_path(const std::string& path)
{
    for (size_t index = 0; index < rows_.size(); ++index) {
        if (file_dialog_model::full_path(*rows_[index]) == path) {
            select_row(static_cast<int32_t>(index));
            return;
        }
    }
    selection_.clear();
    if (entry_list_ != nullptr)
        entry_list_->set_vertical_scroll(1.0);
}

file_dialog::node_ptr file_dialog::find_node(int32_t id) const
{
    std::vector<node_ptr> pending;
    if (computer_root_)
        pending.push_back(computer_root_);
    if (current_)
        pending.push_back(current_);
    while (!pending.empty()) {
        node_ptr node = pending.back();
        pending.pop_back();
        if (node->id == id)
            return node;
        for (const auto& child : node->children)
            pending.push_back(child);
    }
    return nullptr;
}

void file_dialog::check_for_changes(bool force, std::function<void()> then)
{
    if (!current_) {
        if (then)
            then();
        return;
    }
    const std::string path = current_path();
    if (force || path == file_dialog_computer_label || path == network_label) {
        navigate(path, false, std::move(then));
        return;
    }
    post_periodic_check();
    if (then)
        then();
}

void file_dialog::post_periodic_check()
{
    if (check_pending_ || !current_)
        return;
    check_pending_ = true;
    struct result {
        std::vector<file_dialog_places::location> locations;
        uint64_t write_time = 0;
        bool exists = false;
        std::string fallback;
    };
    auto found = std::make_shared<result>();
    const std::string path = current_path();
    const bool root = path == file_dialog_computer_label || path == network_label;
    worker_->post(
        "",
        [found, path, root](file_dialog_job_context&) {
            found->locations = file_dialog_places::computer_locations();
            if (root)
                return;
            found->write_time = system::system_tools::get_modification_file_time(path);
            found->exists = system::system_tools::directory_exists(path);
            if (found->exists)
                return;
            // The folder vanished: the nearest folder above it that still exists.
            std::string walk = path;
            std::string parent;
            while (file_dialog_model::parent_folder(walk, parent)) {
                if (system::system_tools::directory_exists(parent) ||
                    system::system_tools::is_network_server_path(parent)) {
                    found->fallback = parent;
                    return;
                }
                walk = parent;
            }
        },
        [this, found, path, root] {
            check_pending_ = false;
            std::vector<std::pair<std::string, std::string>> locations;
            for (const auto& place : found->locations)
                locations.emplace_back(place.name, place.path);
            sync_drives(locations);
            const uint64_t now = system::system_tools::get_current_file_time();
            const uint64_t previous = last_check_time_;
            last_check_time_ = now;
            if (!current_ || current_path() != path)
                return; // the user moved on meanwhile
            if (root) {
                navigate(path, false);
            } else if (found->write_time != 0) {
                if (now > found->write_time && now - found->write_time < now - previous)
                    navigate(path, false);
            } else if (found->exists) {
                navigate(path, false);
            } else {
                navigate(found->fallback.empty() ? std::string(file_dialog_computer_label) : found->fallback, false);
            }
        });
}

void file_dialog::on_splitter_moved(int32_t offset)
{
    if (left_panel_ == nullptr || entry_list_ == nullptr)
        return;
    const int32_t w = left_panel_->width() + offset;
    const int32_t t = entry_list_->width() - offset;
    if (w <= 100 || t <= 200)
        return;
    file_dialog_shared_state().left_panel_width = w;
    left_panel_->set_size(w, left_panel_->height());
    entry_list_->set_size(t, entry_list_->height());
    for (vglui::list* side : {places_list_, bookmarks_list_}) {
        if (side == nullptr)
            continue;
        side->set_items_size({w - 10, 20});
    }
    if (separator_ != nullptr)
        separator_->set_size(w - 10, separator_->height());
    update_layout();
}

} // namespace vesk::vglui
