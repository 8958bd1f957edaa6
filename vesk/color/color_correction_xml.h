#pragma once

// The text form <ccd> of a colour-correction record: each field on lines of its own ("\n<field>\n" value
// "\n</field>"), id first, the curves in <curve> as a <ccc> element, ending "\n</ccd>".
//
// Threads: the caller owns the record and the stream during a call.

#include "vesk/color/color_correction_data.h"

#include <iosfwd>

namespace vesk::color {

// Peek-reads one <ccd> element into the record: when the next token is not "<ccd>" the stream is put back
// and the record is unchanged. Fields whose tag is absent keep their values, except the id, which becomes
// -1 when the element holds none. Leaves the stream after "</ccd>".
std::istream& read_color_correction_data(std::istream& in, color_correction_data& data);
// "<ccd>\n" ... "\n</ccd>" (no line break after the closing tag).
std::ostream& write_color_correction_data(std::ostream& out, const color_correction_data& data);

} // namespace vesk::color
