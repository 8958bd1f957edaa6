#pragma once

// The readers of the cluster's state messages and control texts that need no model: the recipients of a
// group text, the ports a group proposes, and the compressed wrapper (kind 15). The model applies what they
// read (cluster_messages.cpp, sorvel_model.h "Cluster messages").
//
// Threads: any; nothing here keeps state. Nothing throws.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sorvel {

// The ports a group may use (data, time sync, show control), as the settings' port fields accept them.
inline constexpr int32_t min_group_port = 5000;
inline constexpr int32_t max_group_port = 65534;

// The names of a recipients text: split at "|", blanks around each name dropped, empty names skipped.
std::vector<std::string> split_recipients(const std::string& recipients);
// True when the recipients text is empty or one of its names is this name, whole (letter case ignored):
// "server-10" does not name "server-1".
bool names_recipient(const std::string& recipients, const std::string& name);
// Exactly three ports joined by "|", each a decimal number between min_group_port and max_group_port;
// anything else (fewer or more parts, a sign, letters, a port out of range) gives nothing.
std::optional<std::array<int32_t, 3>> parse_group_ports(const std::string& text);

enum class compressed_status {
    ok,
    malformed,           // not "15 inner length " at the start
    length_out_of_range, // the byte length is not between 0 and the text's length (both excluded)
    inflate_error,       // zlib refused the bytes (zlib_code)
    too_large,           // the inflated text would pass the bound
};
struct compressed_result {
    compressed_status status = compressed_status::malformed;
    int32_t inner_kind = -1;
    int zlib_code = 0;
    std::string text; // the inflated text when ok
};
// Reads the wrapper "15 inner length " + length bytes of a zlib stream and inflates them, at most
// max_inflated_bytes.
compressed_result inflate_compressed_message(const std::string& text, size_t max_inflated_bytes);

} // namespace sorvel
