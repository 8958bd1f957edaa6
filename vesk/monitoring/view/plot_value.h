#pragma once

#include "vesk/gl/ui/vglui/vglui_types.h"
#include "vesk/monitoring/profiler_data.h"
#include "vesk/monitoring/recording_header.h"

#include <string>
#include <vector>

namespace vesk::monitoring::view {

// The statistics a plotted section can show, each computed from one period's record of the section.
enum plot_value : int {
    plot_mean = 0,  // total / count, in ms
    plot_min = 1,   // shortest call, in ms
    plot_max = 2,   // longest call, in ms
    plot_cpu = 3,   // percent of the one-second period spent in the section
    plot_calls = 4, // calls in the period
};
inline constexpr int plot_value_count = 5;

// The statistic menu's entries ("Mean", ... "Call/Sec") and the titles of the statistics ("Mean (ms)", ...),
// which are also the hierarchy list's column headings.
const std::vector<std::string>& plot_value_menu_entries();
const std::vector<std::string>& plot_value_titles();
// The range maximum a statistic starts with when it is chosen.
double plot_value_default_maximum(int kind);

// int(x * 10000) / 10000, computed in double and kept as a float.
double truncate_to_4_decimals(double value);

// The statistic of one record; an unknown kind gives 0.
double plot_value_of(int kind, float min, float max, float total, int32_t count);
inline double plot_value_of(int kind, const profiler_data& record)
{
    return plot_value_of(kind, record.min, record.max, record.total, record.count);
}
inline double plot_value_of(int kind, const recorded_values& record)
{
    return plot_value_of(kind, record.min, record.max, record.total, record.count);
}

// The 13 colours series take in turn (alpha 1).
const std::vector<vglui::rgba>& plot_palette();

} // namespace vesk::monitoring::view
