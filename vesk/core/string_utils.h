#pragma once

// Free functions on byte strings used all over the program: splitting, number conversions, lower-casing,
// a 32-bit hash, word search for filter boxes, numbering of names, path assembly and dissection, the XML
// text escapes, and an MD5 digest in hexadecimal text.
//
// Strings are byte strings with no encoding of their own. Paths accept both separators ('/' and '\\').
// Nothing here keeps state, takes a lock or logs, except read_text_until_tag (it reads outside text and
// reports through VESK_ASSERT). Threads: any.

#include "vesk/math/vector/vector.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

namespace string_utils {

// --- Splitting and words -------------------------------------------------------------------------------
// Parts of the text between separators; empty parts are never returned. With keep_separator each separator
// stays at the end of the part it closes (so a lone separator becomes a part of its own).
std::vector<std::string> split(const std::string& text, char separator, bool keep_separator = false);
std::vector<std::string> split_by_char(const std::string& text, char separator, bool keep_separator = false);
// True when every blank-separated word of the query occurs in the text, without regard to case
// (A to Z only). An empty or all-blank query matches every text.
bool contains_all_words(const std::string& text, const std::string& query);
// Copy with A to Z lowered; every other byte kept.
std::string to_lower(const std::string& text);
// 32-bit hash of the bytes (each taken as signed); 0 for the empty string. "abc" gives 0xED131F5B.
uint32_t hash(const std::string& text);

// --- Conversions ---------------------------------------------------------------------------------------
// The int at the start of the text (leading white space skipped); 0 when none or when it does not fit.
int to_int(const std::string& text);
// The double at the start of the text; 0 when none.
double from_string(const std::string& text);
// Decimal text.
std::string to_string(uint32_t value);
// Members: unsigned short (decimal), float (6 significant digits, general notation), bool (1 or 0).
template <class T>
std::string to_string(T value);
template <>
std::string to_string<unsigned short>(unsigned short value);
template <>
std::string to_string<float>(float value);
template <>
std::string to_string<bool>(bool value);

// The shortest text that reads back (by stream extraction or strtod) to exactly the same double: 0.3 stays
// "0.3", one third gives "0.3333333333333333", one million "1e+06". A non-finite value is written as 0, so
// the text always reads back.
std::string format_double(double value);
void append_double(std::string& out, double value);
// Writes a double the way persistent text wants it: when the stream uses general notation (its default) the
// shortest exact text of format_double; when the caller chose fixed or scientific, the stream's own
// formatting. A non-finite value is written as 0.
void write_double(std::ostream& out, double value);

// --- XML text escapes ----------------------------------------------------------------------------------
// "&" "<" ">" become "&amp;" "&lt;" "&gt;". Used on every text value written in tagged text, so user text
// holding "<" or a tag-like line reads back unchanged.
std::string xml_escape(std::string_view text);
void append_xml_escaped(std::string& out, std::string_view text);
// Turns "&amp;" "&lt;" "&gt;" back into their characters in one pass; everything else (other '&' included)
// stays as it is, so older text written without entities reads the same.
std::string xml_unescape(std::string_view text);
// In place; does nothing when the text holds no '&'.
void xml_unescape_in_place(std::string& text);
// The same on size bytes at data; the text's new size.
size_t xml_unescape_in_place(char* data, size_t size);
// The same for a text written on one line of its own: line breaks also travel, as "&#10;" and "&#13;". The
// reader turns the five back in one pass; other '&' stay as they are.
std::string xml_escape_line(std::string_view text);
std::string xml_unescape_line(std::string_view text);
// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view text);

// --- Names ---------------------------------------------------------------------------------------------
// "Cube" -> "Cube 1", "Cube 1" -> "Cube 2", "Cube 9" -> "Cube 10", "Cube1" -> "Cube1 1" (delimiter blank).
// A trailing number too large for an int restarts as a new suffix ("x 99999999999" -> "x 99999999999 1").
std::string increment_trailing_number(const std::string& name, char delimiter = ' ');

// --- Tagged text ---------------------------------------------------------------------------------------
// "<" + name + ">".
std::string make_open_tag(const std::string& name);
// Line ends: "\n", and every carriage return right before it (or right before the end of the text) belongs
// to the line end. So files written on Windows (CR LF) read like ours, no line read ends with a carriage
// return, and a text value read writes back as lines that read back the same. (A carriage return at the end
// of a line of a value set in memory cannot be stored: it is lost on the next read.)
//
// One line up to the next "\n" (consumed), without the line end; false when nothing is left to read.
bool read_text_line(std::istream& in, std::string& line);
// The text without the blanks, tabs and line ends at either end.
std::string trim(std::string_view text);
// The next line that is not empty once trimmed, trimmed; "" when the stream ends first.
std::string read_non_empty_line(std::istream& in);
// Multi-line text with the stream just after the opening tag, up to a line that equals close_tag exactly
// (consumed): the rest of the opening tag's line is skipped when it is empty (else it is the first line),
// the lines before the closing line are joined with "\n" (no line break at either end) and entities written
// by the escaping writers are turned back into text. False when the stream ends first; text then holds what
// was read.
bool read_text_block(std::istream& in, std::string_view close_tag, std::string& text);
// read_text_block that reports "token == close_tag" when the stream ends first and returns what was read.
std::string read_text_until_tag(std::istream& in, const std::string& close_tag);

} // namespace string_utils

// Components separated by one blank, a non-finite component written as 0, each the shortest exact text.
std::string to_string(const math::vector<3, double>& value);

// The first of base, "base (2)", "base (3)", ... for which is_taken answers false.
std::string make_unique_name(const std::string& base, const std::function<bool(const std::string&)>& is_taken);

// --- Paths (text only; never touches the file system) -------------------------------------------------
// Directory without trailing separators, one backslash, name and extension; name and extension alone when
// the directory is empty.
std::string make_path(const std::string& directory, const std::string& name, const std::string& extension = "");
// Text before the last separator; the whole path when it holds none.
std::string get_parent_path(const std::string& path);
// The directory part of a path (see the tests for the exact cases); false when there is none.
bool get_directory(const std::string& path, std::string& directory);
// Text after the last separator; without keep_extension the path is first cut at its last '.'.
std::string extract_file_name(const std::string& path, bool keep_extension);
// From the last '.' to the end, dot included; empty when there is no '.'.
std::string get_extension(const std::string& path);

// Keys of an int-keyed table in ascending order.
template <class T>
std::vector<int> get_map_keys(const std::map<int, T>& table)
{
    std::vector<int> keys;
    keys.reserve(table.size());
    for (const auto& entry : table)
        keys.push_back(entry.first);
    return keys;
}

// --- MD5 (RFC 1321) -------------------------------------------------------------------------------------
// One digest computation; initialise with md5_init, use once.
struct md5_context {
    uint32_t count_low = 0;  // 29 bits of the byte count
    uint32_t count_high = 0; // the rest of it
    uint32_t a = 0, b = 0, c = 0, d = 0;
    unsigned char buffer[64] = {};
};

void md5_init(md5_context& context);
// Runs whole 64-byte blocks through the compression function; returns the position after the last one.
const unsigned char* md5_body(md5_context& context, const unsigned char* data, size_t size);
// MD5 of the text's bytes as 32 lowercase hexadecimal digits.
std::string md5_hex(md5_context& context, const std::string& text);

} // namespace vesk
