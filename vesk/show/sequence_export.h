#pragma once

// A single sequence or composition saved to a sequence file (".seq": exactly one <ssd> element as the show
// writes it, nothing before or after) and added to a show later. Import gives each file a new sequence with
// fresh sub-sequence, layer and clip ids, so a file can be imported into the show it came from any number of
// times. Problems are logged under "sequence_interface" and leave the show as it was; one unusable path never
// stops the paths after it.
//
// Threads: main thread only.

#include <string>
#include <vector>

namespace vesk::show {

class sequence;
class sequence_interface;

// Writes the sequence to path (".seq" appended when the path holds no ".seq"); nothing for a null sequence or
// a path under 3 characters.
void export_sequence(const sequence* source, const std::string& path);
// Imports each file in order into a new sequence, which becomes current; a path under 4 characters is skipped
// with a warning, a file that cannot be opened is reported, and a full show adds nothing.
void import_sequences(sequence_interface& show, const std::vector<std::string>& paths);

} // namespace vesk::show
