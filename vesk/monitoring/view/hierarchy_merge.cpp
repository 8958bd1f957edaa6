// The section tree of the hierarchy list: merging hierarchy messages and the commands that switch
// sections, filter and search the tree and plot sections.

#include "vesk/gl/ui/vglui/list.h"
#include "vesk/gl/ui/vglui/list_item.h"
#include "vesk/monitoring/profile_signature.h"
#include "vesk/monitoring/view/hierarchy_panel.h"
#include "vesk/monitoring/view/plot_panel.h"
#include "vesk/timing/clock/clocks.h"

#include <algorithm>
#include <set>
#include <sstream>

namespace vesk::monitoring::view {

namespace hierarchy_merge_detail {

void set_subtree_dropped(hierarchy_item_metadata& item, std::vector<vglui::list_item*>& orphans)
{
    for (const item_pointer& child : item.children) {
        if (child->row)
            orphans.push_back(child->row);
        child->row = nullptr;
        child->state = item_state::dropped;
        set_subtree_dropped(*child, orphans);
    }
}

void set_subtree(hierarchy_item_metadata& item, item_state state)
{
    for (const item_pointer& child : item.children) {
        child->row = nullptr;
        child->state = state;
        set_subtree(*child, state);
    }
}

void collect_descendants(const hierarchy_item_metadata& item, std::vector<item_pointer>& out)
{
    for (const item_pointer& child : item.children) {
        out.push_back(child);
        collect_descendants(*child, out);
    }
}

int64_t now_ms()
{
    return static_cast<int64_t>(timing::get_milliseconds64());
}

// A command's change of one item's active flag: the row is made again with the new look.
void switch_item(hierarchy_item_metadata& item, bool on, item_state state, server_request& request)
{
    item.active = on;
    item.state = state;
    item.last_change = now_ms();
    request.keys.push_back(hierarchy_panel::key_of(item));
}

void add_subtree(hierarchy_item_metadata& item, bool on, bool recursive, server_request& request)
{
    if (item.active != on)
        switch_item(item, on, item_state::changed, request);
    if (!recursive && on)
        return;
    for (const item_pointer& child : item.children)
        add_subtree(*child, on, true, request);
}

void add_ancestors(hierarchy_item_metadata& item, bool on, item_state state, server_request& request)
{
    for (hierarchy_item_metadata* current = &item; current && current->level != item_level::root;) {
        if (current->active != on)
            switch_item(*current, on, state, request);
        item_pointer parent = current->parent.lock();
        current = parent.get();
    }
}

// Shown from the root down: an item is shown when it matches or a descendant is shown.
bool compute_shown(hierarchy_item_metadata& item, const std::function<bool(const hierarchy_item_metadata&)>& match)
{
    bool any_child = false;
    for (const item_pointer& child : item.children)
        any_child = compute_shown(*child, match) || any_child;
    // A section the newest message no longer holds matches nothing: it keeps no ancestor in the list.
    const bool gone = item.state == item_state::stale || item.state == item_state::dropped;
    item.shown = any_child || (item.level != item_level::root && !gone && match(item));
    return item.shown;
}

void show_everything(view_data& data)
{
    if (data.root)
        data.root->shown = true;
    for (auto& [signature, item] : data.items)
        item->shown = true;
}

} // namespace hierarchy_merge_detail

item_pointer hierarchy_panel::make_root_item()
{
    auto root = std::make_shared<hierarchy_item_metadata>();
    root->level = item_level::root;
    root->state = item_state::listed;
    return root;
}

uint32_t hierarchy_panel::thread_id_of_path(const std::string& path)
{
    std::istringstream text(path.substr(0, path.find('/')));
    uint32_t id = 0;
    if (!(text >> id))
        return 0;
    return id;
}

uint64_t hierarchy_panel::key_of(const hierarchy_item_metadata& item)
{
    return make_section_key(thread_id_of_path(item.path), item.signature);
}

void hierarchy_panel::merge_hierarchy_node(int64_t t, const profiler_data_header& node, const item_pointer& parent,
                                           std::map<uint32_t, item_pointer>& items)
{
    const std::string path = section_path(parent->path, node.name);
    const uint32_t signature = profile_signature(path);
    item_pointer item;
    const auto found = items.find(signature);
    if (found == items.end()) {
        item = std::make_shared<hierarchy_item_metadata>();
        item->active = node.enabled;
        item->path = path;
        item->signature = signature;
        item->name = node.name;
        item->state = item_state::added;
        item->last_change = t;
        item->parent = parent;
        parent->children.push_back(item);
        items[signature] = item;
    } else {
        item = found->second;
        // Confirmed. An item without a row (the view did not update since it was added, or a filter hides
        // it) must still get one once it is shown: it stays added rather than claiming a row it lacks.
        if (item->row)
            item->state = item->previous_state == item_state::changed ? item_state::changed : item_state::listed;
        else
            item->state = item_state::added;
        if (item->level == item_level::thread || parent->level == item_level::root) {
            item->parent = parent;
            if (std::find(parent->children.begin(), parent->children.end(), item) == parent->children.end())
                parent->children.push_back(item);
        }
        // A command given after the message was written is not undone by it.
        if (item->last_change < t) {
            item->last_change = t;
            if (item->active != node.enabled) {
                item->active = node.enabled;
                item->state = item_state::changed;
            }
        }
    }
    item->level = parent->level == item_level::root ? item_level::thread : item_level::section;
    for (const auto& child : node.children) {
        if (child)
            merge_hierarchy_node(t, *child, item, items);
    }
}

void hierarchy_panel::merge_hierarchy(view_data& data, const server_message& message)
{
    std::map<uint32_t, item_pointer> items;
    for (auto& [signature, item] : data.items) {
        if (item->state == item_state::dropped)
            continue;
        item_pointer parent = item->parent.lock();
        if (item->state == item_state::stale && parent) {
            if (item->row)
                orphan_rows_.push_back(item->row);
            item->row = nullptr;
            item->state = item_state::dropped;
            hierarchy_merge_detail::set_subtree_dropped(*item, orphan_rows_);
            item->children.clear();
            auto& siblings = parent->children;
            siblings.erase(std::remove(siblings.begin(), siblings.end(), item), siblings.end());
            continue;
        }
        item->previous_state = item->state;
        item->state = item_state::stale;
        items[signature] = item;
    }
    item_pointer root = make_root_item();
    for (const auto& thread : message.header.children) {
        if (thread)
            merge_hierarchy_node(message.time, *thread, root, items);
    }
    data.items = std::move(items);
    data.root = root;
    flags_ |= flag_sync_rows;
}

// --- Commands ------------------------------------------------------------------------------------------

std::vector<item_pointer> hierarchy_panel::selected_items(view_data& data, vglui::list& rows) const
{
    std::vector<item_pointer> selected;
    for (vglui::list_item* row : rows.get_selected_items()) {
        if (!row)
            continue;
        const auto found = data.items.find(static_cast<uint32_t>(row->custom_id()));
        if (found != data.items.end())
            selected.push_back(found->second);
    }
    return selected;
}

void hierarchy_panel::activate_all(view_data& data, vglui::list* rows, const request_sender& send)
{
    if (!rows)
        return;
    server_request request{server_request_id::activate_sections, {}};
    for (auto& [signature, item] : data.items) {
        if (item->active)
            continue;
        hierarchy_merge_detail::switch_item(*item, true, item_state::changed, request);
        for (const item_pointer& child : item->children)
            hierarchy_merge_detail::add_subtree(*child, true, true, request);
    }
    flags_ |= flag_sync_rows | flag_swatches;
    send(request);
}

void hierarchy_panel::deactivate_all(view_data& data, vglui::list* rows, const request_sender& send)
{
    if (!rows)
        return;
    server_request request{server_request_id::deactivate_sections, {}};
    for (auto& [signature, item] : data.items) {
        if (item->level != item_level::thread || !item->active)
            continue;
        hierarchy_merge_detail::switch_item(*item, false, item_state::changed, request);
        for (const item_pointer& child : item->children)
            hierarchy_merge_detail::add_subtree(*child, false, true, request);
    }
    flags_ |= flag_sync_rows | flag_swatches;
    send(request);
}

unsigned hierarchy_panel::data_cells_flag(const view_data& data) const
{
    return data.replaying() ? flag_frame_cells : flag_live_cells;
}

void hierarchy_panel::apply_filter(view_data& data, vglui::list* rows,
                                   const std::function<bool(const hierarchy_item_metadata&)>& match)
{
    if (!rows || !data.root)
        return;
    hierarchy_merge_detail::show_everything(data);
    if (match)
        hierarchy_merge_detail::compute_shown(*data.root, match);
    flags_ |= flag_sync_rows | flag_clear_rows | flag_collapsed | data_cells_flag(data);
    sync_rows(data, *rows);
    flags_ |= flag_swatches;
}

void hierarchy_panel::show_plotted(view_data& data, vglui::list* rows)
{
    apply_filter(data, rows, [](const hierarchy_item_metadata& item) { return item.plotted; });
}

void hierarchy_panel::show_active(view_data& data, vglui::list* rows)
{
    apply_filter(data, rows, [](const hierarchy_item_metadata& item) { return item.active; });
}

void hierarchy_panel::show_all(view_data& data, vglui::list* rows)
{
    apply_filter(data, rows, nullptr);
}

void hierarchy_panel::search(view_data& data, vglui::list* rows, const std::string& text)
{
    if (!rows || !data.root)
        return;
    hierarchy_merge_detail::show_everything(data);
    if (!text.empty()) {
        hierarchy_merge_detail::compute_shown(*data.root, [&text](const hierarchy_item_metadata& item) {
            return item.name.find(text) != std::string::npos;
        });
        flags_ |= flag_sync_rows | flag_collapsed | flag_swatches | data_cells_flag(data);
        clear_rows(data, *rows);
    } else {
        flags_ |= flag_sync_rows | flag_clear_rows | flag_collapsed | data_cells_flag(data);
    }
    sync_rows(data, *rows);
}

bool hierarchy_panel::plot_unplot(view_data& data, vglui::list* rows, plot_panel& plot)
{
    if (!rows)
        return false;
    vglui::list_item* current = rows->get_current_item();
    if (!current)
        return false;
    const auto found = data.items.find(static_cast<uint32_t>(current->custom_id()));
    if (found == data.items.end())
        return false;
    hierarchy_item_metadata& item = *found->second;
    bool reload = false;
    vglui::rgba colour;
    if (plot.add_series(item.signature, colour)) {
        item.plot_colour = colour;
        item.plotted = true;
        if (data.replaying()) {
            plot.load_recording(item.signature, *data.frames);
            reload = true;
        }
    } else {
        item.plot_colour = {0, 0, 0, 1};
        item.plotted = false;
        plot.remove_series(item.signature);
    }
    flags_ |= flag_swatches;
    return reload;
}

void hierarchy_panel::toggle_active(view_data& data, vglui::list* rows, const request_sender& send)
{
    if (!rows || !data.root)
        return;
    const std::vector<item_pointer> selected = selected_items(data, *rows);
    if (selected.empty())
        return;
    server_request activate{server_request_id::activate_sections, {}};
    server_request deactivate{server_request_id::deactivate_sections, {}};
    for (const item_pointer& item : selected) {
        if (item->active) {
            hierarchy_merge_detail::switch_item(*item, false, item_state::changed, deactivate);
            for (const item_pointer& child : item->children)
                hierarchy_merge_detail::add_subtree(*child, false, true, deactivate);
        } else {
            hierarchy_merge_detail::switch_item(*item, true, item_state::changed, activate);
            hierarchy_merge_detail::add_ancestors(*item, true, item_state::changed, activate);
        }
    }
    if (!activate.keys.empty())
        send(activate);
    if (!deactivate.keys.empty())
        send(deactivate);
    flags_ |= flag_sync_rows;
}

void hierarchy_panel::activate_recursively(view_data& data, vglui::list* rows, const request_sender& send)
{
    if (!rows || !data.root)
        return;
    const std::vector<item_pointer> selected = selected_items(data, *rows);
    if (selected.empty())
        return;
    server_request request{server_request_id::activate_sections, {}};
    for (const item_pointer& item : selected) {
        if (!item->active)
            hierarchy_merge_detail::switch_item(*item, true, item_state::changed, request);
        for (const item_pointer& child : item->children)
            hierarchy_merge_detail::add_subtree(*child, true, true, request);
        hierarchy_merge_detail::add_ancestors(*item, true, item_state::changed, request);
    }
    if (!request.keys.empty())
        send(request);
    flags_ |= flag_sync_rows | flag_swatches;
}

void hierarchy_panel::deactivate_others(view_data& data, vglui::list* rows, const request_sender& send)
{
    if (!rows || !data.root)
        return;
    const std::vector<item_pointer> selected = selected_items(data, *rows);
    if (selected.empty())
        return;
    const item_pointer& first = selected.front();
    server_request deactivate{server_request_id::deactivate_sections, {}};
    for (auto& [signature, item] : data.items) {
        if (item->level != item_level::thread || !item->active)
            continue;
        hierarchy_merge_detail::switch_item(*item, false, item_state::changed, deactivate);
        for (const item_pointer& child : item->children)
            hierarchy_merge_detail::add_subtree(*child, false, true, deactivate);
    }
    server_request activate{server_request_id::activate_sections, {}};
    hierarchy_merge_detail::add_ancestors(*first, true, item_state::changed, activate);
    std::set<uint32_t> kept;
    for (uint64_t key : activate.keys)
        kept.insert(section_key_signature(key));
    deactivate.keys.erase(std::remove_if(deactivate.keys.begin(), deactivate.keys.end(),
                                         [&kept](uint64_t key) { return kept.count(section_key_signature(key)) != 0; }),
                          deactivate.keys.end());
    if (!deactivate.keys.empty())
        send(deactivate);
    if (!activate.keys.empty())
        send(activate);
    flags_ |= flag_sync_rows | flag_collapsed | flag_swatches;
}

} // namespace vesk::monitoring::view
