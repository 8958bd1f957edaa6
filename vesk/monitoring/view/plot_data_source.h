#pragma once

#include "vesk/gl/ui/vglui/vglui_types.h"
#include "vesk/monitoring/view/plot_value.h"

#include <array>
#include <vector>

namespace vesk::monitoring::view {

// One statistic's values over time: a ring of values with the position of the newest one.
struct plot_history {
    static constexpr size_t default_length = 100;
    std::vector<double> values = std::vector<double>(default_length, 0.0);
    unsigned index = 0;
};

// One plotted section: its palette colour and a history per statistic, so that switching the statistic
// shows its past at once.
struct plot_data_source {
    vglui::rgba colour = {0, 0, 0, 1};
    std::array<plot_history, plot_value_count> series;
};

} // namespace vesk::monitoring::view
