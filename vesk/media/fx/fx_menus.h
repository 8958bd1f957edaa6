#pragma once

// The categorised effect menus: one group per category that holds listed effects, in ascending category
// order, titled with the category's menu text, each listing its effect names in byte order. The clip
// editor's menus leave out "stack fx"; the node-graph editor's also leave out "lighting_multicam" and
// "lighting silhouette". Unlisted names never appear. Every category without a text of its own (16, and any
// value outside 0 to 17 a discovered effect may carry) reads "Other FXs": they form that one group, at 16.
//
// Threads: the UI thread (the listing itself may run on any).

#include <cstdint>
#include <string>
#include <vector>

namespace vesk::vglui {
class contextual_menu;
}

namespace vesk::media::fx {

enum class fx_menu_owner {
    clip_editor,  // a layer's effect stack
    graph_editor, // the node-graph editor's effect modules
};

struct fx_menu_group {
    int32_t category = 0;
    std::string title;
    std::vector<std::string> names;
};

// The groups of the factory's listed effects for that owner (groups left empty by the owner's exclusions
// are dropped).
std::vector<fx_menu_group> fx_menu_groups(fx_menu_owner owner);

// Appends one sub-menu per group to menu, titled with the group's title; each entry is a command labelled
// with the effect's name and carrying entry_id, so the choice's event names the effect by its text.
void build_fx_menu(vglui::contextual_menu& menu, fx_menu_owner owner, int32_t entry_id);

} // namespace vesk::media::fx
