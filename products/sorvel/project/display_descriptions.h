#pragma once

#include "vesk/system/os_display_layout.h"

#include <cstdint>
#include <vector>

namespace sorvel {

// The display list a server's window layout last applied: one entry per display, each split into the
// tiles (width, height, x, y) that its outputs fill, as `vesk::system::get_display_descriptions` gives it.
// Kept in memory with the window options; never saved.
using display_list = std::vector<vesk::system::display_layout>;

// One display of 1024 x 768 at (0, 0), not split: what a record holds before any layout was applied.
display_list default_display_list();

// Same displays, same split, same tiles in the same order.
bool same_displays(const display_list& a, const display_list& b);

// X offset of tile number n (from 0) counted over all displays in order: the tile's index within its
// display times that tile's width; 0 when there is no such tile.
int32_t display_tile_offset(const display_list& displays, int n);

} // namespace sorvel
