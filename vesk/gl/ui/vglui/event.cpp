#include "vesk/gl/ui/vglui/event.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/core/string_utils.h"
#include "vesk/gl/ui/vglui/shortcut.h"

#include <charconv>
#include <istream>
#include <ostream>
#include <sstream>

namespace vesk::vglui {

namespace event_text {

const char* const log_module_name = "gl.ui.vglui";

std::unique_ptr<event> copy_of(const std::unique_ptr<event>& source)
{
    return source ? std::make_unique<event>(*source) : nullptr;
}

bool same_sub_event(const std::unique_ptr<event>& a, const std::unique_ptr<event>& b)
{
    if (!a || !b)
        return !a && !b;
    return *a == *b;
}

void mark_network(event& value)
{
    for (event* current = &value; current != nullptr;) {
        current->network_event = true;
        if (current->undo_event)
            mark_network(*current->undo_event);
        current = current->redo_event.get();
    }
}

void write_number(std::ostream& out, const char* tag, int32_t value)
{
    out << '<' << tag << ">\n" << value << " </" << tag << ">\n";
}

void write_flag(std::ostream& out, const char* tag, bool value)
{
    out << '<' << tag << ">\n" << (value ? '1' : '0') << " </" << tag << ">\n";
}

void write_real(std::ostream& out, const char* tag, double value)
{
    // The shortest text that reads back exactly, whatever notation the caller left on the stream; a
    // non-finite value (which no reader could take back) is written as 0.
    out << '<' << tag << ">\n" << string_utils::format_double(value) << " </" << tag << ">\n";
}

void write_text(std::ostream& out, const char* tag, const std::string& text)
{
    out << '<' << tag << ">\n" << string_utils::xml_escape(text) << "\n</" << tag << ">\n";
}

void write_list(std::ostream& out, const char* tag, const std::vector<int32_t>& values)
{
    out << '<' << tag << ">\n";
    for (int32_t value : values)
        out << value << ' ';
    out << " </" << tag << ">\n";
}

// The reading of one block: the stream, the last token, whether everything read cleanly, and the limits.
class reader {
public:
    reader(std::istream& in, event_source source) : in_(in), source_(source) {}

    // With the stream just before a possible "<vglui_event>": see read_event.
    bool read(event& value, int depth);
    bool clean() const { return clean_; }

private:
    void check_close(const std::string& close);
    void fail(const std::string& what);
    template <class T>
    void read_value(const std::string& close, T& value);
    void read_text(const std::string& close, std::string& text);
    void read_list(const std::string& close, std::vector<int32_t>& values);
    void read_sub_event(const std::string& close, std::unique_ptr<event>& target, int depth);

