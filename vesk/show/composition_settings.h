#pragma once

// The settings of a Composition clip (type 20): which composition it plays, at what resolution, which of
// its time regions and whether a time-code input drives it.
//
// Text form: "<com_st>\n" then "<id>\n" v "\n</id>\n" for id, custom, w, h, region, tc_id, tc_enable in that
// order (tc_id before tc_enable), then "\n</com_st>\n".
// Threads: a value; the main thread edits, reads and writes it.

#include <cstdint>
#include <iosfwd>

namespace vesk::show {

struct composition_settings {
    int32_t id = -1;     // "Composition selection"
    bool custom = false; // "Custom Resolution": render at width x height
    int32_t width = 1280;
    int32_t height = 720;
    int32_t region = -1; // "Region selection"; -1 = none
    bool tc_enable = false;
    int32_t tc_id = -1; // "Time Code : "

    bool operator==(const composition_settings&) const = default;
};

// Peek-reads one <com_st> element; members whose tag is absent keep their values.
std::istream& read_composition_settings(std::istream& in, composition_settings& settings);
std::ostream& write_composition_settings(std::ostream& out, const composition_settings& settings);

} // namespace vesk::show
