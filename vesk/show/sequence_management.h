#pragma once

// Id repair of the show tree, beside the sequence list's own add, duplicate and make-current
// (sequence_interface.h):
// - update_id_generators: after a show is read with its counters, the counters are lifted above every id in use
//   so that no new id collides with a read one;
// - renumber_ids: a show written before the current id scheme (or with counters that cannot be trusted) gets
//   new ids for everything, counted from 0 in list order, with clip layer references repaired as far as the
//   layers met so far;
// - renew_ids: an imported sequence gets new sub-sequence, layer and clip ids, and every layer reference of
//   its clips and every sub-sequence link inside it follows.
//
// Threads: main thread only (the id counters are plain integers).

#include <cstdint>
#include <functional>

namespace vesk::show {

class sequence;
class sequence_interface;

// Stopping a sequence that stops being current (its layers stop playing, its composition instances are
// released) belongs to the layer playback above the show tree, which installs it; until then a sequence that is
// left simply stays as it is.
using sequence_stopper = std::function<void(sequence& left)>;
// Installs the playback's stop (empty: none); main thread, before the first sequence change.
void set_sequence_stopper(sequence_stopper stopper);
// Runs the installed stop on the sequence; nothing without one.
void stop_sequence(sequence& left);

// Sets the sequence counter and the three process-wide counters (show_ids.h) one above the highest id in use;
// with no sequence each ends at 1.
void update_id_generators(sequence_interface& list);
// New ids for every sequence, sub-sequence, layer and clip, all counters restarted at 0; the current sequence
// keeps being current. Clip references to layers numbered earlier in the walk are re-pointed (FX Stack and
// Proxy sources, composer sources, the alpha-transfer source layer); links between sub-sequences are not.
void renumber_ids(sequence_interface& list);
// New ids for one sequence's sub-sequences, layers and clips (sequence and region ids stay); links between
// its sub-sequences and every layer reference of its clips are re-pointed where they point inside it.
void renew_ids(sequence& target);

} // namespace vesk::show
