#pragma once

// Typed XML values of the media records, on top of the engine's tagged text (vesk/core/xml_utils.h) and
// node trees (vesk/core/xml_stream.h).
//
// Index
//   tree values ........ get_value<T> (found: parsed or 0), value_as<T> (own value, 0 when empty)
//                        (the node builders for unsigned, double and 64-bit values are xml_stream::create)
//   element writers .... element, text_element, to_xml<E> (enumerations), to_xml (math::quad)
//   strict reading ..... read_token, probe_open_tag, read_number, read_flag, read_close_tag, read_value<E>,
//                        read_text_block, read_fields, read_scalar, refuse, excerpt, fail
//
// Reading convention of the media records (media, conversion parameters, preferences): each reader takes
// one element into a copy of the record and keeps it only when the whole element was sound.
//   - The next token is not the element's opening tag: the stream is put back, nothing is logged, the
//     record is unchanged and the reader answers false with the stream still good ("absent": optional
//     sections are probed this way).
//   - A damaged element (a closing tag that does not match, a value that does not convert, a count larger
//     than what follows, text that ends first): one ERROR entry names the element and what was wrong, the
//     record is unchanged, the stream is left failed and the reader answers false. A failed stream ends
//     every reader above it, so a damaged inner block refuses the whole outer record.
//   - Unknown tokens between known elements are skipped, so newer files read in older code.
//
// Threads: no shared state; a stream belongs to one thread during a read.

#include "vesk/core/xml_stream.h"
#include "vesk/math/quad.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <istream>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

