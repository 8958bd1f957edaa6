#pragma once

// The text forms of a sequence (<ssd>) and of a sub-sequence (<sequence>): the class names and the tag names
// cross over, as older files fixed them.
//
// Written:
//   <ssd>: "<ssd>\n<ssd_id> " id " </ssd_id>\n<current_screen_id> " id " </current_screen_id>\n" then, each
//   on three lines, <ssd_name>, <ssd_size> (sub-sequence count), <root_aspect_ratio_locked>; per sub-sequence
//   "<ssd_map_iter>\n" screen "\n" <sequence> "\n</ssd_map_iter>\n"; "<res>\n" w " " h "\n</res>\n" for the
//   master canvas; <is_compo>, <duration> (a time element), <auto_loop>; "</ssd>\n".
//   <sequence>: name, id, screen, visible, minimized, ppr, current layer, region counter (three lines each);
//   layer and region counts, link, ite, time-code input and DMX fixture (one line each); <region_list> and
//   <sequence_layer_list_v2> with one <layer> per <sequence_layer_list_iter>.
// Read: the same and the older layouts (<seq_width>/<seq_height> inside <ssd_map_iter>, <sequence_layer_list>
// whose entries fill the layers after the first). Objects present are reused by list position; surplus ones
// are deleted (never a sub-sequence's first layer), missing ones made. After reading, negative or duplicate
// layer, clip and region ids are given fresh ones from counters raised above every id seen. A wrong closing
// tag or count is reported through the assertion handler and reading goes on; a number that does not read
// leaves the stream failed (the caller decides whether to keep what was read: read_show_document does not).
//
// Threads: main thread.

#include <iosfwd>

namespace vesk::show {

class sequence;
class sub_sequence;

std::istream& read_sequence(std::istream& in, sequence& target);
std::ostream& write_sequence(std::ostream& out, const sequence& source);
std::istream& read_sub_sequence(std::istream& in, sub_sequence& target);
std::ostream& write_sub_sequence(std::ostream& out, const sub_sequence& source);

} // namespace vesk::show
