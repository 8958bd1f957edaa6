#pragma once

// The software stand-in of NVIDIA's swap groups and swap barriers (frame lock). There is one swap group
// (1) and one barrier (1). Joining always succeeds; while group 1 is bound to barrier 1, every surface of
// the group waits before its buffer swap until all the group's surfaces have reached their swap: one
// std::barrier shared by the output render threads. Each surface's frame counter counts its swaps.
//
// Membership may change while the render threads run: a surface that joins takes part from the next
// completed frame of the group, one that leaves (joins group 0, unbinds, or goes) is dropped from the
// frame in progress, so nobody waits for it.
//
// Threads: each surface's operations on the thread that swaps it; membership changes from any thread
// that does not hold a surface of the group in its swap.

#include "vesk/gl/gl_window_messages.h"

#include <cstdint>
#include <string>

namespace vesk::gl::software_swap_group {

inline constexpr uint32_t max_groups = 1;
inline constexpr uint32_t max_barriers = 1;

bool query_max_swap_groups(device_context hdc, uint32_t* groups, uint32_t* barriers);
bool join_swap_group(device_context hdc, uint32_t group);
bool query_swap_group(device_context hdc, uint32_t* group, uint32_t* barrier);
bool bind_swap_barrier(uint32_t group, uint32_t barrier);
bool query_frame_count(device_context hdc, uint32_t* count);
bool reset_frame_count(device_context hdc);

// Around every buffer swap of a surface: waits for the group when it is bound to the barrier, then counts.
void before_swap(device_context hdc);
void after_swap(device_context hdc);
// A surface that goes leaves its group first.
void forget(device_context hdc);

// The entry point of a name ("wglJoinSwapGroupNV", "wglSwapIntervalEXT"...); null for other names.
void* get_proc_address(const std::string& name);

} // namespace vesk::gl::software_swap_group
