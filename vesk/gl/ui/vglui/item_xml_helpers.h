#pragma once

// Small helpers of the toolkit's text readers and writers: closing-tag checks reported through the
// assertion handler ("token == ::std::string( "</tag>" )"), and multi-line texts written escaped between
// their tags so that write then read gives the text back unchanged.
//
// Threads: any (no state).

#include <iosfwd>
#include <string>

namespace vesk::vglui::xml_text {

// Reads one token and checks it; false (reported with the caller's file and line) when it differs.
bool expect_close(std::istream& in, const std::string& close, const char* file, int line);
bool check_close(const std::string& token, const std::string& close, const char* file, int line);
// "<tag>\n", the escaped text, "\n</tag>\n".
void write_text(std::ostream& out, const std::string& tag, const std::string& text);
// The text up to the line "</tag>", with the stream just after "<tag>"; false when the stream ended first.
bool read_text(std::istream& in, const std::string& tag, std::string& text);

} // namespace vesk::vglui::xml_text
