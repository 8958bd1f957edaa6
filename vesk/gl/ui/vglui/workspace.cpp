// Workspaces (saved arrangements of the top-level containers in five slots) and the "<vglui_interface>"
// block of the project save.

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/gl/ui/vglui/container.h"
#include "vesk/gl/ui/vglui/static_data.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"

#include <sstream>

namespace vesk::vglui {

namespace workspace_detail {

constexpr const char* workspace_open = "<vglui_workspace>";
constexpr const char* workspace_close = "</vglui_workspace>";

bool starts_as_workspace(const std::string& text)
{
    std::istringstream in(text);
    std::string token;
    return (in >> token) && token == workspace_open;
}

} // namespace workspace_detail

void vglui_interface::set_workspace_text(int32_t index, const std::string& text)
{
    if (index >= 0 && index < int32_t(workspaces_.size()))
        workspaces_[size_t(index)] = text;
}

void vglui_interface::reset_workspaces()
{
    const auto& defaults = default_workspaces();
    for (size_t i = 0; i < workspaces_.size(); ++i)
        workspaces_[i] = defaults[i];
}

bool vglui_interface::save_workspace(int32_t index)
{
    if (index < 0 || index >= int32_t(workspaces_.size()))
        return false;
    std::ostringstream out;
    out << "<vglui_workspace> ";
    for (const container* c : containers_) {
        if (c->id() == invalid_id)
            continue;
        const point at = c->position();
        out << "<widget_pos> " << c->id() << " " << at.x << " " << at.y << " </widget_pos> ";
        if (!c->auto_size())
            out << "<widget_size> " << c->id() << " " << c->width() << " " << c->height() << " </widget_size> ";
        out << "<widget_visibility> " << c->id() << " " << (c->visible_flag() ? 1 : 0) << " </widget_visibility> ";
        out << " <widget_mini> " << c->id() << " " << (c->is_minimized() ? 1 : 0) << "  </widget_mini> ";
    }
    out << "</vglui_workspace> ";
    workspaces_[size_t(index)] = out.str();
    return true;
}

bool vglui_interface::load_workspace(int32_t index)
{
    using namespace workspace_detail;
    if (index < 0 || index >= int32_t(workspaces_.size()))
        return false;
    std::string text = workspaces_[size_t(index)];
    if (!starts_as_workspace(text)) {
        text = default_workspaces()[size_t(index)];
        if (!starts_as_workspace(text))
            return false;
    }
    std::istringstream in(text);
    std::string token;
    in >> token;
    auto last_with_id = [this](int32_t id) -> container* {
        if (id == invalid_id)
            return nullptr;
        return get_container(id);
    };
    auto check_close = [&in, &token](const char* expected) {
        token.clear();
        in >> token;
        if (token != expected) {
            const std::string message = std::string("token == ::std::string( \"") + expected + "\" )";
            VESK_ASSERT(false, message.c_str());
        }
    };
    while (in >> token && token != workspace_close) {
        if (token == "<widget_pos>") {
            int32_t id = invalid_id, x = 0, y = 0;
            in >> id >> x >> y;
            if (!in)
                break;
            if (container* c = last_with_id(id))
                c->set_position(x, y);
            check_close("</widget_pos>");
        } else if (token == "<widget_size>") {
            int32_t id = invalid_id, w = 0, h = 0;
            in >> id >> w >> h;
            if (!in)
                break;
            container* c = last_with_id(id);
            if (c && !c->auto_size()) {
                c->set_size(w, h);
                c->send_container_event(event_resize);
            }
            check_close("</widget_size>");
        } else if (token == "<widget_visibility>") {
            int32_t id = invalid_id, flag = 0;
            in >> id >> flag;
            if (!in)
                break;
            if (container* c = last_with_id(id))
                c->set_visible_in_place(flag != 0);
            check_close("</widget_visibility>");
        } else if (token == "<widget_mini>") {
            int32_t id = invalid_id, flag = 0;
            in >> id >> flag;
            if (!in)
                break;
            if (container* c = id == invalid_id ? nullptr : find_container(id)) {
                if (flag != 0)
                    c->minimize();
                else
                    c->restore();
            }
            check_close("</widget_mini>");
        }
    }
    const bool complete = token == workspace_close;
    VESK_ASSERT(complete, "token == ::std::string( \"</vglui_workspace>\" )");
    return complete;
}

std::ostream& vglui_interface::write_interface(std::ostream& out, const std::vector<int32_t>& container_ids)
{
    out << "<vglui_interface>\n";
    if (!container_ids.empty()) {
        out << "<container_ids> ";
        for (int32_t id : container_ids)
            out << "<id> " << id << " </id> ";
        out << "</container_ids>\n";
        for (int32_t id : container_ids) {
            if (container* c = get_container(id)) {
                out << "<item_base> " << id << " ";
                c->save(out);
                out << " </item_base>\n";
            }
        }
    } else {
        out << "<container_ids> </container_ids>\n";
        for (container* c : containers_) {
            out << "<container_base> ";
            c->save(out);
            out << " </container_base>\n";
        }
    }
    // Well-formed tags: every value stands between its opening and closing tag.
    write_global_shortcuts(out, global_shortcuts_);
    out << "<widget_opacity_v2> " << opacity_ << " </widget_opacity_v2> ";
    out << "</vglui_interface>\n";
    return out;
}

} // namespace vesk::vglui
