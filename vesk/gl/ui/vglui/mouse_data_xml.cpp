#include "vesk/gl/ui/vglui/mouse_data_xml.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/core/string_utils.h"

#include <istream>
#include <ostream>

namespace vesk::vglui {

namespace mouse_data_text {

class reader {
public:
    explicit reader(std::istream& in) : in_(in) {}

    bool read(mouse_data& record);

private:
    void fail(const std::string& what)
    {
        if (clean_)
            log_error << log_module("gl.ui.vglui") << "read_mouse_data : " << what
                      << " The recorded mouse input is refused." << log_end();
        clean_ = false;
        in_.setstate(std::ios::failbit);
    }
    void check_close(const std::string& close)
    {
        in_ >> token_;
        const std::string expression = "token == ::std::string( \"" + close + "\" )";
        if (!assert_check(token_ == close, expression.c_str(), __FILE__, __LINE__, nullptr))
            fail("the element closed by " + close + " is broken.");
    }
    void read_int(const std::string& close, int32_t& value)
    {
        if (!(in_ >> value)) {
            fail("the value before " + close + " is not an integer.");
            return;
        }
        check_close(close);
    }
    void read_flag(const std::string& close, bool& value)
    {
        int number = 0;
        if (!(in_ >> number) || (number != 0 && number != 1)) {
            fail("the flag before " + close + " is not 0 or 1.");
            return;
        }
        value = number == 1;
        check_close(close);
    }
    void read_string_id(std::string& value);

    std::istream& in_;
    std::string token_;
    bool clean_ = true;
};

void reader::read_string_id(std::string& value)
{
    static const std::string close = "</mouse_string_id>";
    std::string line;
    while (std::getline(in_, line) && line.empty()) {
    }
    if (!in_) {
        fail("the text ends before " + close + ".");
        return;
    }
    if (line == close) {
        value.clear();
        token_ = close;
        return;
    }
    value = string_utils::xml_unescape_line(line);
    check_close(close);
}

bool reader::read(mouse_data& record)
{
    const std::streampos start = in_.tellg();
    if (!(in_ >> token_) || token_ != "<mouse_data>") {
        in_.clear();
        in_.seekg(start);
        return false;
    }
    while (in_.good() && token_ != "</mouse_data>") {
        if (!(in_ >> token_))
            break;
        if (token_ == "<mouse_x>")
            read_int("</mouse_x>", record.mouse_x);
        else if (token_ == "<mouse_y>")
            read_int("</mouse_y>", record.mouse_y);
        else if (token_ == "<mouse_width>")
            read_int("</mouse_width>", record.mouse_width);
        else if (token_ == "<mouse_height>")
            read_int("</mouse_height>", record.mouse_height);
        else if (token_ == "<mouse_button>")
            read_int("</mouse_button>", record.mouse_button);
        else if (token_ == "<mouse_state>")
            read_int("</mouse_state>", record.mouse_state);
        else if (token_ == "<mouse_item_id>")
            read_int("</mouse_item_id>", record.mouse_item_id);
        else if (token_ == "<mouse_string_id>")
            read_string_id(record.mouse_string_id);
        else if (token_ == "<mouse_ctrl_down>")
            read_flag("</mouse_ctrl_down>", record.mouse_ctrl_down);
        else if (token_ == "<mouse_alt_down>")
            read_flag("</mouse_alt_down>", record.mouse_alt_down);
        else if (token_ == "<mouse_shift_down>")
            read_flag("</mouse_shift_down>", record.mouse_shift_down);
        else if (token_ == "<mouse_viewport>") {
            auto& viewport = record.mouse_viewport;
            if (!(in_ >> viewport[0] >> viewport[1] >> viewport[2] >> viewport[3]))
                fail("the viewport is not four integers.");
            else
                check_close("</mouse_viewport>");
        }
    }
    if (!assert_check(token_ == "</mouse_data>", "token == ::std::string( \"</mouse_data>\" )", __FILE__, __LINE__,
                      nullptr))
        fail("the text ends before </mouse_data>.");
    return clean_;
}

void write_number(std::ostream& out, const char* tag, int32_t value)
{
    out << '<' << tag << ">\n" << value << " </" << tag << ">\n";
}

} // namespace mouse_data_text

std::ostream& write_mouse_data(std::ostream& out, const mouse_data& record)
{
    using mouse_data_text::write_number;
    out << "<mouse_data>\n";
    write_number(out, "mouse_x", record.mouse_x);
    write_number(out, "mouse_y", record.mouse_y);
    write_number(out, "mouse_width", record.mouse_width);
    write_number(out, "mouse_height", record.mouse_height);
    write_number(out, "mouse_button", record.mouse_button);
    write_number(out, "mouse_state", record.mouse_state);
    write_number(out, "mouse_item_id", record.mouse_item_id);
    out << "<mouse_string_id>\n" << string_utils::xml_escape_line(record.mouse_string_id) << "\n</mouse_string_id>\n";
    write_number(out, "mouse_ctrl_down", record.mouse_ctrl_down ? 1 : 0);
    write_number(out, "mouse_alt_down", record.mouse_alt_down ? 1 : 0);
    write_number(out, "mouse_shift_down", record.mouse_shift_down ? 1 : 0);
    out << "<mouse_viewport>\n";
    for (int32_t value : record.mouse_viewport)
        out << value << ' ';
    return out << "\n</mouse_viewport>\n</mouse_data>\n";
}

bool read_mouse_data(std::istream& in, mouse_data& record)
{
    return mouse_data_text::reader(in).read(record);
}

std::ostream& write_tag(std::ostream& out, const std::string& name, int value)
{
    return out << '<' << name << ">\n" << value << "\n</" << name << ">\n";
}

std::ostream& write_tag(std::ostream& out, const std::string& name, bool value)
{
    return out << '<' << name << ">\n" << (value ? '1' : '0') << "\n</" << name << ">\n";
}

std::ostream& write_tag(std::ostream& out, const std::string& name, const math::vector<2, double>& value)
{
    return out << '<' << name << ">\n"
               << string_utils::format_double(value[0]) << ' ' << string_utils::format_double(value[1]) << "\n</"
               << name << ">\n";
}

std::ostream& write_tag(std::ostream& out, const std::string& name, const math::vector<3, double>& value)
{
    return out << '<' << name << ">\n"
               << string_utils::format_double(value[0]) << ' ' << string_utils::format_double(value[1]) << ' '
               << string_utils::format_double(value[2]) << "\n</" << name << ">\n";
}

} // namespace vesk::vglui
