#pragma once

#include "vesk/sg/primitive_xml_support.h"

#include <ostream>
#include <string>

// Token helpers shared by the readers of the view control, the fixture preset and the display primitives.
// Internal to vesk_sg; not listed in sg.h.
namespace vesk::sg::view_xml {

// The next whitespace-separated token; false when the stream has none (the stream is then failed).
bool next_token(std::istream& in, std::string& token);

// Reads one token; true when it is `open`. Otherwise the stream goes back where it was (its state cleared)
// and the result is false.
bool open_element(std::istream& in, const std::string& open);

// Reads one token and reports, when it is not `close`, the failed check "token == ::std::string( "close" )"
// with the caller's file and line (check_close: for a token the caller already holds). The primitives' own.
using xml_support::check_close;
using xml_support::expect_close;

// The name rule of the tagged forms, after the "<name>" token: lines are read (starting with the rest of the
// tag's own line) until one is not empty. That line being "</name>" gives "no name" and counts as the
// closing tag; otherwise the line (blanks included, entities turned back) is the name and the next token
// must be "</name>".
std::string read_name(std::istream& in, const char* file, int line);

// The line form "<name>\n" value "\n</name>\n"; doubles as their shortest exact text, non-finite as 0.
void write_line_double(std::ostream& out, const char* name, double value);
template <class T>
void write_line_value(std::ostream& out, const char* name, T value)
{
    out << '<' << name << ">\n" << value << "\n</" << name << ">\n";
}

} // namespace vesk::sg::view_xml
