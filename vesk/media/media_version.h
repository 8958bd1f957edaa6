#pragma once

// Version names of converted clips. With media versioning on, clip_v3.vci and clip_v4.vci are two versions
// of one media, "clip"; the media library (media_library.h) decides which one is in use.
//
// The version marker is the last "_v" of a text; earlier ones are never looked at. Everything here is
// byte-wise and takes the text as given (no case folding): callers lower-case first where they key by name.
//
// Threads: pure functions.

#include <string>

namespace vesk::media {

// The number after the marker: -1 without a marker or when the character after it is not a decimal digit;
// 0 when the marker ends the text ("clip_v"); otherwise the run of digits after it (too large a run reads
// as -1: no real version has ten digits).
int get_version_number(const std::string& name);

// The text before the marker when the marker is followed by a digit or ends the text (this drops the
// extension too: "clip_v12.vci" gives "clip"); otherwise the text unchanged ("clip_vx.vci").
std::string strip_version_suffix(const std::string& name);

// The same text with the digits after the marker replaced by the number ("clip_v3.vci", 999 →
// "clip_v999.vci"); a marker ending the text gets the number appended; unchanged when the text has no
// marker followed by a digit or by the end.
std::string replace_version_number(const std::string& name, int number);

} // namespace vesk::media
