#pragma once

// The tag convention of persistent text and the small functions it rests on.
//
// Most persistent classes write their fields straight onto a text stream as tagged values and read them
// back token by token:
//   line form:  "<name>\n" value "\n</name>\n"        blank form: "<name> " value " </name>" then blank or "\n"
// A list is one "<list_iter>" element per entry, sometimes preceded by a "<list_size>" count element.
// Reader convention: remember the position, read one token; when it is not the opening tag, seek back and
// leave the object as it was; otherwise read fields in any order (unknown tokens skipped), check each
// closing tag with VESK_ASSERT (built by xml_utils::get_close_tag), and the element's own closing tag last.
//
// Numbers: ints in decimal, bools as 1 or 0, doubles as the shortest text that reads back exactly (so no
// precision is lost on a save and reload), a non-finite vector or matrix component as 0. Texts are written
// with "&", "<", ">" escaped and read back unescaped.
//
// Index
//   tag makers ............ get_close_tag, get_close_tag_line, make_tag_int/double/string, to_xml<T>
//   value readers ......... read_value<T> (checks the closing tag)
//   vectors and matrices .. write_vector2d, operator<<(vector3), read_vector2i/2d/3, write/read_matrix4
//   xml_reader ............ walks child elements by tag and hands each to a registered handler
//
// Threads: none of this keeps shared state; a stream and its reader belong to one thread during a read.

#include "vesk/core/string_utils.h"
#include "vesk/math/vector/vector.h"

#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <type_traits>
#include <utility>

namespace vesk {

namespace xml_utils {

// --- Tag makers ----------------------------------------------------------------------------------------
std::string get_close_tag(const std::string& name);      // "</name>"
std::string get_close_tag_line(const std::string& name); // "</name>\n"
// "<name>\n" + value + "\n</name>\n"
std::string make_tag_int(const std::string& name, int value);
std::string make_tag_double(const std::string& name, double value);            // shortest exact text, non-finite as 0
std::string make_tag_string(const std::string& name, const std::string& text); // text escaped
// Same frame for the members bool (1 or 0), int, double and std::string.
template <class T>
std::string to_xml(const std::string& name, T value);
template <>
std::string to_xml<bool>(const std::string& name, bool value);
template <>
std::string to_xml<int>(const std::string& name, int value);
template <>
std::string to_xml<double>(const std::string& name, double value);
template <>
std::string to_xml<std::string>(const std::string& name, std::string value);

// --- Value readers -------------------------------------------------------------------------------------
// Called just after the opening tag token: one formatted extraction into out, then one token that must be
// get_close_tag(name) (else "get_close_tag( tag) == closing_tag" is reported). A value that does not convert
// (no number, a number out of range) is reported and leaves the stream failed, so callers stop reading.
// Members: int, unsigned, int64_t, uint64_t, float, double, bool (a number: 0 false, else true),
// std::string (one word, unescaped), std::pair<float, float> (two extractions).
template <class T>
std::istream& read_value(std::istream& in, const std::string& name, T& out);
template <>
std::istream& read_value<int>(std::istream& in, const std::string& name, int& out);
template <>
std::istream& read_value<unsigned>(std::istream& in, const std::string& name, unsigned& out);
template <>
std::istream& read_value<int64_t>(std::istream& in, const std::string& name, int64_t& out);
template <>
std::istream& read_value<uint64_t>(std::istream& in, const std::string& name, uint64_t& out);
template <>
std::istream& read_value<float>(std::istream& in, const std::string& name, float& out);
template <>
std::istream& read_value<double>(std::istream& in, const std::string& name, double& out);
template <>
std::istream& read_value<bool>(std::istream& in, const std::string& name, bool& out);
template <>
std::istream& read_value<std::string>(std::istream& in, const std::string& name, std::string& out);
template <>
std::istream& read_value<std::pair<float, float>>(std::istream& in, const std::string& name,
                                                  std::pair<float, float>& out);

// --- Matrices (4x4 doubles, row-major, as math::matrix<4,4,double> and plain arrays store them) ----------
// Four rows, values of a row separated by one blank, rows by "\n", nothing after the last value.
std::ostream& write_matrix4(std::ostream& out, const double* values16);
// Sixteen double extractions, row by row.
std::istream& read_matrix4(std::istream& in, double* values16);

} // namespace xml_utils

// --- Vectors -------------------------------------------------------------------------------------------
// Writers put the components separated by one blank (shortest exact text in general notation, the stream's
// formatting when the caller chose fixed or scientific), a non-finite component as 0.
std::ostream& write_vector2d(std::ostream& out, const math::vector<2, double>& value);
std::istream& read_vector2i(std::istream& in, math::vector<2, int>& value);
std::istream& read_vector2d(std::istream& in, math::vector<2, double>& value);
std::istream& read_vector3(std::istream& in, math::vector<3, double>& value);

namespace math {
// x, blank, y, blank, z (found by argument-dependent lookup wherever a vector is written).
std::ostream& operator<<(std::ostream& out, const vector<3, double>& value);
} // namespace math

// Reads tagged text by walking child elements and handing each to the handler registered for its tag.
//
//   xml_reader reader(in);
//   reader.handlers["speed"] = [&] { in >> speed; };
//   reader.handlers["point_iter"] = [&] { points.emplace_back(); reader.handlers["x"] = [&] { ... }; };
//   reader.dispatch_children(); // with the enclosing element's opening tag just consumed
//
// A handler registered while a handler runs serves the children of the child being read. Handlers still
// registered when the reader goes away run then. Bad text (a tag longer than max_tag_length, nesting deeper
// than max_depth, an empty-element tag "<x/>") is reported and leaves the stream failed, so every further
// read ends quietly. Threads: the thread that owns the stream.
class xml_reader {
public:
    static constexpr size_t max_tag_length = 4096;
    static constexpr int max_depth = 256;

    explicit xml_reader(std::istream& stream);
    ~xml_reader();
    xml_reader(const xml_reader&) = delete;
    xml_reader& operator=(const xml_reader&) = delete;

    // The text of the next tag ("name", or "/name" for a closing tag); empty when the stream ends first.
    std::string read_tag();
    void skip_tag();

    // Reads the children of the element whose opening tag was just consumed; leaves its closing tag unread.
    void dispatch_children();
    // dispatch_children when handlers are registered, then forgets them.
    void dispatch_pending();

    // Optional element: when the next tag is name, runs reader (with no argument or with this xml_reader),
    // dispatches what it registered, consumes the closing tag and returns true; otherwise the stream is put
    // back where it was and the result is false.
    template <class F>
    bool read_element(const std::string& name, F&& reader)
    {
        if (!begin_element(name))
            return false;
        if constexpr (std::is_invocable_v<F, xml_reader&>)
            reader(*this);
        else
            reader();
        dispatch_pending();
        skip_tag();
        return true;
    }

    std::istream& stream() { return stream_; }

    // Handlers for the child elements at the next level read; exact, case-sensitive tags.
    std::map<std::string, std::function<void()>> handlers;

private:
    bool begin_element(const std::string& name);
    void fail(const std::string& what);

    std::istream& stream_;
    int depth_ = 0;
};

} // namespace vesk
