// The Logs window's Connected Servers panel: one row per server of the cluster, with a toggle that hides or
// shows the lines forwarded from it.

#include "vesk/core/ui/log_window.h"

#include "vesk/core/log_manager.h"
#include "vesk/core/ui/log_window_ids.h"
#include "vesk/gl/ui/vglui/list.h"
#include "vesk/gl/ui/vglui/list_item.h"
#include "vesk/gl/ui/vglui/toggle.h"
#include "vesk/gl/ui/vglui/widget.h"

#include <string>
#include <vector>

namespace vesk {

namespace log_window_servers_detail {

constexpr int32_t inactive_style = 18;
constexpr int32_t active_style = 123;
constexpr int32_t visibility_style = 40;

// The child container of a parent with that id, made (and appended) when there is none.
template <class made_type>
made_type* child_container(vglui::container& parent, int32_t id, const std::string& name)
{
    for (vglui::item* child : parent.items())
        if (child->id() == id)
            if (auto* found = dynamic_cast<made_type*>(child))
                return found;
    auto* made = new made_type(name, id, true, false, true);
    parent.insert_item(made);
    return made;
}

// The height of a server row: the skin picture of the visibility toggles, 20 without a skin.
int32_t row_height()
{
    const gl::texture_rectangle* picture = vglui::vglui_interface::instance()->skin_texture(visibility_style, 1);
    if (picture && picture->height() > 0)
        return picture->height();
    return log_window_ids::line_height;
}

} // namespace log_window_servers_detail

void log_window::build_connected_servers()
{
    if (vglui::container* window = log_window_ids::window_of(base_vglui_id_))
        build_connected_servers_into(*window);
}

void log_window::build_connected_servers_into(vglui::container& window)
{
    namespace detail = log_window_servers_detail;
    using ids = log_window_ids;
    const int32_t base = base_vglui_id_;
    if (base == vglui::invalid_id || !vglui::vglui_interface::exists())
        return;

    vglui::widget* servers = nullptr;
    for (vglui::item* child : window.items())
        if (child->id() == base + ids::connected_servers)
            servers = dynamic_cast<vglui::widget*>(child);
    if (!servers) {
        servers = new vglui::widget("Connected Servers", base + ids::connected_servers, true, false, true);
        window.insert_item(0, servers);
        servers->set_min_size(ids::servers_width + 2 * servers->margin(), servers->min_size().y);
    }
    auto* row =
        detail::child_container<vglui::widget>(*servers, base + ids::servers_row, "Horizontal List Items Widget");
    row->set_layout(vglui::layout_horizontal);
    auto* list_widget = detail::child_container<vglui::widget>(*row, base + ids::list_widget, "List Widget");
    auto* visibility = detail::child_container<vglui::widget>(*row, base + ids::visibility_widget, "Visibility Widget");
    auto* active = detail::child_container<vglui::list>(*list_widget, base + ids::active_servers, "Active Servers");
    active->set_size(ids::server_list_width, ids::server_list_height);
    active->remove_items(0, active->row_count());
    visibility->clear_items(true);

    const int32_t height = detail::row_height();
    log_manager* manager = log_manager::instance();
    const active_client_map clients = manager->active_clients();
    const std::string local = manager->local_server();
    std::vector<std::string> to_request;
    int32_t number = 0;
    for (const auto& [id_name, client] : clients) {
        const std::string text = id_name == local ? "(local) " + client.display_name : client.display_name;
        auto* server_row = new vglui::list_item(text, number);
        server_row->set_string_id(id_name);
        server_row->apply_style(client.inactive ? detail::inactive_style : detail::active_style);
        server_row->set_size(ids::server_row_width, height);
        active->insert_item(server_row);

        auto* shown = new vglui::toggle("Visibility", base + ids::server_visibility, client.visible);
        shown->set_string_id(std::to_string(number));
        shown->set_tooltip("Hide/Show Logs from Device");
        shown->apply_style(detail::visibility_style);
        shown->set_colors({1, 1, 1, 1}, {1, 1, 1, 1});
        shown->set_size(shown->width(), height);
        visibility->insert_item(shown);

        if (!client.inactive && client.visible && !client.logs_requested)
            to_request.push_back(id_name);
        ++number;
    }
    // Every active, shown server is asked for its lines as soon as the panel lists it.
    for (const std::string& id_name : to_request) {
        manager->set_server_visibility(id_name, true);
        manager->set_logs_requested(id_name, true);
    }
}

} // namespace vesk
