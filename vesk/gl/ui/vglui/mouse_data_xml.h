#pragma once

// Text form "<mouse_data>" of a vglui::mouse_data, as input sessions and recorded input clips keep it, and
// the single-value tag writers that other writers of the engine use.
//
//   <mouse_data>
//   <mouse_x>\n x </mouse_x>\n ... <mouse_item_id>\n id </mouse_item_id>\n      (decimal integers)
//   <mouse_string_id>\n string id \n</mouse_string_id>\n                        (one line)
//   <mouse_ctrl_down>\n 0|1 </mouse_ctrl_down>\n ... <mouse_shift_down>          (flags)
//   <mouse_viewport>\n v0 v1 v2 v3 \n</mouse_viewport>\n
//   </mouse_data>
//
// The string id is written escaped ("&", "<", ">", and line breaks as "&#10;" / "&#13;"), so every string
// id, even one holding a closing tag or a line break, reads back unchanged on its one line.
//
// Threads: no shared state; any thread.

#include "vesk/gl/ui/vglui/mouse_data.h"
#include "vesk/math/vector/vector.h"

#include <iosfwd>
#include <string>

namespace vesk::vglui {

std::ostream& write_mouse_data(std::ostream& out, const mouse_data& record);

// When the next token is not "<mouse_data>" the stream is put back, nothing is read and the result is
// false (nothing logged: callers probe with it). Otherwise the elements are read in any order, unknown
// tokens skipped, fields whose elements are absent left as they were. A wrong closing tag, a value that
// does not read (a flag other than 0 or 1) or a block that ends early is logged as an error and gives
// false, the stream failed and the fields read so far kept.
bool read_mouse_data(std::istream& in, mouse_data& record);

// "<name>\n" value "\n</name>\n". Pairs and triples: the numbers separated by one blank, each the shortest
// text that reads back exactly, a non-finite one written as 0.
std::ostream& write_tag(std::ostream& out, const std::string& name, int value);
std::ostream& write_tag(std::ostream& out, const std::string& name, bool value);
std::ostream& write_tag(std::ostream& out, const std::string& name, const math::vector<2, double>& value);
std::ostream& write_tag(std::ostream& out, const std::string& name, const math::vector<3, double>& value);
// A text would silently convert to bool.
std::ostream& write_tag(std::ostream& out, const std::string& name, const char* value) = delete;

} // namespace vesk::vglui
