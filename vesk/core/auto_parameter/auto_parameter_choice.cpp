#include "vesk/core/auto_parameter/auto_parameter_choice.h"

#include "vesk/core/assert.h"
#include "vesk/core/auto_parameter/auto_parameter_io.h"

#include <istream>
#include <ostream>

namespace vesk {

auto_parameter_selection::auto_parameter_selection(std::string name, int32_t id_, std::vector<selection_item> list,
                                                   int32_t v)
    : auto_parameter(std::move(name), id_, true), value(v), items(std::move(list))
{
    for (const auto& item : items)
        if (item.value == value)
            selected_name = item.name;
}

std::ostream& auto_parameter_selection::write_xml(std::ostream& out)
{
    return write_wrapped_xml(out, [this](std::ostream& o) {
        o << "<value>\n" << value << "\n</value>\n";
        o << "<selected_name>\n" << parameter_io::escape(selected_name) << "\n</selected_name>\n";
        o << "<items>\n";
        for (const auto& item : items) {
            o << "<item>\n";
            o << "<name>\n" << parameter_io::escape(item.name) << "\n</name>\n";
            o << "<value>\n" << item.value << "\n</value>\n";
            o << "\n</item>\n";
        }
        o << "\n</items>\n";
    });
}

namespace {

bool read_selection_items(std::istream& in, std::vector<selection_item>& items)
{
    items.clear();
    std::string token;
    while (in >> token && token != "</items>") {
        if (token != "<item>")
            continue;
        selection_item item;
        while (in >> token && token != "</item>") {
            if (token == "<name>")
                parameter_io::read_text_item(in, "name", item.name);
            else if (token == "<value>")
                parameter_io::read_item(in, "value", item.value);
        }
        VESK_ASSERT(token == "</item>");
        items.push_back(std::move(item));
    }
    return VESK_ASSERT(token == "</items>");
}

} // namespace

std::istream& auto_parameter_selection::read_xml(std::istream& in)
{
    return read_wrapped_xml(in, [this](const std::string& tag, std::istream& s) {
        if (tag == "<value>")
            return parameter_io::read_item(s, "value", value);
        if (tag == "<selected_name>")
            return parameter_io::read_text_item(s, "selected_name", selected_name);
        if (tag == "<items>")
            return read_selection_items(s, items);
        return false;
    });
}

auto_parameter_media_selection_popup::auto_parameter_media_selection_popup(std::string name, int32_t id_,
                                                                           std::string sid)
    : auto_parameter(std::move(name), id_, false), string_id(std::move(sid))
{
}

std::ostream& auto_parameter_media_selection_popup::write_xml(std::ostream& out)
{
    return write_wrapped_xml(out, [this](std::ostream& o) {
        using parameter_io::escape;
        o << "<string_id>\n" << escape(string_id) << "\n</string_id>\n";
        o << "<playlist_value>\n" << playlist_value << "\n</playlist_value>\n";
        o << "<selected_playlist>\n" << escape(selected_playlist) << "\n</selected_playlist>\n";
        o << "<media_value>\n" << media_value << "\n</media_value>\n";
        o << "<selected_media>\n" << escape(selected_media) << "\n</selected_media>\n";
    });
}

std::istream& auto_parameter_media_selection_popup::read_xml(std::istream& in)
{
    return read_wrapped_xml(in, [this](const std::string& tag, std::istream& s) {
        if (tag == "<string_id>")
            return parameter_io::read_text_item(s, "string_id", string_id);
        if (tag == "<playlist_value>")
            return parameter_io::read_item(s, "playlist_value", playlist_value);
        if (tag == "<selected_playlist>")
            return parameter_io::read_text_item(s, "selected_playlist", selected_playlist);
        if (tag == "<media_value>")
            return parameter_io::read_item(s, "media_value", media_value);
        if (tag == "<selected_media>")
            return parameter_io::read_text_item(s, "selected_media", selected_media);
        return false;
    });
}

} // namespace vesk
