#include "vesk/show/show_ids.h"

#include <limits>

namespace vesk::show {

int32_t take_id(int32_t& counter)
{
    if (counter == std::numeric_limits<int32_t>::min())
        counter = std::numeric_limits<int32_t>::min() + 1;
    const int32_t taken = counter;
    // Counting past the highest value wraps to the lowest (skipped above next time) instead of overflowing.
    counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + 1u);
    return taken < 0 ? -taken : taken;
}

show_id_counters& id_counters()
{
    static show_id_counters counters;
    return counters;
}

int32_t generate_sub_sequence_id()
{
    return take_id(id_counters().next_sub_sequence_id);
}

int32_t generate_layer_id()
{
    return take_id(id_counters().next_layer_id);
}

int32_t generate_container_id()
{
    return take_id(id_counters().next_container_id);
}

} // namespace vesk::show
