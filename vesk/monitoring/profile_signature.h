#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vesk::monitoring {

// How version 2 of the profiler names a section: by the path from its thread's root ("1234",
// "1234\show_interface::render", ...) and by the 32-bit signature hashed from that path. Servers of one
// installation compute the same signatures, so the paths keep the backslash on every platform.

// Jenkins' one-at-a-time hash of the bytes, each taken as a signed char: "abc" gives 0xED131F5B, "" gives 0.
uint32_t profile_signature(std::string_view path);

// The parent's path without its trailing '/' and '\' characters, one '\', then the name (the name alone
// when the parent's path is empty).
std::string section_path(std::string_view parent_path, std::string_view name);

// A section as the monitoring views address it: thread id in the low half, signature in the high half.
constexpr uint64_t make_section_key(uint32_t thread_id, uint32_t signature)
{
    return (static_cast<uint64_t>(signature) << 32) | thread_id;
}
constexpr uint32_t section_key_thread(uint64_t key)
{
    return static_cast<uint32_t>(key & 0xFFFFFFFFu);
}
constexpr uint32_t section_key_signature(uint64_t key)
{
    return static_cast<uint32_t>(key >> 32);
}

} // namespace vesk::monitoring
