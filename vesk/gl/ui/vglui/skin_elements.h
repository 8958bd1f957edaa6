#pragma once

// The skin's picture table: every (element, state) the skin loads and the file it comes from, 290 pictures
// of 169 elements. The element id is the style id items carry; the state is 1 free, 2 mouse over,
// 3 selected. Element 46 stands for no picture and is not in the table.
//
// Threads: constant data; any thread.

#include <cstdint>
#include <string>
#include <vector>

namespace vesk::vglui {

struct skin_picture {
    int32_t element = 0;
    int32_t state = 0;
    std::string file_name; // in the skin folder, e.g. "button_free.png"
};

// In element order, states ascending within an element.
const std::vector<skin_picture>& skin_pictures();

// Number of distinct elements in the table (169).
int32_t skin_element_count();

} // namespace vesk::vglui
