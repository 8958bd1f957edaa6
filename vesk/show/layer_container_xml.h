#pragma once

// The text form of a clip (layer_container) inside a layer's clip list and the show's undo texts.
//
// Written as <lc_v4>:
//   "<lc_v4>\n<ti> " start " </ti> <du> " duration " </du> \n<cs>\n" state "\n</cs>\n\n<na>\n" name
//   "\n</na>\n\n<id>\n" id "\n</id>\n\n<se>\n" 0|1 "\n</se>\n<kl>\n" ("<dk>\n" default key "\n</dk>\n")*
//   ("<ki>\n" key "\n</ki>\n")* "<epn>\n" ("<pn> " id " </pn>\n")* "\n</epn>\n</kl>\n<co>\n" composer
//   "</co>\n" ("<adi>\n" id " " loop " " flag "\n</adi>\n")* "</lc_v4>\n"
// Start, duration and key times are whole frame counts at the global frame rate (time::total_frames), key
// times relative to the clip's start. The default keys go in ascending parameter id, the keys list by list in
// time order, the enabled ids in ascending order.
//
// Read: <lc_v4> and the older <lc_v3> (colour adjustments kept as parameter defaults move into the clip's
// colour correction), <lc2> (no <se>, <epn>, <adi>; effect parameter ids 20 to 119 move up by 500; a stored key
// enables its parameter and takes its default key's interpolation) and the oldest <layer_container> /
// <layer_keyframe> with long tag names. The reader peeks: any other next token leaves the stream where it was
// and the clip unchanged. Fields missing keep their values. The clip state is read before the keys and
// rebuilds the parameter set for the clip type, so keys land in it; a key whose parameter the clip lacks, or
// that falls inside the clip start's frame without being at its start, is dropped. Counts in the text are
// never trusted for allocation: the lists grow only by the entries the text holds.
//
// Threads: the main thread (the readers and writers of the show).

#include <iosfwd>

namespace vesk::show {

class layer_container;

std::istream& read_layer_container(std::istream& in, layer_container& clip);
std::ostream& write_layer_container(std::ostream& out, const layer_container& clip);

} // namespace vesk::show
