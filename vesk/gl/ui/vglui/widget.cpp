#include "vesk/gl/ui/vglui/widget.h"

#include "vesk/gl/ui/vglui/item_xml_helpers.h"

#include <istream>
#include <ostream>

namespace vesk::vglui {

widget::widget(std::string name, int32_t id, bool visible, bool bar_visible, bool fixed, point position)
    : container(std::move(name), id, visible, bar_visible, fixed, position)
{
    update_bar_width();
    if (bar_visible_)
        set_min_size(bar_size_.x, bar_size_.y + icon_size_.y);
    else
        set_min_size(0, icon_size_.y);
}

void widget::insert_item(item* child)
{
    if (child)
        container::insert_item(child);
}

std::ostream& widget::save(std::ostream& out) const
{
    out << "<widget>\n<container_widget> ";
    container::save(out);
    out << " </container_widget> </widget>\n";
    return out;
}

std::istream& widget::load(std::istream& in)
{
    const std::streampos start = in.tellg();
    std::string token;
    if (!(in >> token)) {
        in.clear();
        in.seekg(start);
        return in;
    }
    if (token == "<container>") {
        in.seekg(start);
        return container::load(in);
    }
    if (token != "<widget>") {
        in.seekg(start);
        return in;
    }
    bool closed = false;
    while (in >> token) {
        if (token == "</widget>") {
            closed = true;
            break;
        }
        if (token == "<container_widget>") {
            container::load(in);
            if (!in)
                return in;
            xml_text::expect_close(in, "</container_widget>", __FILE__, __LINE__);
        }
    }
    if (!closed) {
        xml_text::check_close(token, "</widget>", __FILE__, __LINE__);
        in.setstate(std::ios::failbit);
    }
    return in;
}

} // namespace vesk::vglui
