#pragma once

#include "vesk/monitoring/section_snapshot.h"

#include <array>
#include <string>
#include <vector>

namespace vesk::monitoring {

// The rows of version 1's "Code Profiler" table, computed from snapshots: what the table window shows, cell by
// cell, so that the window only lays the labels out.
class code_profiler_table {
public:
    // How a value cell is coloured: the skin's colour, or (RGBA) yellow 0.5 0.5 0 1, orange 0.7 0.4 0 1,
    // red 1 0 0 1.
    enum class cell_colour { skin, yellow, orange, red };

    struct cell {
        std::string text;
        cell_colour colour = cell_colour::skin;
    };

    struct row {
        int32_t depth = 0; // 0 for a thread; its name cell is indented by 20 pixels per level
        std::string name;
        bool has_values = false;    // thread rows show their name alone
        std::array<cell, 5> values; // mean, min, max, CPU usage, calls per second
    };

    // Column titles and widths in pixels, name first.
    static const std::array<const char*, 6>& column_titles();
    static const std::array<int32_t, 6>& column_widths();

    // Depth first: a section, then its children in name order one level deeper.
    static std::vector<row> build_rows(const std::vector<section_snapshot>& threads);
};

} // namespace vesk::monitoring
