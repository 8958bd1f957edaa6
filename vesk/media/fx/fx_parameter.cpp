#include "vesk/media/fx/fx_parameter.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"

#include <charconv>
#include <cstdlib>
#include <istream>
#include <iterator>
#include <ostream>
#include <string_view>
#include <utility>
#include <vector>

namespace vesk::media::fx {

fx_parameter::fx_parameter(std::string name_, int32_t id_, int32_t type_, double value_, double min_value_,
                           double max_value_, double default_value_, std::string tooltip_, int32_t precision_,
                           int32_t edit_precision_)
    : name(std::move(name_)), tooltip(std::move(tooltip_)), id(id_), type(type_), value(value_), min_value(min_value_),
      max_value(max_value_), default_value(default_value_), precision(precision_), edit_precision(edit_precision_)
{
    if (type == fx_parameter_text || type == fx_parameter_label)
        s_value = name;
}

fx_parameter::fx_parameter(fx_parameter&& other) noexcept
    : name(std::exchange(other.name, {})), tooltip(std::exchange(other.tooltip, {})), id(other.id), type(other.type),
      value(other.value), s_value(std::exchange(other.s_value, {})), min_value(other.min_value),
      max_value(other.max_value), default_value(other.default_value), precision(other.precision),
      edit_precision(other.edit_precision), combo_items(std::exchange(other.combo_items, {}))
{
}

fx_parameter& fx_parameter::operator=(fx_parameter&& other) noexcept
{
    if (this != &other) {
        name = std::exchange(other.name, {});
        tooltip = std::exchange(other.tooltip, {});
        id = other.id;
        type = other.type;
        value = other.value;
        s_value = std::exchange(other.s_value, {});
        min_value = other.min_value;
        max_value = other.max_value;
        default_value = other.default_value;
        precision = other.precision;
        edit_precision = other.edit_precision;
        combo_items = std::exchange(other.combo_items, {});
    }
    return *this;
}

void fx_parameter::add_item(fx_combo_item item)
{
    if (item.id < min_value)
        min_value = item.id;
    if (item.id > max_value)
        max_value = item.id;
    combo_items.push_back(std::move(item));
}

namespace {

// The shortest text that reads back to the same double.
std::string number_text(double value)
{
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ptr);
}

void write_text_tag(std::ostream& out, const char* tag, const std::string& text)
{
    out << "<" << tag << ">\n" << text << "\n</" << tag << ">\n";
}

// The text after an opening tag: one line end right after the tag is skipped, then lines up to the one that
// is the closing tag exactly, joined with "\n".
std::string read_text(std::istream& in, const std::string& close_tag)
{
    if (in.peek() == '\n')
        in.get();
    std::string text;
    std::string line;
    size_t lines = 0;
    std::istream::pos_type line_start = in.tellg();
    while (std::getline(in, line)) {
        if (line == close_tag)
            return text;
        if (line == "</fx_parameter>") {
            // The closing tag went missing: the record's own end stays for the record's reader.
            in.seekg(line_start);
            assert_check(false, ("token == ::std::string( \"" + close_tag + "\" )").c_str(), __FILE__, __LINE__,
                         nullptr);
            return text;
        }
        line_start = in.tellg();
        if (++lines > max_fx_parameter_text_lines) {
            VESK_LOG_ONCE(1, "fx",
                          "fx_parameter: a text longer than " + std::to_string(max_fx_parameter_text_lines) +
                              " lines was cut there; the rest up to " + close_tag + " is skipped.");
            continue;
        }
        if (lines > 1)
            text += '\n';
        text += line;
    }
    VESK_ASSERT(!in.fail(), "fx_parameter: a text ends before its closing tag");
    return text;
}

// One number token, then the closing tag. A token that is no number leaves out as it was.
template <class T>
void read_number(std::istream& in, const std::string& tag, T& out)
{
    std::string token;
    if (in >> token) {
        if constexpr (std::is_integral_v<T>) {
            T parsed{};
            const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), parsed);
            if (error == std::errc() && end == token.data() + token.size())
                out = parsed;
            else
                assert_check(false, "number", __FILE__, __LINE__,
                             ("fx_parameter: <" + tag + "> holds no number").c_str());
        } else {
            char* end = nullptr;
            const double parsed = std::strtod(token.c_str(), &end);
            if (end != token.c_str())
                out = parsed;
            else
                assert_check(false, "number", __FILE__, __LINE__,
                             ("fx_parameter: <" + tag + "> holds no number").c_str());
        }
    }
    std::string close;
    in >> close;
    const std::string expected = "</" + tag + ">";
    assert_check(close == expected, ("token == ::std::string( \"" + expected + "\" )").c_str(), __FILE__, __LINE__,
                 nullptr);
}

