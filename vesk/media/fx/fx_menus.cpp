#include "vesk/media/fx/fx_menus.h"

#include "vesk/gl/ui/vglui/contextual_menu.h"
#include "vesk/gl/ui/vglui/menu_button.h"
#include "vesk/media/fx/light_fx_factory.h"

#include <algorithm>
#include <array>
#include <memory>

namespace vesk::media::fx {

namespace {

bool fx_menu_leaves_out(fx_menu_owner owner, const std::string& name)
{
    static constexpr std::array<const char*, 2> graph_only = {"lighting_multicam", "lighting silhouette"};
    if (name == "stack fx")
        return true;
    return owner == fx_menu_owner::graph_editor &&
           std::any_of(graph_only.begin(), graph_only.end(), [&](const char* left_out) { return name == left_out; });
}

} // namespace

std::vector<fx_menu_group> fx_menu_groups(fx_menu_owner owner)
{
    std::vector<fx_menu_group> groups;
    for (auto& [category, names] : light_fx_factory::instance().fx_names_by_type()) {
        std::vector<std::string> shown;
        for (std::string& name : names)
            if (!fx_menu_leaves_out(owner, name))
                shown.push_back(std::move(name));
        if (shown.empty())
            continue;
        // Every category without a text of its own reads "Other FXs": they share that one group, placed
        // at 16, names in byte order.
        const std::string title = light_fx_factory::category_name(category);
        const auto same =
            std::find_if(groups.begin(), groups.end(), [&](const fx_menu_group& g) { return g.title == title; });
        if (same != groups.end()) {
            same->names.insert(same->names.end(), shown.begin(), shown.end());
            std::sort(same->names.begin(), same->names.end());
            continue;
        }
        groups.push_back(fx_menu_group{category, title, std::move(shown)});
    }
    // A negative category reads "Other FXs" too but comes first in the listing; the group sits at 16.
    for (fx_menu_group& group : groups)
        if (group.title == light_fx_factory::category_name(fx_type_other))
            group.category = fx_type_other;
    std::stable_sort(groups.begin(), groups.end(),
                     [](const fx_menu_group& a, const fx_menu_group& b) { return a.category < b.category; });
    return groups;
}

void build_fx_menu(vglui::contextual_menu& menu, fx_menu_owner owner, int32_t entry_id)
{
    for (const fx_menu_group& group : fx_menu_groups(owner)) {
        auto sub_menu = std::make_unique<vglui::contextual_menu>(group.title, entry_id);
        for (const std::string& name : group.names)
            sub_menu->insert_item(vglui::menu_button(name, entry_id));
        if (menu.insert_item(sub_menu.get()))
            sub_menu.release();
    }
}

} // namespace vesk::media::fx
