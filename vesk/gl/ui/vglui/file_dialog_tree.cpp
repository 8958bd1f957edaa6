// The file dialog's folder tree: "Computer" with its locations, branches read when unfolded (in the
// background) and brought up to date after file operations and when volumes come and go.
#include "vesk/gl/ui/vglui/file_dialog.h"

#include "vesk/core/assert.h"
#include "vesk/gl/ui/vglui/file_dialog_places.h"
#include "vesk/gl/ui/vglui/list.h"
#include "vesk/gl/ui/vglui/list_item.h"
#include "vesk/gl/ui/vglui/static_data.h"
#include "vesk/system/path_text.h"
#include "vesk/system/system_tools.h"

#include <algorithm>
#include <set>

namespace vesk::vglui {

namespace file_dialog_tree_detail {

system::file_structure_ptr make_location_node(const std::string& name, const std::string& path)
{
    return std::make_shared<system::file_structure>(name, path, true, 0, 0, "", 0, 0);
}

} // namespace file_dialog_tree_detail

void file_dialog::build_computer_root()
{
    computer_root_ =
        file_dialog_tree_detail::make_location_node(file_dialog_computer_label, file_dialog_computer_label);
    // The locations read the mount table and the user's folders: on the worker, like every later refresh.
    // Posted before the first listing, so they are in the tree when that listing is shown.
    auto found = std::make_shared<std::vector<file_dialog_places::location>>();
    worker_->post(
        "", [found](file_dialog_job_context&) { *found = file_dialog_places::computer_locations(); },
        [this, found] {
            std::vector<std::pair<std::string, std::string>> locations;
            for (const auto& place : *found)
                locations.emplace_back(place.name, place.path);
            sync_drives(locations);
            if (current_ && current_path() == file_dialog_computer_label)
                navigate(file_dialog_computer_label, false);
        });
}

list_item* file_dialog::make_tree_item(const node_ptr& node, int32_t level)
{
    auto* entry = new list_item(node->name, node->id);
    entry->set_tooltip(file_dialog_model::full_path(*node));
    entry->apply_style(list_item::style_row_drop);
    entry->set_string_id(tree_string_id);
    entry->set_level(level);
    entry->set_has_children(level > 0);
    // The folder picture (skin element 120) in front of every place of the tree.
    if (const gl::texture_rectangle* picture = host().skin_texture(120, 1))
        entry->set_texture(*picture, 1.0);
    return entry;
}

int32_t file_dialog::tree_row_of(int32_t node_id) const
{
    if (folder_tree_ == nullptr)
        return -1;
    for (list_item* entry : folder_tree_->row_items()) {
        if (entry->custom_id() == node_id)
            return entry->row_index();
    }
    return -1;
}

void file_dialog::on_tree_event(const event& value)
{
    if (places_list_ != nullptr)
        places_list_->clear_check_states();
    if (bookmarks_list_ != nullptr)
        bookmarks_list_->clear_check_states();
    switch (value.event_type) {
    case event_selection_changed:
        if (const node_ptr node = find_node(value.caller_id)) {
            if (node == computer_root_)
                navigate(file_dialog_computer_label, true);
            else
                navigate(file_dialog_model::full_path(*node), true);
        } else if (value.s_value == file_dialog_computer_label) {
            navigate(file_dialog_computer_label, true);
        }
        break;
    case event_mouse_double_click: {
        const int32_t row = tree_row_of(value.caller_id);
        const list_item* entry = folder_tree_->row_item(row);
        const list_item* next = folder_tree_->row_item(row + 1);
        if (entry == nullptr)
            break;
        if (next != nullptr && next->level() > entry->level())
            collapse_tree_item(value.caller_id);
        else
            expand_tree_item(value.caller_id);
        break;
    }
    case event_minimize: collapse_tree_item(value.caller_id); break;
    case event_restore: expand_tree_item(value.caller_id); break;
    case event_drop: {
        const list_item* entry = folder_tree_->row_item(static_cast<int32_t>(value.c_data));
        if (entry == nullptr)
            break;
        const node_ptr node = find_node(entry->custom_id());
        if (node && node != computer_root_)
            drop_on_folder(node);
        break;
    }
    default: break;
    }
}

void file_dialog::expand_tree_item(int32_t node_id)
{
    const node_ptr node = find_node(node_id);
    if (!node || node == computer_root_ || folder_tree_ == nullptr)
        return;
    const std::string folder = file_dialog_model::full_path(*node);
    auto scanned = std::make_shared<std::vector<node_ptr>>();
    worker_->post(
        "Reading",
        [folder, scanned](file_dialog_job_context& context) {
            context.set_current(folder);
            auto holder = std::make_shared<system::file_structure>("", folder, true, 0, 0, "File folder", 0, 0);
            system::system_tools::scan_directory(holder, folder, 1, system::file_class_folder, false, false);
            *scanned = holder->children;
            std::sort(scanned->begin(), scanned->end(), file_dialog_model::name_less);
        },
        [this, node, scanned] {
            const int32_t row = tree_row_of(node->id);
            list_item* entry = folder_tree_->row_item(row);
            if (entry == nullptr)
                return;
            node->children = *scanned;
            std::vector<std::pair<node_ptr, int32_t>> items;
            for (const auto& child : node->children)
                items.emplace_back(child, entry->level() + 1);
            if (items.empty())
                entry->set_has_children(false);
            insert_tree_items(row, items);
        });
}

void file_dialog::collapse_tree_item(int32_t node_id)
{
    const node_ptr node = find_node(node_id);
    if (!node || node == computer_root_)
        return;
    insert_tree_items(tree_row_of(node_id), {});
}

void file_dialog::insert_tree_items(int32_t row, const std::vector<std::pair<node_ptr, int32_t>>& nodes)
{
    if (folder_tree_ == nullptr)
        return;
    const list_item* entry = folder_tree_->row_item(row);
    if (entry == nullptr)
        return;
    const int32_t level = entry->level();
    folder_tree_->lock_size();
    while (const list_item* next = folder_tree_->row_item(row + 1)) {
        if (next->level() <= level)
            break;
        folder_tree_->remove_item(row + 1);
    }
    int32_t index = row + 1;
    for (const auto& [node, child_level] : nodes)
        folder_tree_->insert_item_at(make_tree_item(node, child_level), index++, child_level);
    folder_tree_->renumber_rows();
    folder_tree_->unlock_size(true);
}

void file_dialog::sync_drives(const std::vector<std::pair<std::string, std::string>>& locations)
{
    if (folder_tree_ == nullptr || !computer_root_)
        return;
    auto& children = computer_root_->children;
    size_t drive = 0;
    size_t child = 0;
    const auto remove_child = [&](size_t at) {
        const int32_t row = tree_row_of(children[at]->id);
        if (row >= 0)
            folder_tree_->remove_item(row); // with the items shown below it
        children.erase(children.begin() + static_cast<std::ptrdiff_t>(at));
    };
    const auto insert_child = [&](size_t at, const std::pair<std::string, std::string>& place) {
        node_ptr node = file_dialog_tree_detail::make_location_node(place.first, place.second);
        int32_t row = folder_tree_->row_count();
        if (at < children.size()) {
            row = tree_row_of(children[at]->id);
            VESK_ASSERT(row != -1, "folder_tree_item_list_index != -1");
            if (row < 0)
                row = folder_tree_->row_count();
        }
        children.insert(children.begin() + static_cast<std::ptrdiff_t>(at), node);
        folder_tree_->insert_item_at(make_tree_item(node, 1), row, 1);
    };
    // The locations keep their order, so one walk finds what came and what went.
    std::set<std::string> wanted;
    for (const auto& place : locations)
        wanted.insert(place.second);
    while (drive < locations.size() || child < children.size()) {
        if (child < children.size() && wanted.count(children[child]->path) == 0) {
            remove_child(child);
            continue;
        }
        if (drive >= locations.size()) {
            ++child;
            continue;
        }
        if (child < children.size() && children[child]->path == locations[drive].second) {
            ++drive;
            ++child;
            continue;
        }
        const bool known = std::any_of(children.begin(), children.end(),
                                       [&](const node_ptr& node) { return node->path == locations[drive].second; });
        if (!known) {
            insert_child(child, locations[drive]);
            ++child;
        }
        ++drive;
    }
    folder_tree_->renumber_rows();
}

void file_dialog::sync_tree_for_path(const std::string& path)
{
    if (folder_tree_ == nullptr || path.compare(0, 2, "//") == 0)
        return;
    const std::string wanted = file_dialog_model::normalise_path(path);
    for (list_item* entry : folder_tree_->row_items()) {
        const node_ptr node = find_node(entry->custom_id());
        if (!node || node == computer_root_ ||
            file_dialog_model::normalise_path(file_dialog_model::full_path(*node)) != wanted)
            continue;
        const list_item* next = folder_tree_->row_item(entry->row_index() + 1);
        const bool shown_open = next != nullptr && next->level() > entry->level();
        if (!shown_open) {
            entry->set_has_children(true);
            return;
        }
        auto scanned = std::make_shared<std::vector<node_ptr>>();
        worker_->post(
            "Reading",
            [wanted, scanned](file_dialog_job_context&) {
                auto holder = std::make_shared<system::file_structure>("", wanted, true, 0, 0, "File folder", 0, 0);
                system::system_tools::scan_directory(holder, wanted, 1, system::file_class_folder, false, false);
                *scanned = holder->children;
                std::sort(scanned->begin(), scanned->end(), file_dialog_model::name_less);
            },
            [this, node, scanned] { apply_tree_branch(node, *scanned); });
        return;
    }
}

void file_dialog::apply_tree_branch(const node_ptr& node, std::vector<node_ptr> scanned)
{
    // Merges the new listing into the shown branch item by item: vanished folders go (with what is shown
    // below them), new ones come in at their sorted place, the others keep their items and unfolded state.
    const int32_t row = tree_row_of(node->id);
    const list_item* entry = folder_tree_ != nullptr ? folder_tree_->row_item(row) : nullptr;
    if (entry == nullptr)
        return;
    const int32_t level = entry->level();
    std::set<std::string> fresh;
    for (const auto& child : scanned)
        fresh.insert(system::path_text::to_lower(child->path));
    std::vector<node_ptr> kept;
    for (const auto& child : node->children) {
        if (fresh.count(system::path_text::to_lower(child->path)) != 0) {
            kept.push_back(child);
            continue;
        }
        const int32_t child_row = tree_row_of(child->id);
        if (child_row >= 0)
            folder_tree_->remove_item(child_row);
    }
    std::set<std::string> old;
    for (const auto& child : kept)
        old.insert(system::path_text::to_lower(child->path));
    std::vector<node_ptr> merged = kept;
    for (const auto& child : scanned) {
        if (old.count(system::path_text::to_lower(child->path)) == 0)
            merged.push_back(child);
    }
    std::sort(merged.begin(), merged.end(), file_dialog_model::name_less);
    node->children = merged;
    // Place the items of the new children before the item of the next kept child, else at the branch's end.
    for (size_t index = 0; index < merged.size(); ++index) {
        const node_ptr& child = merged[index];
        if (tree_row_of(child->id) >= 0)
            continue;
        int32_t at = -1;
        for (size_t later = index + 1; later < merged.size() && at < 0; ++later)
            at = tree_row_of(merged[later]->id);
        if (at < 0) {
            at = tree_row_of(node->id) + 1;
            while (const list_item* next = folder_tree_->row_item(at)) {
                if (next->level() <= level)
                    break;
                ++at;
            }
        }
        folder_tree_->insert_item_at(make_tree_item(child, level + 1), at, level + 1);
        folder_tree_->renumber_rows();
    }
    if (list_item* own = folder_tree_->row_item(tree_row_of(node->id)))
        own->set_has_children(!merged.empty());
    folder_tree_->renumber_rows();
}

} // namespace vesk::vglui
