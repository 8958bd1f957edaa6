#pragma once

#include <cstddef>
#include <initializer_list>
#include <iosfwd>
#include <string>
#include <string_view>

// The text rules the project's records share: tags are whitespace-separated tokens, names are whole lines
// written as they are (no escaping), and what a damaged or hostile file can make a reader hold is bounded.
// Threads: none of this keeps state; a stream belongs to one thread during a read.
namespace sorvel::record_text {

// A name (server identifier, output name, preset name) is at most this many bytes of UTF-8.
inline constexpr size_t max_name_length = 255;
// A line longer than this is damage: the reader keeps its first max_line_length bytes and drops the rest.
inline constexpr size_t max_line_length = 4096;
// Same for a token (no tag or number of a record comes close).
inline constexpr size_t max_token_length = 4096;

// At most max_name_length bytes and no control character (below 0x20, or 0x7f): a name always fits one
// line of the saved form and one line of a peer's message.
bool is_valid_name(std::string_view name);
// The name as the writers put it: control characters become blanks and the text is cut to
// max_name_length bytes (never inside a UTF-8 sequence), so whatever is written reads back.
std::string writable_name(std::string_view name);

// The next whitespace-separated token, at most max_token_length bytes (the rest of a longer one is
// dropped). False, with an empty token and the stream failed, at the end of the stream.
bool read_token(std::istream& in, std::string& token);

// The rest of the current line without its line end (a "\r" before the "\n" of files written on Windows
// is dropped too), at most max_line_length bytes. False at the end of the stream with nothing read.
bool read_line(std::istream& in, std::string& line);
// Lines until one is not empty (the stream's end gives an empty line and false).
bool read_nonempty_line(std::istream& in, std::string& line);

// Reads a name value as whole lines: lines are skipped until one is not empty; when it is the closing
// tag, the name is left as it was and true is returned with token set to it. Otherwise that line is the
// value: a valid name is stored, an invalid one is refused (logged with what, and the field keeps its
// value); then one token is read into token. The caller checks token against the closing tag.
bool read_name_value(std::istream& in, const std::string& close_tag, const char* what, std::string& name,
                     std::string& token);

// The start of every block reader: remembers the position and reads one token; when it is open_tag the
// token is consumed and true returned, otherwise the stream goes back and nothing was read. The second
// form accepts any of the given opening tags and tells which one it found (its index).
bool begin_block(std::istream& in, const std::string& open_tag);
int begin_block(std::istream& in, std::initializer_list<const char*> open_tags);

// One assertion report, with the expression text `token == ::std::string( "</tag>" )`, when token is not
// close_tag; the result is whether it was. Reading goes on either way.
bool check_close(const std::string& token, const std::string& close_tag, const char* file, int line);
// Reads one token and checks it.
bool read_close(std::istream& in, const std::string& close_tag, const char* file, int line);

} // namespace sorvel::record_text

#define SORVEL_CHECK_CLOSE(token, close_tag) \
    ::sorvel::record_text::check_close((token), (close_tag), __FILE__, __LINE__)
#define SORVEL_READ_CLOSE(in, close_tag) ::sorvel::record_text::read_close((in), (close_tag), __FILE__, __LINE__)

namespace sorvel::record_text {

} // namespace sorvel::record_text