// A record that lost its closing tag must not swallow what follows it: the next record's opening tag, or a
// closing tag that is neither the record's own nor one of an unknown element opened inside the record
// (the enclosing effect's end tag, for instance), ends it.
class foreign_tags {
public:
    bool ends_record(const std::string& token)
    {
        static const char* const own[] = {"</name>",          "</tooltip>",    "</id>",          "</type>",
                                          "</value>",         "</s_value>",    "</min_value>",   "</max_value>",
                                          "</default_value>", "</combo_item>", "</fx_parameter>"};
        if (token == "<fx_parameter>")
            return true;
        static const char* const own_open[] = {"<name>",          "<tooltip>",   "<id>",        "<type>",
                                               "<value>",         "<s_value>",   "<min_value>", "<max_value>",
                                               "<default_value>", "<combo_item>"};
        for (const char* tag : own_open)
            if (token == tag)
                return false;
        if (token.size() > 2 && token[0] == '<' && token[1] != '/' && token.back() == '>') {
            if (opened_.size() < max_open)
                opened_.push_back(token.substr(1));
            return false;
        }
        if (token.rfind("</", 0) != 0)
            return false;
        for (const char* tag : own)
            if (token == tag)
                return false;
        for (auto it = opened_.rbegin(); it != opened_.rend(); ++it)
            if (*it == token.substr(2)) {
                opened_.erase(std::next(it).base());
                return false;
            }
        return true;
    }

private:
    static constexpr size_t max_open = 64;
    std::vector<std::string> opened_;
};

} // namespace

std::ostream& write_fx_parameter(const fx_parameter& parameter, std::ostream& out)
{
    out << "<fx_parameter>\n";
    write_text_tag(out, "name", parameter.name);
    write_text_tag(out, "tooltip", parameter.tooltip);
    write_text_tag(out, "id", std::to_string(parameter.id));
    write_text_tag(out, "type", std::to_string(parameter.type));
    write_text_tag(out, "value", number_text(parameter.value));
    write_text_tag(out, "s_value", parameter.s_value);
    write_text_tag(out, "min_value", number_text(parameter.min_value));
    write_text_tag(out, "max_value", number_text(parameter.max_value));
    write_text_tag(out, "default_value", number_text(parameter.default_value));
    for (const fx_combo_item& item : parameter.combo_items) {
        out << "<combo_item>\n";
        write_text_tag(out, "name", item.name);
        write_text_tag(out, "id", std::to_string(item.id));
        out << "\n</combo_item>\n";
    }
    out << "\n</fx_parameter>\n";
    return out;
}

std::istream& read_fx_parameter(fx_parameter& parameter, std::istream& in)
{
    const std::istream::pos_type start = in.tellg();
    std::string token;
    if (!(in >> token) || token != "<fx_parameter>") {
        in.clear();
        in.seekg(start);
        return in;
    }
    parameter.combo_items.clear();
    bool items_cut = false;
    foreign_tags foreign;
    while (in.good() && token != "</fx_parameter>") {
        const std::istream::pos_type before = in.tellg();
        if (!(in >> token))
            break;
        if (foreign.ends_record(token)) {
            in.seekg(before);
            break;
        }
        if (token == "<name>")
            parameter.name = read_text(in, "</name>");
        else if (token == "<tooltip>")
            parameter.tooltip = read_text(in, "</tooltip>");
        else if (token == "<s_value>")
            parameter.s_value = read_text(in, "</s_value>");
        else if (token == "<id>")
            read_number(in, "id", parameter.id);
        else if (token == "<type>")
            read_number(in, "type", parameter.type);
        else if (token == "<value>")
            read_number(in, "value", parameter.value);
        else if (token == "<min_value>")
            read_number(in, "min_value", parameter.min_value);
        else if (token == "<max_value>")
            read_number(in, "max_value", parameter.max_value);
        else if (token == "<default_value>")
            read_number(in, "default_value", parameter.default_value);
        else if (token == "<combo_item>") {
            fx_combo_item item;
            while (in.good() && token != "</combo_item>") {
                const std::istream::pos_type inner = in.tellg();
                if (!(in >> token))
                    break;
                if (foreign.ends_record(token)) {
                    in.seekg(inner);
                    break;
                }
                if (token == "<name>")
                    item.name = read_text(in, "</name>");
                else if (token == "<id>")
                    read_number(in, "id", item.id);
            }
            // clang-format off
            VESK_ASSERT(token == ::std::string( "</combo_item>" ));
            // clang-format on
            if (parameter.combo_items.size() < max_fx_combo_items)
                parameter.combo_items.push_back(std::move(item));
            else
                items_cut = true;
        }
    }
    // clang-format off
    VESK_ASSERT(token == ::std::string( "</fx_parameter>" ));
    // clang-format on
    if (items_cut)
        log_warning << log_module("fx") << "fx_parameter \"" << parameter.name << "\" lists more than "
                    << static_cast<unsigned long long>(max_fx_combo_items)
                    << " entries; the rest were skipped. Check the project file." << log_end();
    return in;
}

} // namespace vesk::media::fx
