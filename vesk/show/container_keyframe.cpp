#include "vesk/show/container_keyframe.h"

#include "vesk/show/keyframe_parameter_table.h"
#include "vesk/show/state_xml.h"

#include <cmath>
#include <istream>
#include <ostream>

namespace vesk::show {

namespace {

constexpr const char* keyframe_source = "vesk/show/keyframe";

bool keyframe_differs(double a, double b)
{
    return !(a == b); // a NaN always differs
}

bool keyframe_read_int64(std::istream& in, int64_t& value)
{
    int64_t read = 0;
    if (!(in >> read))
        return false;
    value = read;
    return true;
}

bool keyframe_read_handle(std::istream& in, key_handle& handle)
{
    double x = 0.0;
    double y = 0.0;
    if (!(in >> x >> y))
        return false;
    handle = {x, y};
    return true;
}

// Tokens up to close (or a failing stream), each followed by one blank.
std::string keyframe_read_tokens(std::istream& in, const std::string& close)
{
    std::string text;
    std::string token;
    while (in >> token) {
        if (token == close)
            break;
        text += token;
        text += ' ';
    }
    return text;
}

struct keyframe_tags {
    const char* close;
    const char* time;
    const char* value;
    const char* text;
    const char* id;
    const char* name; // whole-line parameter name; null in the current layout
    const char* ease_in;
    const char* ease_out;
    const char* interpolation;
    const char* discarded;
};

constexpr keyframe_tags keyframe_current{"</ck2>", "ti", "dv", "sv", "pn", nullptr, "ei", "eo", "it", "pv"};
constexpr keyframe_tags keyframe_oldest{"</container_keyframe>",
                                        "time",
                                        "d_value",
                                        "s_value",
                                        "parameter_name_i",
                                        "parameter_name",
                                        "ease_in",
                                        "ease_out",
                                        "interpolation_type",
                                        "parameter_visible"};

bool keyframe_is(const std::string& token, const char* tag)
{
    return tag != nullptr && token.size() == std::char_traits<char>::length(tag) + 2 && token.front() == '<' &&
           token.back() == '>' && token.compare(1, token.size() - 2, tag) == 0;
}

std::string keyframe_close(const char* tag)
{
    return std::string("</") + tag + ">";
}

void keyframe_read_body(std::istream& in, container_keyframe& key, const keyframe_tags& tags)
{
    state_xml::read_children(in, tags.close, keyframe_source, [&](std::string& token) {
        const std::string& t = token;
        if (keyframe_is(t, tags.time)) {
            int64_t frames = 0;
            if (keyframe_read_int64(in, frames)) {
                timing::time time;
                time.set_frames(frames);
                key.set_time(time);
            }
            state_xml::expect_close(in, token, keyframe_close(tags.time), keyframe_source);
        } else if (keyframe_is(t, tags.value)) {
            double value = 0.0;
            if (in >> value)
                key.set_value(value);
            state_xml::expect_close(in, token, keyframe_close(tags.value), keyframe_source);
        } else if (keyframe_is(t, tags.text)) {
            key.set_string_value(keyframe_read_tokens(in, keyframe_close(tags.text)));
            token.clear();
        } else if (keyframe_is(t, tags.id)) {
            int64_t id = 0;
            if (keyframe_read_int64(in, id))
                key.set_parameter_id(id);
            state_xml::expect_close(in, token, keyframe_close(tags.id), keyframe_source);
        } else if (keyframe_is(t, tags.name)) {
            const std::string close = keyframe_close(tags.name);
            std::string name;
            const bool closed = state_xml::read_line_text(in, close, name);
            const auto* entry = keyframe_parameter_table::instance().find(name);
            key.set_parameter_id(entry != nullptr ? entry->id : 19);
            if (!closed)
                state_xml::expect_close(in, token, close, keyframe_source);
            else
                token.clear();
        } else if (keyframe_is(t, tags.ease_in) || keyframe_is(t, tags.ease_out)) {
            const bool in_handle = keyframe_is(t, tags.ease_in);
            key_handle handle;
            if (keyframe_read_handle(in, handle)) {
                if (in_handle)
                    key.set_ease_in(handle);
                else
                    key.set_ease_out(handle);
            }
            state_xml::expect_close(in, token, keyframe_close(in_handle ? tags.ease_in : tags.ease_out),
                                    keyframe_source);
        } else if (keyframe_is(t, tags.interpolation)) {
            int32_t interpolation = 0;
            if (in >> interpolation)
                key.set_interpolation(interpolation);
            state_xml::expect_close(in, token, keyframe_close(tags.interpolation), keyframe_source);
        } else if (keyframe_is(t, tags.discarded)) {
            state_xml::read_bool(in, false);
            state_xml::expect_close(in, token, keyframe_close(tags.discarded), keyframe_source);
        }
    });
}

} // namespace

void container_keyframe::set_parameter_id(int64_t id)
{
    if (id != parameter_id_)
        changed = true;
    parameter_id_ = id;
}

void container_keyframe::set_time(const timing::time& time)
{
    if (time != time_)
        changed = true;
    time_ = time;
}

void container_keyframe::set_value(double value)
{
    if (keyframe_differs(value, value_))
        changed = true;
    value_ = value;
}

void container_keyframe::set_string_value(const std::string& value)
{
    if (value != string_value_)
        changed = true;
    string_value_ = value;
}

void container_keyframe::set_ease_in(const key_handle& handle)
{
    if (keyframe_differs(handle.first, ease_in_.first) || keyframe_differs(handle.second, ease_in_.second))
        changed = true;
    ease_in_ = handle;
}

void container_keyframe::set_ease_out(const key_handle& handle)
{
    if (keyframe_differs(handle.first, ease_out_.first) || keyframe_differs(handle.second, ease_out_.second))
        changed = true;
    ease_out_ = handle;
}

void container_keyframe::set_interpolation(int32_t interpolation)
{
    if (interpolation != interpolation_)
        changed = true;
    interpolation_ = interpolation;
}

void container_keyframe::clamp_handles()
{
    if (ease_in_.first > -1.0)
        ease_in_.first = -1.0;
    if (ease_out_.first < 1.0)
        ease_out_.first = 1.0;
}

bool same_key(const container_keyframe& a, const container_keyframe& b)
{
    return a.get_time() == b.get_time() && std::fabs(a.get_value() - b.get_value()) < 2.220446049250313e-16 &&
           a.get_string_value() == b.get_string_value() && a.get_parameter_id() == b.get_parameter_id();
}

container_keyframe absolute_handles(const container_keyframe& key)
{
    container_keyframe copy = key;
    const double frame = static_cast<double>(key.get_time().total_frames());
    copy.set_ease_in({frame + key.get_ease_in().first, key.get_value() + key.get_ease_in().second});
    copy.set_ease_out({frame + key.get_ease_out().first, key.get_value() + key.get_ease_out().second});
    return copy;
}

std::istream& read_container_keyframe(std::istream& in, container_keyframe& key)
{
    if (state_xml::peek_open(in, "<ck2>"))
        keyframe_read_body(in, key, keyframe_current);
    else if (state_xml::peek_open(in, "<container_keyframe>"))
        keyframe_read_body(in, key, keyframe_oldest);
    return in;
}

std::ostream& write_container_keyframe(std::ostream& out, const container_keyframe& key)
{
    out << "<ck2>\n";
    out << "<ti> " << key.get_time().total_frames() << " </ti> ";
    out.precision(12);
    out << "<dv> ";
    state_xml::write_double(out, key.get_value());
    out << " </dv> ";
    out << "\n<sv>\n" << key.get_string_value() << "\n</sv>";
    out << "\n<pn>\n" << key.get_parameter_id() << "\n</pn>\n";
    const auto handle = [&](const char* tag, const key_handle& h) {
        out << "\n<" << tag << ">\n";
        state_xml::write_double(out, h.first);
        out << ' ';
        state_xml::write_double(out, h.second);
        out << "\n</" << tag << ">\n";
    };
    handle("ei", key.get_ease_in());
    handle("eo", key.get_ease_out());
    out << "\n<it>\n" << key.get_interpolation() << "\n</it>\n";
    out << "</ck2>\n";
    return out;
}

} // namespace vesk::show
