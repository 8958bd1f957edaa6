// The "<item>" block: the common properties of every item in the engine's tagged text.

#include "vesk/gl/ui/vglui/item.h"

#include "vesk/core/assert.h"
#include "vesk/core/string_utils.h"
#include "vesk/gl/ui/vglui/item_xml_helpers.h"

#include <istream>
#include <ostream>

namespace vesk::vglui {

namespace xml_text {

bool expect_close(std::istream& in, const std::string& close, const char* file, int line)
{
    std::string token;
    in >> token;
    return check_close(token, close, file, line);
}

bool check_close(const std::string& token, const std::string& close, const char* file, int line)
{
    if (token == close)
        return true;
    const std::string expression = "token == ::std::string( \"" + close + "\" )";
    assert_check(false, expression.c_str(), file, line, nullptr);
    return false;
}

void write_text(std::ostream& out, const std::string& tag, const std::string& text)
{
    // The text goes escaped between two line breaks, so no line of it can be taken for the closing tag and
    // every line break (empty lines and a last one included) comes back as it was.
    out << "<" << tag << ">\n" << string_utils::xml_escape(text) << "\n</" << tag << ">\n";
}

bool read_text(std::istream& in, const std::string& tag, std::string& text)
{
    const std::string close = "</" + tag + ">";
    text = string_utils::read_text_until_tag(in, close);
    return static_cast<bool>(in);
}

} // namespace xml_text

std::ostream& item::save(std::ostream& out) const
{
    auto write_bool = [&out](const char* tag, bool value) {
        out << "<" << tag << "> " << (value ? 1 : 0) << " </" << tag << "> ";
    };
    auto write_point = [&out](const char* tag, point value) {
        out << "<" << tag << "> " << value.x << " " << value.y << " </" << tag << "> ";
    };
    auto write_colour = [&out](const char* tag, const rgba& value) {
        out << "<" << tag << "> ";
        for (size_t i = 0; i < 4; ++i) {
            string_utils::write_double(out, value[i]);
            out << (i < 3 ? " " : " </");
        }
        out << tag << "> ";
    };
    out << "<item>\n";
    out << "<id> " << id_ << " </id> "
        << "<st> " << style_ << " </st> ";
    xml_text::write_text(out, "str_id", string_id_);
    xml_text::write_text(out, "la", label_);
    xml_text::write_text(out, "dl", display_label_);
    write_bool("sl", skinless_);
    write_bool("en", enabled_);
    write_bool("vis", visible_);
    write_point("po", position_);
    write_point("do", scroll_offset_);
    out << "<pp> " << position_policy_ << " </pp> ";
    write_point("si", size_);
    write_point("ls", label_size_);
    write_bool("ad", accept_drop_);
    write_bool("acb", ask_confirmation_);
    out << "\n";
    xml_text::write_text(out, "acm", confirmation_message_);
    xml_text::write_text(out, "tm", tooltip_);
    write_bool("ase", accept_scroll_event_);
    write_bool("fmep", forward_mouse_event_to_parent_);
    write_bool("aco", auto_color_);
    write_colour("fc", foreground_color_);
    write_colour("sc", second_color_);
    write_bool("af", accept_focus_);
    write_bool("cpe", copy_paste_enabled_);
    out << "<fn> " << font_.name << " </fn> "
        << "<fs> " << font_.size << " </fs> ";
    write_bool("ulat", use_label_as_tooltip_);
    out << "</item>\n";
    return out;
}

std::istream& item::load(std::istream& in)
{
    const std::streampos start = in.tellg();
    std::string token;
    if (!(in >> token) || token != "<item>") {
        in.clear();
        in.seekg(start);
        return in;
    }
    read_item_body(in);
    return in;
}

bool item::read_item_body(std::istream& in)
{
    // The ids are changed as a whole at the end, so that the parents' id index follows once.
    int32_t new_id = id_;
    std::string new_string_id = string_id_;
    bool well_formed = true;
    auto close = [&in, &well_formed](const char* tag) {
        if (!xml_text::expect_close(in, std::string("</") + tag + ">", __FILE__, __LINE__))
            well_formed = false;
    };
    auto read_bool = [&in](bool& value) {
        int number = 0;
        if (in >> number) {
            if (number == 0 || number == 1)
                value = number == 1;
            else
                in.setstate(std::ios::failbit);
        }
    };
    auto read_point = [&in](point& value) {
        point read;
        if (in >> read.x >> read.y)
            value = read;
    };
    auto read_colour = [&in](rgba& value) {
        rgba read = value;
        if (in >> read[0] >> read[1] >> read[2] >> read[3])
            value = read;
    };

    std::string token;
    bool closed = false;
    while (in >> token) {
        if (token == "</item>") {
            closed = true;
            break;
        }
        if (token == "<id>") {
            in >> new_id;
            close("id");
        } else if (token == "<st>") {
            in >> style_;
            close("st");
        } else if (token == "<str_id>") {
            well_formed = xml_text::read_text(in, "str_id", new_string_id) && well_formed;
        } else if (token == "<la>") {
            well_formed = xml_text::read_text(in, "la", label_) && well_formed;
        } else if (token == "<dl>") {
            well_formed = xml_text::read_text(in, "dl", display_label_) && well_formed;
        } else if (token == "<tm>") {
            well_formed = xml_text::read_text(in, "tm", tooltip_) && well_formed;
        } else if (token == "<acm>") {
            well_formed = xml_text::read_text(in, "acm", confirmation_message_) && well_formed;
        } else if (token == "<sl>") {
            read_bool(skinless_);
            close("sl");
        } else if (token == "<en>") {
            read_bool(enabled_);
            close("en");
        } else if (token == "<vis>") {
            bool value = visible_;
            read_bool(value);
            if (in)
                set_visible(value);
            close("vis");
        } else if (token == "<po>") {
            read_point(position_);
            close("po");
        } else if (token == "<do>") {
            read_point(scroll_offset_);
            close("do");
        } else if (token == "<pp>") {
            int32_t value = 1;
            if (in >> value)
                position_policy_ = value;
            close("pp");
        } else if (token == "<ap>") {
            bool value = true;
            read_bool(value);
            if (in)
                position_policy_ = value ? 1 : 0;
            close("ap");
        } else if (token == "<si>") {
            read_point(size_);
            close("si");
        } else if (token == "<ls>") {
            read_point(label_size_);
            close("ls");
        } else if (token == "<ad>") {
            read_bool(accept_drop_);
            close("ad");
        } else if (token == "<acb>") {
            read_bool(ask_confirmation_);
            close("acb");
        } else if (token == "<ase>") {
            read_bool(accept_scroll_event_);
            close("ase");
        } else if (token == "<fmep>") {
            read_bool(forward_mouse_event_to_parent_);
            close("fmep");
        } else if (token == "<aco>") {
            read_bool(auto_color_);
            close("aco");
        } else if (token == "<fc>") {
            read_colour(foreground_color_);
            close("fc");
        } else if (token == "<sc>") {
            read_colour(second_color_);
            close("sc");
        } else if (token == "<af>") {
            read_bool(accept_focus_);
            close("af");
        } else if (token == "<cpe>") {
            read_bool(copy_paste_enabled_);
            close("cpe");
        } else if (token == "<fn>") {
            std::string name;
            if (in >> name) {
                if (name != font_.name)
                    label_image_.text.clear();
                font_.name = name;
            }
            close("fn");
        } else if (token == "<fs>") {
            int32_t size = font_.size;
            if (in >> size) {
                if (size != font_.size)
                    label_image_.text.clear();
                font_.size = size;
            }
            close("fs");
        } else if (token == "<ulat>") {
            read_bool(use_label_as_tooltip_);
            close("ulat");
        }
        // Any other token is skipped.
    }
    if (new_id != id_ || new_string_id != string_id_) {
        unregister_from_ancestors();
        id_ = new_id;
        string_id_ = new_string_id;
        register_with_ancestors();
    }
    if (!closed)
        xml_text::check_close(token, "</item>", __FILE__, __LINE__);
    return well_formed && closed && !in.fail();
}

} // namespace vesk::vglui
