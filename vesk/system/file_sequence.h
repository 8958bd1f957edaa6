#pragma once

// Image sequences among files: recognising runs of numbered still images in a folder or in a list of
// paths, and naming them as one media item ("shot_" gives "shot.seq").
//
// Threads: any; nothing here keeps state.

#include "vesk/system/file_sequence_info.h"

#include <string>
#include <vector>

namespace vesk::system::file_sequence {

// The sequences of one folder (its files only); empty when the folder does not exist or holds none.
std::vector<sequence_info> find_sequences(const std::string& folder);

// The sequences among the paths, ordered by extension, base name (then folder) and start. Only image
// files (EXR, JPEG, PNG, TGA, TIFF) with a folder take part; a run needs two frames or more, all in
// one folder. Afterwards the list holds the paths that belong to no sequence, sorted, with "/"
// separators.
std::vector<sequence_info> group_sequences(std::vector<std::string>& paths);

// The prefix without one trailing '.', '-' or '_', followed by ".seq".
std::string make_sequence_name(const std::string& prefix);

} // namespace vesk::system::file_sequence
