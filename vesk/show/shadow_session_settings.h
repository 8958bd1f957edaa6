#pragma once

// The settings of a Shadow Session clip (type 21): the recorded input session it replays, the in and out
// points within it and the replay engine.
//
// Text form: "<s_st>\n<s_id>\n" id "\n</s_id>\n<s_se>\n" <shadow_engine> "\n</s_se>\n<s_os>\n" time
// "\n</s_os>\n<s_oe>\n" time "\n</s_oe>\n\n</s_st>\n"
// Threads: a value; the main thread edits, reads and writes it.

#include "vesk/show/shadow_engine.h"
#include "vesk/timing/time.h"

#include <cstdint>
#include <iosfwd>

namespace vesk::show {

struct shadow_session_settings {
    shadow_session_settings(); // the engine's <pt> flags set to 88

    int32_t session_id = -1;    // "Select Shadow"
    timing::time session_start; // "Shadow start time"
    timing::time session_end;
    shadow_engine engine;

    bool operator==(const shadow_session_settings&) const = default;
};

// Peek-reads one <s_st> element; members whose tag is absent keep their values.
std::istream& read_shadow_session_settings(std::istream& in, shadow_session_settings& settings);
std::ostream& write_shadow_session_settings(std::ostream& out, const shadow_session_settings& settings);

} // namespace vesk::show
