#pragma once

// The show document: one <show_interface> element inside the project file (and in a remote show message),
// holding the show-wide settings, the controller modules' sections and <sequence_interface> with the id
// counters and the sequences.
//
// Written (in order): "<show_interface>\n", <framerate> and the three network-sync tolerances of the show clock,
// the modules' sections (show_interface::write_module_sections), "<show_sequence_interface>\n"
// <sequence_interface> "</show_sequence_interface>\n", the panel sizes, <default_clips_color> (22 x r g b),
// the four show times, the switches and sync tolerances, "</show_interface>\n".
// <sequence_interface>: the counters, <cft>, <cfe>, "<ssd_list>\n" one <ssd> per "<ssd_list_iter>",
// "</ssd_list>\n", the lone "</new_id_generation_v2>\n" that marks the current id scheme, "</sequence_interface>\n".
//
// Reading is all or nothing. A damaged document (a number that does not read, the text ending before
// "</show_interface>") would otherwise leave half a show behind, with sequences and sub-sequences that were
// not reached deleted; so the text is first read into a scratch show, and only when that reading arrives at
// the closing tag is it read into the real show. Otherwise the failure is logged and the show is left as it
// was. Wrong closing tags inside are reported through the assertion handler and do not refuse the document.
// Id counters are held to 0..INT_MAX: a counter outside (from a damaged or hand-edited file) is refused and
// every sub-sequence, layer and clip id renumbered from fresh counters, as for the older id scheme.
//
// Older layouts read: <canvas> for <show_pwm>, <sequence_list> (one screen per sequence), <ssd_map_iter> with
// <seq_width>/<seq_height>, <sequence_layer_list>, a <sequence_interface> without </new_id_generation_v2>.
//
// Threads: main thread.

#include <iosfwd>

namespace vesk::show {

class show_interface;
class sequence_interface;

// Writes the whole show as one <show_interface> element.
std::ostream& write_show_interface(std::ostream& out, show_interface& show);
// Reads one <show_interface> element into the show, all or nothing (above). False, with the show unchanged,
// when the next token is not "<show_interface>" (the stream is put back) or when the document is damaged (the
// stream is left failed at the start of the element).
bool read_show_interface(std::istream& in, show_interface& show);

// <sequence_interface> alone (no all-or-nothing guard: read_show_interface provides it).
std::ostream& write_sequence_interface(std::ostream& out, const sequence_interface& sequences);
std::istream& read_sequence_interface(std::istream& in, sequence_interface& sequences);

// Gives every sub-sequence, layer and clip of the show fresh ids from counters restarted at 1 (current and
// linked ids follow), and the sequence counter a value above every sequence id.
void renumber_show_ids(sequence_interface& sequences);

} // namespace vesk::show
