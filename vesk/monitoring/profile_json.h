#pragma once

#include "vesk/monitoring/recording_header.h"
#include "vesk/monitoring/server_message.h"
#include "vesk/monitoring/server_request.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::monitoring {

class profiler_repository_v2;

// The JSON texts of the profiler: profile messages and requests exchanged over UDP, and recording headers.
// Written with Boost.PropertyTree's compact JSON writer (every leaf a string, lists as arrays, an empty list
// as "", one line break at the end) and read with its JSON reader. Keys are single letters:
//   request   "a" id, "b" [ {"d" signature, "c" thread id} ... ]
//   message   "e" type (1 hierarchy, 2 statistics), "f" sender's millisecond clock, then
//             "g" {"j" [thread nodes]}  or  "l" [ {"n" min, "o" max, "p" total, "q" count, "m" signature} ... ]
//   node      "h" name, "i" enabled (messages only), "j" [child nodes] (children in signature order)
//   recording header  "t" start, "u" stop, "s" frame count, "r" root node
// Durations are fixed-point with 4 decimals and the trailing zeros removed ("2.5", "3.", "0.").
//
// Readers refuse text nested deeper than max_depth (before parsing it) and never throw.
namespace profile_json {

// The largest payload of one IPv4 UDP datagram.
inline constexpr size_t max_datagram_bytes = 65507;
// Deepest nesting of arrays and objects a reader accepts: 62 levels of sections in a hierarchy.
inline constexpr int max_depth = 128;

std::string format_duration(double milliseconds);

// True when no array or object in the text is nested deeper than the limit (strings are skipped).
bool nesting_within(std::string_view text, int limit);

// The statistics of every enabled section that ended a call in the current period, as one or more
// messages of at most max_bytes each (all with the same time; one entry is never cut). Under the
// repository's lock.
std::vector<std::string> write_statistics(const profiler_repository_v2& repository, int64_t time_ms,
                                          size_t max_bytes = max_datagram_bytes);

// The tree of sections of every thread, disabled ones included. When it does not fit in max_bytes it is
// sent as several messages of whole threads with the same time; a thread whose tree alone is larger is
// left out and named in *oversized_threads.
std::vector<std::string> write_hierarchy(const profiler_repository_v2& repository, int64_t time_ms,
                                         size_t max_bytes = max_datagram_bytes,
                                         std::vector<uint32_t>* oversized_threads = nullptr);

// Parses one message; false for malformed text, an unknown type, a missing key or a value that does not
// convert (message is then unspecified).
bool parse_message(std::string_view text, server_message& message);

std::string write_request(const server_request& request);
// False when the text is malformed, "a" is missing or not a number, or (for ids 2 and 3) "b" or any "c" or
// "d" is missing or does not convert. Other ids parse and are left to the caller to ignore.
bool parse_request(std::string_view text, server_request& request);

std::string write_recording_header(const recording_header& header);
bool parse_recording_header(std::string_view text, recording_header& header);

} // namespace profile_json

} // namespace vesk::monitoring
