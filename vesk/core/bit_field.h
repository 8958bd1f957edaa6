#pragma once

#include "vesk/core/assert.h"

#include <cstdint>
#include <type_traits>

namespace vesk {

// A set of flags packed into one unsigned word; bit n, counted from the least significant bit, is
// flag n. The word is the only member, so a bit_field stands wherever a plain word is stored or copied,
// and owners read and write it directly. A bit number past the word is reported and ignored.
// Threads: a plain value; its owner guards it.
template <class type>
class bit_field {
    static_assert(std::is_unsigned_v<type>, "bit_field holds an unsigned word");

public:
    bit_field() = default;
    constexpr explicit bit_field(type initial) : word(initial) {}

    bool get_bit_value(uint8_t bit) const
    {
        // clang-format off
        if (!VESK_ASSERT(bit < (int)sizeof( type ) * 8, "bit_field::get_bit_value : invalid bit index"))
            return false;
        // clang-format on
        return ((word >> bit) & 1u) != 0;
    }

    void set_bit_value(uint8_t bit, bool value)
    {
        // clang-format off
        if (!VESK_ASSERT(bit < (int)sizeof( type ) * 8, "bit_field::set_bit_value : invalid bit index"))
            return;
        // clang-format on
        const type mask = static_cast<type>(type(1) << bit);
        if (value)
            word = static_cast<type>(word | mask);
        else
            word = static_cast<type>(word & static_cast<type>(~mask));
    }

    type word = 0;
};

} // namespace vesk
