#pragma once

// The text form of a layer: its settings and its clips.
//
// Written:
//   "<layer>\n<name>\n" name "\n</name>\n<id>\n" id "\n</id>\n<lock>\n" 0|1 "\n</lock>\n<visible>\n" 0|1
//   "\n</visible>\n<or>\n" 0|1 "\n</or>\n<alpha>\n" alpha "\n</alpha>\n<containers_list_size> " n
//   " </containers_list_size>\n<containers_list>\n" ("<container_list_iter>\n" clip "\n</container_list_iter>\n")*
//   "</containers_list>\n</layer>\n"
// Read: the same, older files' <keyframe_list_size> / <keyframe_list> (clips in their older elements) and a
// layer-level <container_state> whose <layer_alpha> or <la> gives the layer's alpha. An empty name reads as
// "no name". The clips are sorted by start after reading; a list size that differs from the entries read is
// reported and the entries are kept (the size never allocates). The reader peeks: another next token leaves
// the stream where it was and the layer unchanged.
//
// Threads: the main thread.

#include <iosfwd>

namespace vesk::show {

class layer;

std::istream& read_layer(std::istream& in, layer& target);
std::ostream& write_layer(std::ostream& out, const layer& source);

} // namespace vesk::show
