// The saved UI state: zoom, pan, scale, snap distance, opacity, brightness, the file dialog's bookmarks and
// the five workspaces, as the "<vglui_save_v2>" block; the older "<vglui>" block is read too.

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/gl/ui/vglui/container.h"
#include "vesk/gl/ui/vglui/static_data.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"

#include <istream>
#include <ostream>

namespace vesk::vglui {

namespace ui_state_detail {

void expect(std::istream& in, const char* closing)
{
    std::string token;
    in >> token;
    if (token != closing) {
        const std::string message = std::string("token == \"") + closing + "\"";
        VESK_ASSERT(false, message.c_str());
    }
}

// A text written on lines of its own up to a line that is exactly the closing tag.
std::string read_lines_until(std::istream& in, const std::string& closing)
{
    std::string line;
    std::getline(in, line); // the rest of the opening tag's line
    std::string text;
    bool first = true;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line == closing)
            return text;
        if (!first)
            text += '\n';
        text += line;
        first = false;
    }
    return text;
}

bool blank(const std::string& line)
{
    return line.find_first_not_of(" \t\r") == std::string::npos;
}

} // namespace ui_state_detail

std::ostream& vglui_interface::write_state(std::ostream& out)
{
    out << "<vglui_save_v2>\n";
    out << "<zui_zoom> " << zoom_ << " </zui_zoom> ";
    out << "<zui_pan> " << pan_.x << " " << pan_.y << " </zui_pan> ";
    out << "<system_zoom> " << scale_ << " </system_zoom> ";
    out << "<snap_dist> " << snap_distance_ << " </snap_dist> ";
    out << "<widget_opacity_v2> " << opacity_ << " </widget_opacity_v2> ";
    // The brightness is kept as set, also below 1 (the settings allow 0.1 to 1.5).
    out << "<global_brightness_v2> " << global_brightness_ << " </global_brightness_v2> ";
    out << "<color_brightness_v2> " << color_brightness_ << " </color_brightness_v2> ";
    out << "\n<file_dialog_bookmarks>\n";
    for (const file_dialog_bookmark& bookmark : file_dialog_bookmarks()) {
        out << "<bookmark_item>\n<name>\n"
            << bookmark.name << "\n</name>\n<path>\n"
            << bookmark.path << "\n</path>\n</bookmark_item>\n";
    }
    out << "</file_dialog_bookmarks>\n ";
    for (const std::string& text : workspaces_) {
        // A workspace is one line: line breaks would end it early when read back.
        std::string line = text;
        for (char& c : line)
            if (c == '\n' || c == '\r')
                c = ' ';
        out << "\n<vglui_wp>\n" << line << "\n</vglui_wp>\n";
    }
    out << "</vglui_save_v2>\n";
    return out;
}

std::istream& vglui_interface::read_state(std::istream& in)
{
    using namespace ui_state_detail;
    const std::streampos start = in.tellg();
    std::string token;
    if (!(in >> token))
        return in;
    auto rewind = [&in, start]() {
        in.clear();
        in.seekg(start);
    };
    // The zoom, pan, scale and snap items read the same in both forms of the state.
    auto read_view_item = [&](const std::string& item_tag) {
        if (item_tag == "<zui_zoom>") {
            float value = 1.0f;
            in >> value;
            if (in && value >= min_zoom && value <= max_zoom)
                zoom_ = value;
            expect(in, "</zui_zoom>");
        } else if (item_tag == "<zui_pan>") {
            in >> pan_.x >> pan_.y;
            expect(in, "</zui_pan>");
        } else if (item_tag == "<system_zoom>") {
            float value = 1.0f;
            if (in >> value)
                set_scale(value);
            expect(in, "</system_zoom>");
        } else if (item_tag == "<snap_dist>") {
            in >> snap_distance_;
            expect(in, "</snap_dist>");
        } else {
            return false;
        }
        return true;
    };

    if (token == "<vglui>") {
        while (in.good() && token != "</vglui>") {
            if (!(in >> token))
                break;
            if (read_view_item(token))
                continue;
            if (token == "<text_color>") {
                in >> text_color_[0] >> text_color_[1] >> text_color_[2];
                expect(in, "</text_color>");
            } else if (token == "<widget_opacity>") {
                in >> opacity_;
                expect(in, "</widget_opacity>");
            } else if (token == "<widget_pos>") {
                int32_t id = invalid_id, x = 0, y = 0;
                in >> id >> x >> y;
                if (in)
                    if (item* found = get_item(id, 0))
                        found->set_position(x, y);
                expect(in, "</widget_pos>");
            } else if (token == "<widget_visibility>") {
                int32_t id = invalid_id, flag = 0;
                in >> id >> flag;
                if (in) {
                    item* found = get_item(id, 0);
                    // Only containers are shown or hidden; a zero hides, as a non-zero shows.
                    if (found && found->kind() == 2)
                        static_cast<container*>(found)->set_visible_in_place(flag != 0);
                }
                expect(in, "</widget_visibility>");
            }
        }
        VESK_ASSERT(token == "</vglui>", "token == \"</vglui>\"");
        rewind();
        return in;
    }

    if (token == "<vglui_save_v2>") {
        size_t slot = 0;
        while (in.good() && token != "</vglui_save_v2>") {
            if (!(in >> token))
                break;
            if (read_view_item(token))
                continue;
            if (token == "<widget_opacity_v2>") {
                in >> opacity_;
                expect(in, "</widget_opacity_v2>");
            } else if (token == "<global_brightness_v2>") {
                float value = 1.0f;
                if (in >> value)
                    set_global_brightness(value);
                expect(in, "</global_brightness_v2>");
            } else if (token == "<color_brightness_v2>") {
                in >> color_brightness_;
                expect(in, "</color_brightness_v2>");
            } else if (token == "<file_dialog_bookmarks>") {
                std::vector<file_dialog_bookmark> bookmarks;
                while (in >> token && token != "</file_dialog_bookmarks>") {
                    if (token != "<bookmark_item>")
                        continue;
                    file_dialog_bookmark bookmark;
                    while (in >> token && token != "</bookmark_item>") {
                        if (token == "<name>")
                            bookmark.name = read_lines_until(in, "</name>");
                        else if (token == "<path>")
                            bookmark.path = read_lines_until(in, "</path>");
                    }
                    bookmarks.push_back(std::move(bookmark));
                }
                file_dialog_bookmarks() = std::move(bookmarks);
            } else if (token == "<vglui_wp>") {
                std::string line;
                std::string text;
                bool closed = false;
                while (std::getline(in, line)) {
                    if (line.find("</vglui_wp>") != std::string::npos) {
                        closed = true;
                        token = line;
                        break;
                    }
                    if (blank(line))
                        continue;
                    text = line;
                    break;
                }
                if (!closed && slot < workspaces_.size()) {
                    if (!(in >> token))
                        token.clear();
                } else if (!closed) {
                    token.clear();
                }
                VESK_ASSERT(token.find("</vglui_wp>") != std::string::npos,
                            "token.find( \"</vglui_wp>\" ) != ::std::string::npos");
                if (slot < workspaces_.size() && !text.empty()) {
                    if (!text.empty() && text.back() == '\r')
                        text.pop_back();
                    workspaces_[slot] = text;
                }
                ++slot;
            }
        }
        VESK_ASSERT(token == "</vglui_save_v2>", "token == \"</vglui_save_v2>\"");
        load_workspace(0);
        rewind();
        return in;
    }
    return in;
}

} // namespace vesk::vglui
