#pragma once

// The reading steps every primitive element shares (internal to the scene component).
//
// Values are read with one formatted extraction after the opening tag. A value that does not read (damaged
// text) is reported once per element with the tag it belongs to; the stream is cleared and the tokens up to the
// tag's closing tag are skipped, so the rest of the element still reads. Closing tags are checked with the
// engine assertion, whose report names the expected tag and the reader's own file and line.

#include "vesk/core/assert.h"
#include "vesk/sg/primitive_data.h"

#include <functional>
#include <istream>
#include <string>

namespace vesk::sg::xml_support {

// Remembers the position and reads one token. When it is not `tag` (or `alternative`, when given) the stream
// goes back and the result is empty; otherwise the token read.
std::string open_element(std::istream& in, const char* tag, const char* alternative = nullptr);

// Reads the next token and asserts that it is `close` ("token == ::std::string( "</x>" )").
bool expect_close(std::istream& in, const std::string& close, const char* file, int line);
// Asserts an already read token.
bool check_close(const std::string& token, const std::string& close, const char* file, int line);

// Reads tokens until the stream fails or a token equals `close` (or `alternative`), handing each other token to
// `handle`; a token the handler does not take (false) is skipped. The last token read is returned.
std::string read_children(std::istream& in, const std::string& close,
                          const std::function<bool(const std::string&)>& handle,
                          const std::string& alternative = std::string());

// After a failed extraction for the element `tag`: logs, clears the stream and skips to its closing tag.
void recover_value(std::istream& in, const std::string& tag);

template <class T>
void read_value(std::istream& in, const std::string& tag, T& value, const char* file, int line)
{
    T read{};
    if (in >> read) {
        value = read;
        expect_close(in, "</" + tag.substr(1), file, line);
    } else {
        recover_value(in, tag);
    }
}
void read_vector(std::istream& in, const std::string& tag, vector3& value, const char* file, int line);
void read_vector(std::istream& in, const std::string& tag, vector2& value, const char* file, int line);
void read_matrix(std::istream& in, const std::string& tag, matrix3x4& value, const char* file, int line);
void read_text(std::istream& in, const std::string& tag, std::string& value, const char* file, int line);

// Line-form writers: "<tag>\n" value "\n</tag>\n".
void write_line(std::ostream& out, const char* tag, double value);
void write_line(std::ostream& out, const char* tag, int32_t value);
void write_line(std::ostream& out, const char* tag, uint32_t value);
void write_line(std::ostream& out, const char* tag, bool value);
void write_line(std::ostream& out, const char* tag, const vector2& value);
void write_line(std::ostream& out, const char* tag, const vector3& value);
void write_line(std::ostream& out, const char* tag, const matrix3x4& value);
void write_text(std::ostream& out, const char* tag, const std::string& value);
// Blank form: "<tag> " value " </tag>\n".
void write_blank(std::ostream& out, const char* tag, double value);
void write_blank(std::ostream& out, const char* tag, int32_t value);

} // namespace vesk::sg::xml_support

#define SG_EXPECT_CLOSE(in, close) ::vesk::sg::xml_support::expect_close((in), (close), __FILE__, __LINE__)
#define SG_CHECK_CLOSE(token, close) ::vesk::sg::xml_support::check_close((token), (close), __FILE__, __LINE__)
#define SG_READ_VALUE(in, tag, value) ::vesk::sg::xml_support::read_value((in), (tag), (value), __FILE__, __LINE__)
#define SG_READ_VECTOR(in, tag, value) ::vesk::sg::xml_support::read_vector((in), (tag), (value), __FILE__, __LINE__)
#define SG_READ_MATRIX(in, tag, value) ::vesk::sg::xml_support::read_matrix((in), (tag), (value), __FILE__, __LINE__)
#define SG_READ_TEXT(in, tag, value) ::vesk::sg::xml_support::read_text((in), (tag), (value), __FILE__, __LINE__)
