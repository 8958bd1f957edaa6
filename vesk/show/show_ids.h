#pragma once

// The show's id generators. Sequence ids come from the sequence interface's own counter; sub-sequence,
// layer and clip (container) ids come from three process-wide counters shared by every sequence, so a layer
// or clip id is unique in the whole show; region ids come from a counter per sub-sequence. Each generator
// takes the counter's value, counts the counter up and hands out the absolute value of what it took.
//
// A counter read from a damaged file may hold any value. Two values have no usable absolute value: the
// lowest int32 (its absolute value does not exist) and, on the next step, the counter would pass the
// highest int32. take_id never hands out a negative id: it skips the lowest value and wraps the counter
// without overflow.
//
// Threads: main thread only (the counters are plain integers, as every editing operation runs there).

#include <cstdint>

namespace vesk::show {

// The next id from counter (see above); the counter moves on by one.
int32_t take_id(int32_t& counter);

// The three process-wide counters; each holds 1 when the program starts. Persisted with the show.
struct show_id_counters {
    int32_t next_sub_sequence_id = 1;
    int32_t next_layer_id = 1;
    int32_t next_container_id = 1;
};

show_id_counters& id_counters();

int32_t generate_sub_sequence_id();
int32_t generate_layer_id();
int32_t generate_container_id();

} // namespace vesk::show