    std::istream& in_;
    event_source source_;
    std::string token_;
    bool clean_ = true;
};

void reader::fail(const std::string& what)
{
    if (clean_)
        log_error << log_module(log_module_name) << "read_event : " << what << log_end();
    clean_ = false;
}

void reader::check_close(const std::string& close)
{
    in_ >> token_;
    const std::string expression = "token == ::std::string( \"" + close + "\" )";
    if (!assert_check(token_ == close, expression.c_str(), __FILE__, __LINE__, nullptr))
        fail("the element closed by " + close + " is broken; the event text is refused.");
}

template <class T>
void reader::read_value(const std::string& close, T& value)
{
    if (!(in_ >> value)) {
        fail("the value before " + close + " cannot be read; the event text is refused.");
        return;
    }
    check_close(close);
}

template <>
void reader::read_value<bool>(const std::string& close, bool& value)
{
    int number = 0;
    if (!(in_ >> number) || (number != 0 && number != 1)) {
        in_.setstate(std::ios::failbit);
        fail("the flag before " + close + " is not 0 or 1; the event text is refused.");
        return;
    }
    value = number == 1;
    check_close(close);
}

// Whole lines up to a line that is exactly the closing tag; a carriage return before the line break of the
// closing line is tolerated, any other one belongs to the text.
void reader::read_text(const std::string& close, std::string& text)
{
    text.clear();
    if (in_.peek() == '\n')
        in_.get();
    std::string line;
    bool first = true;
    while (std::getline(in_, line)) {
        if (line == close ||
            (line.size() == close.size() + 1 && line.back() == '\r' && line.compare(0, close.size(), close) == 0)) {
            token_ = close;
            string_utils::xml_unescape_in_place(text);
            return;
        }
        if (!first)
            text += '\n';
        text += line;
        first = false;
    }
    string_utils::xml_unescape_in_place(text);
    fail("the text ends before " + close + "; the event text is refused.");
}

void reader::read_list(const std::string& close, std::vector<int32_t>& values)
{
    values.clear();
    while (in_ >> token_) {
        if (token_ == close)
            return;
        if (values.size() >= max_event_list_length) {
            fail("a list holds more than " + std::to_string(max_event_list_length) + " values before " + close +
                 "; the event text is refused.");
            in_.setstate(std::ios::failbit);
            return;
        }
        int32_t value = 0;
        const char* first = token_.data();
        const char* last = first + token_.size();
        if (first != last && *first == '+')
            ++first; // stream extraction accepts a plus sign; from_chars does not
        const auto [end, error] = std::from_chars(first, last, value);
        if (error != std::errc() || end != last) {
            fail("the list value \"" + token_.substr(0, 64) + "\" before " + close +
                 " is not a 32-bit integer; the event text is refused.");
            in_.setstate(std::ios::failbit);
            return;
        }
        values.push_back(value);
    }
    fail("the text ends before " + close + "; the event text is refused.");
}

void reader::read_sub_event(const std::string& close, std::unique_ptr<event>& target, int depth)
{
    if (depth + 1 > max_event_nesting) {
        fail("undo and redo events nest deeper than " + std::to_string(max_event_nesting) +
             "; the event text is refused.");
        in_.setstate(std::ios::failbit);
        return;
    }
    target = std::make_unique<event>();
    if (!read(*target, depth + 1))
        fail("the element closed by " + close + " holds no event; the event text is refused.");
    if (in_.good())
        check_close(close);
}

bool reader::read(event& value, int depth)
{
    const std::streampos start = in_.tellg();
    if (!(in_ >> token_) || token_ != "<vglui_event>") {
        in_.clear();
        in_.seekg(start);
        return false;
    }
    value = event();
    while (in_.good() && token_ != "</vglui_event>") {
        if (!(in_ >> token_))
            break;
        if (token_ == "<vglui_type>")
            read_value("</vglui_type>", value.type);
        else if (token_ == "<vglui_id>")
            read_value("</vglui_id>", value.id);
        else if (token_ == "<vglui_string_id>")
            read_text("</vglui_string_id>", value.string_id);
        else if (token_ == "<caller_id>")
            read_value("</caller_id>", value.caller_id);
        else if (token_ == "<caller_string_id>")
            read_text("</caller_string_id>", value.caller_string_id);
        else if (token_ == "<vglui_value_type>")
            read_value("</vglui_value_type>", value.value_type);
        else if (token_ == "<vglui_d_value>")
            read_value("</vglui_d_value>", value.d_value);
        else if (token_ == "<vglui_i_value>")
            read_value("</vglui_i_value>", value.i_value);
        else if (token_ == "<vglui_b_value>")
            read_value("</vglui_b_value>", value.b_value);
        else if (token_ == "<vglui_s_value>")
            read_text("</vglui_s_value>", value.s_value);
        else if (token_ == "<vglui_l_value>")
            read_list("</vglui_l_value>", value.l_value);
        else if (token_ == "<vglui_l_value_ids>")
            read_list("</vglui_l_value_ids>", value.l_value_ids);
        else if (token_ == "<vglui_external_trigger>")
            read_value("</vglui_external_trigger>", value.external_trigger);
        else if (token_ == "<vglui_cue_trigger>")
            read_value("</vglui_cue_trigger>", value.cue_trigger);
        else if (token_ == "<vglui_remote_event>")
            read_value("</vglui_remote_event>", value.remote_event);
        else if (token_ == "<vglui_need_remote_update>")
            read_value("</vglui_need_remote_update>", value.need_remote_update);
        else if (token_ == "<vglui_a_data>")
            read_value("</vglui_a_data>", value.a_data);
        else if (token_ == "<vglui_b_data>")
            read_value("</vglui_b_data>", value.b_data);
        else if (token_ == "<vglui_c_data>")
            read_value("</vglui_c_data>", value.c_data);
        else if (token_ == "<vglui_d_data>")
            read_value("</vglui_d_data>", value.d_data);
        else if (token_ == "<vglui_s_data>")
            read_text("</vglui_s_data>", value.s_data);
        else if (token_ == "<vglui_event_type>")
            read_value("</vglui_event_type>", value.event_type);
        else if (token_ == "<vglui_event_name>")
            read_text("</vglui_event_name>", value.event_name);
        else if (token_ == "<vglui_mouse_state>")
            read_value("</vglui_mouse_state>", value.mouse_state);
        else if (token_ == "<key_modifiers_state>") {
            if (!read_key_modifiers(in_, value.key_modifiers))
                fail("the modifier keys are broken; the event text is refused.");
            else
                check_close("</key_modifiers_state>");
        } else if (token_ == "<vglui_network_event>")
            read_value("</vglui_network_event>", value.network_event);
        else if (token_ == "<vglui_undo_event>")
            read_sub_event("</vglui_undo_event>", value.undo_event, depth);
        else if (token_ == "<vglui_redo_event>")
            read_sub_event("</vglui_redo_event>", value.redo_event, depth);
    }
    if (!assert_check(token_ == "</vglui_event>", "token == ::std::string( \"</vglui_event>\" )", __FILE__, __LINE__,
                      nullptr))
        fail("the text ends before </vglui_event>; the event text is refused.");
    if (source_ == event_source::network)
        value.network_event = true;
    return true;
}

} // namespace event_text

event::event() = default;

event::event(int32_t type_p, int32_t id_p) : type(type_p), id(id_p), value_type(value_real) {}

event::event(int32_t type_p, int32_t id_p, int value)
    : type(type_p), id(id_p), value_type(value_integer), d_value(static_cast<double>(value)), i_value(value)
{
}

event::event(int32_t type_p, int32_t id_p, double value)
    : type(type_p), id(id_p), value_type(value_real), d_value(value)
{
}

event::event(int32_t type_p, int32_t id_p, bool value)
    : type(type_p), id(id_p), value_type(value_boolean), d_value(value ? 1.0 : 0.0), i_value(value ? 1 : 0),
      b_value(value)
{
}

event::event(const event& other)
    : type(other.type), event_type(other.event_type), event_name(other.event_name), id(other.id),
      string_id(other.string_id), caller_id(other.caller_id), caller_string_id(other.caller_string_id),
      value_type(other.value_type), d_value(other.d_value), i_value(other.i_value), b_value(other.b_value),
      s_value(other.s_value), l_value(other.l_value), l_value_ids(other.l_value_ids),
      external_trigger(other.external_trigger), cue_trigger(other.cue_trigger), remote_event(other.remote_event),
      need_remote_update(other.need_remote_update), a_data(other.a_data), b_data(other.b_data), c_data(other.c_data),
      d_data(other.d_data), s_data(other.s_data), mouse_state(other.mouse_state), key_modifiers(other.key_modifiers),
      network_event(other.network_event), undo_event(event_text::copy_of(other.undo_event)),
      redo_event(event_text::copy_of(other.redo_event))
{
}

event& event::operator=(const event& other)
{
    if (this != &other) {
        event copy(other);
        *this = std::move(copy);
    }
    return *this;
}

event::~event()
{
    // The undo event goes first, then the redo event, as the record has always released them.
    undo_event.reset();
    redo_event.reset();
}

bool event::operator==(const event& other) const
{
    return type == other.type && event_type == other.event_type && event_name == other.event_name && id == other.id &&
           string_id == other.string_id && caller_id == other.caller_id && caller_string_id == other.caller_string_id &&
           value_type == other.value_type && d_value == other.d_value && i_value == other.i_value &&
           b_value == other.b_value && s_value == other.s_value && l_value == other.l_value &&
           l_value_ids == other.l_value_ids && external_trigger == other.external_trigger &&
           cue_trigger == other.cue_trigger && remote_event == other.remote_event &&
           need_remote_update == other.need_remote_update && a_data == other.a_data && b_data == other.b_data &&
           c_data == other.c_data && d_data == other.d_data && s_data == other.s_data &&
           mouse_state == other.mouse_state && key_modifiers.ctrl == other.key_modifiers.ctrl &&
           key_modifiers.alt == other.key_modifiers.alt && key_modifiers.shift == other.key_modifiers.shift &&
           network_event == other.network_event && event_text::same_sub_event(undo_event, other.undo_event) &&
           event_text::same_sub_event(redo_event, other.redo_event);
}

std::ostream& write_event(std::ostream& out, const event& value)
{
    using namespace event_text;
    out << "<vglui_event>\n";
    write_number(out, "vglui_type", value.type);
    write_number(out, "vglui_id", value.id);
    write_text(out, "vglui_string_id", value.string_id);
    write_number(out, "caller_id", value.caller_id);
    write_text(out, "caller_string_id", value.caller_string_id);
    write_number(out, "vglui_value_type", value.value_type);
    write_real(out, "vglui_d_value", value.d_value);
    write_number(out, "vglui_i_value", value.i_value);
    write_flag(out, "vglui_b_value", value.b_value);
    write_text(out, "vglui_s_value", value.s_value);
    write_list(out, "vglui_l_value", value.l_value);
    write_list(out, "vglui_l_value_ids", value.l_value_ids);
    write_flag(out, "vglui_external_trigger", value.external_trigger);
    write_flag(out, "vglui_cue_trigger", value.cue_trigger);
    write_flag(out, "vglui_remote_event", value.remote_event);
    write_flag(out, "vglui_need_remote_update", value.need_remote_update);
    write_real(out, "vglui_a_data", value.a_data);
    write_real(out, "vglui_b_data", value.b_data);
    write_real(out, "vglui_c_data", value.c_data);
    write_real(out, "vglui_d_data", value.d_data);
    write_text(out, "vglui_s_data", value.s_data);
    write_number(out, "vglui_event_type", value.event_type);
    write_text(out, "vglui_event_name", value.event_name);
    write_number(out, "vglui_mouse_state", value.mouse_state);
    out << "<key_modifiers_state>\n";
    write_key_modifiers(out, value.key_modifiers);
    out << " </key_modifiers_state>\n";
    write_flag(out, "vglui_network_event", value.network_event);
    // Undo data is only meaningful as a pair: one without the other is left out.
    if (value.undo_event && value.redo_event) {
        out << "<vglui_undo_event>\n";
        write_event(out, *value.undo_event);
        out << "\n</vglui_undo_event>\n<vglui_redo_event>\n";
        write_event(out, *value.redo_event);
        out << "\n</vglui_redo_event>\n";
    }
    return out << "</vglui_event>\n";
}

bool read_event(std::istream& in, event& value, event_source source)
{
    event_text::reader reader(in, source);
    if (!reader.read(value, 0))
        return false;
    if (source == event_source::network)
        event_text::mark_network(value);
    if (!reader.clean()) {
        in.setstate(std::ios::failbit);
        return false;
    }
    return true;
}

std::ostream& operator<<(std::ostream& out, const event& value)
{
    return write_event(out, value);
}

std::istream& operator>>(std::istream& in, event& value)
{
    read_event(in, value);
    return in;
}

std::string to_text(const event& value)
{
    std::ostringstream out;
    write_event(out, value);
    return out.str();
}

bool from_text(const std::string& text, event& value, event_source source)
{
    std::istringstream in(text);
    return read_event(in, value, source);
}

} // namespace vesk::vglui
