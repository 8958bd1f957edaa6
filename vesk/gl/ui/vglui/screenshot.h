#pragma once

// Screenshot file names: a container's label becomes a file name inside the screenshots folder. Path
// separators, control characters and anything that could lead out of the folder are replaced, so every
// screenshot lands in the folder whatever the label says.
//
// Threads: plain functions.

#include <string>

namespace vesk::vglui {

// The label reduced to letters, digits, '-', '_' and '.', other characters as '_', without leading dots;
// "container" when nothing is left; at most 128 characters.
std::string screenshot_file_name(const std::string& label);
// folder + "/" + the file name + ".png".
std::string screenshot_path(const std::string& folder, const std::string& label);

} // namespace vesk::vglui
