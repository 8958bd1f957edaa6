#pragma once

#include "vesk/gl/ui/vglui/vglui_types.h"
#include "vesk/monitoring/section_item.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesk::vglui {
class list_item;
}

namespace vesk::monitoring::view {

// Where an item stands between the newest hierarchy message and the list's rows.
enum class item_state : int {
    dropped = 1, // no row; left out at the next merge
    stale = 2,   // not confirmed by the newest message; its row goes at the next row sync
    added = 3,   // needs a row
    changed = 4, // its row must be made again (the active flag changed)
    listed = 5,  // has its row
};

enum class item_level : int { section = 0, thread = 1, root = 2 };

// One node of the view's section tree: a thread (top node of a message), a section below it, or the single
// root, which never gets a row. Items are keyed by the signature of their path everywhere.
//
// Threads: guarded by the monitoring view's mutex. The row pointer is set and cleared with the list's rows
// on the UI thread; the merge on the client's thread never touches a row.
struct hierarchy_item_metadata : section_item {
    vglui::list_item* row = nullptr; // owned by the list
    std::string path;
    std::string name;
    uint32_t signature = 0;
    bool active = true;
    bool shown = true;
    item_state state = item_state::added;
    item_level level = item_level::section;
    bool plotted = false;
    vglui::rgba plot_colour = {0, 0, 0, 1};
    int64_t last_change = 0; // ms of timing::get_milliseconds64
    // The state before the newest merge marked the item stale: a row that waited to be made again for a
    // command keeps that need when the message confirms the item.
    item_state previous_state = item_state::added;
    std::weak_ptr<hierarchy_item_metadata> parent;
    std::vector<std::shared_ptr<hierarchy_item_metadata>> children;

    const std::string& item_name() const override { return name; }
    uint32_t item_signature() const override { return signature; }
    // The tree owns the parent, so the pointer stays valid while the caller holds the view's mutex.
    const section_item* parent_item() const override { return parent.lock().get(); }
};

using item_pointer = std::shared_ptr<hierarchy_item_metadata>;

} // namespace vesk::monitoring::view