namespace vesk::media::media_xml {

// --- Tree values --------------------------------------------------------------------------------------
// The first node (pre-order, the node itself included) tagged `tag`: true when there is one, and out is its
// value parsed as T, 0 when the value does not parse. False with out unchanged when no node has the tag.
// T: unsigned, uint64_t, or an enumeration (parsed as a signed integer).
template <class T>
bool get_value(const xml_stream& node, const std::string& tag, T& out);
// The node's own value parsed as T; 0 when the value is empty or does not parse (a non-finite double is 0).
// T: unsigned, double, int64_t.
template <class T>
T value_as(const xml_stream& node);

namespace media_xml_parse {
// Formatted extraction of the leading number of a value text; 0 when there is none.
template <class T>
T parse_or_zero(const std::string& text)
{
    std::istringstream in(text);
    T value{};
    if (!(in >> value))
        return T{};
    return value;
}
} // namespace media_xml_parse

template <class T>
bool get_value(const xml_stream& node, const std::string& tag, T& out)
{
    static_assert(std::is_same_v<T, unsigned> || std::is_same_v<T, uint64_t> || std::is_enum_v<T>);
    std::string text;
    if (!node.get_value(tag, text))
        return false;
    if constexpr (std::is_enum_v<T>) {
        const int64_t number = media_xml_parse::parse_or_zero<int64_t>(text);
        out = number < INT32_MIN || number > INT32_MAX ? T{} : static_cast<T>(number);
    } else {
        out = media_xml_parse::parse_or_zero<T>(text);
    }
    return true;
}

template <class T>
T value_as(const xml_stream& node)
{
    static_assert(std::is_same_v<T, unsigned> || std::is_same_v<T, double> || std::is_same_v<T, int64_t>);
    if (node.value().empty())
        return T{};
    const T value = media_xml_parse::parse_or_zero<T>(node.value());
    if constexpr (std::is_floating_point_v<T>)
        return std::isfinite(value) ? value : T{};
    return value;
}

// --- Element writers ------------------------------------------------------------------------------------
// "<tag>\n" + value + "\n</tag>\n", the value written as it stands.
std::string element(std::string_view tag, std::string_view value);
// The same with the text escaped ("&", "<", ">"), so user text reads back unchanged.
std::string text_element(std::string_view tag, std::string_view text);
// An enumeration as a signed decimal element.
template <class E>
std::string to_xml(std::string_view tag, E value) requires std::is_enum_v<E>
{
    return element(tag, std::to_string(static_cast<int64_t>(value)));
}
// "<tag>\n", the corner count and one blank, "x y " per corner, "\n\n</tag>\n"; coordinates as the shortest text that
// reads back exactly, a non-finite one as 0 (math::read_quad reads it back).
std::string to_xml(std::string_view tag, const math::quad& value);

// --- Strict reading ---------------------------------------------------------------------------------------
// Reads one whitespace-delimited token; false at the end of the text.
bool read_token(std::istream& in, std::string& token);
// Reads one token: true when it is one of the tags (the token is left in `token`); otherwise the stream
// is put back where it was and the answer is false (the stream fails only when it cannot be put back).
bool probe_open_tag(std::istream& in, std::initializer_list<std::string_view> tags, std::string& token);
// One formatted extraction; false when the text holds no such number (the stream is then failed).
template <class T>
bool read_number(std::istream& in, T& out)
{
    T value{};
    if (!(in >> value))
        return false;
    out = value;
    return true;
}
// A signed integer read into an int, true when it is greater than 0: how the preferences store booleans.
bool read_flag(std::istream& in, bool& out);
// Reads one token; true when it is "</tag>". The token read is left in `token` for the caller's report.
bool read_close_tag(std::istream& in, std::string_view tag, std::string& token);
// After the opening tag: a signed integer into the enumeration, then "</tag>". False when either fails.
template <class E>
bool read_value(std::istream& in, std::string_view tag, E& out) requires std::is_enum_v<E>
{
    int64_t number = 0;
    if (!read_number(in, number) || number < INT32_MIN || number > INT32_MAX)
        return false;
    std::string token;
    if (!read_close_tag(in, tag, token))
        return false;
    out = static_cast<E>(number);
    return true;
}
// Multi-line text after an opening tag, up to a line equal to close_tag, which is consumed: the engine's
// string_utils::read_text_block (the empty rest of the opening tag's line skipped, lines joined with "\n",
// carriage returns before a line break part of the line break, entities turned back). False, with out
// unchanged, when the text ends before the closing line.
bool read_text_block(std::istream& in, std::string_view close_tag, std::string& out);
// At most 60 bytes of a token read from outside text, for error messages.
std::string excerpt(std::string_view token);
// What a field handler of read_fields made of a token.
enum class field_result { unknown, read, damaged };
// Reads the fields of an element whose opening tag was just read: each token goes to the handler until one
// of the closing tags; tokens the handler does not know are skipped. False when the text ends first
// (problem says so) or when the handler answers damaged (it sets problem).
template <class Handler>
bool read_fields(std::istream& in, std::initializer_list<std::string_view> close_tags, Handler&& handler,
                 std::string& problem)
{
    std::string token;
    for (;;) {
        if (!read_token(in, token)) {
            if (problem.empty())
                problem = "the text ends before its closing tag";
            return false;
        }
        for (std::string_view close : close_tags)
            if (token == close)
                return true;
        if (handler(token) == field_result::damaged)
            return false;
    }
}
// After "<tag>": one value and "</tag>". Numbers by formatted extraction (int32_t, int64_t, uint32_t,
// uint64_t, double: a non-finite double is refused); bool as a signed integer, true when greater than 0.
// On failure problem names the tag and what was found.
template <class T>
field_result read_scalar(std::istream& in, std::string_view tag, T& out, std::string& problem)
{
    T value{};
    bool converted = false;
    if constexpr (std::is_same_v<T, bool>) {
        converted = read_flag(in, value);
    } else {
        converted = read_number(in, value);
        if constexpr (std::is_floating_point_v<T>)
            converted = converted && std::isfinite(value);
    }
    if (!converted) {
        problem = "<" + std::string(tag) + "> does not hold a valid value";
        return field_result::damaged;
    }
    std::string token;
    if (!read_close_tag(in, tag, token)) {
        problem = "Incorrect closing tag : " + excerpt(token) + " (expected </" + std::string(tag) + ">)";
        return field_result::damaged;
    }
    out = value;
    return field_result::read;
}
// Logs the refusal of a record read from outside text ("Cannot read <what>: <problem>. ...") and fails the
// stream; always answers false, for `return refuse(...)`.
bool refuse(std::istream& in, std::string_view what, std::string_view problem);
// Puts the stream into the failed state (a refused element ends every reader above it).
void fail(std::istream& in);

} // namespace vesk::media::media_xml
