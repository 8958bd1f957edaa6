#pragma once

// Token-level reading and writing shared by the parameter kinds (internal to exposed parameters).

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

namespace vesk::parameter_io {

// Texts are written with "&", "<" and ">" as entities so that a label such as "</s_value>" reads
// back as written; texts of older files hold no entities and read the same.
std::string escape(const std::string& text);
std::string unescape(const std::string& text);

// The shortest text that reads back to the same float.
std::string number(float value);

// Reads an optional block: when the next token is not "<name>" the stream goes back and false is
// returned. Otherwise each item tag is given to read_item until "</name>"; unknown tokens are skipped.
using item_reader = std::function<bool(const std::string& tag, std::istream& in)>;
std::istream& read_block(std::istream& in, const std::string& name, const item_reader& read_item);

// One formatted extraction then the close tag "</name>" (checked by an assertion).
bool read_item(std::istream& in, const char* name, int32_t& value);
bool read_item(std::istream& in, const char* name, float& value);
bool read_item(std::istream& in, const char* name, bool& value);
bool read_items(std::istream& in, const char* name, float* values, int count);
// The first non-empty line is the text (a lone close tag means empty), then the close tag.
bool read_line_item(std::istream& in, const char* name, std::string& text);
// A text that may span lines, up to a line holding only the close tag.
bool read_text_item(std::istream& in, const char* name, std::string& text);

} // namespace vesk::parameter_io
