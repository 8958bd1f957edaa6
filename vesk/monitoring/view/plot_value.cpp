#include "vesk/monitoring/view/plot_value.h"

namespace vesk::monitoring::view {

const std::vector<std::string>& plot_value_menu_entries()
{
    static const std::vector<std::string> entries = {"Mean", "Min", "Max", "CPU Usage", "Call/Sec"};
    return entries;
}

const std::vector<std::string>& plot_value_titles()
{
    static const std::vector<std::string> titles = {"Mean (ms)", "Min (ms)", "Max (ms)", "CPU (%)", "Call/Sec"};
    return titles;
}

double plot_value_default_maximum(int kind)
{
    switch (kind) {
    case plot_mean: return 50.0;
    case plot_min:
    case plot_max: return 100.0;
    // The CPU statistic is a percentage: a maximum of 1 would pin every section above 1 % to the top.
    case plot_cpu: return 100.0;
    case plot_calls: return 1000.0;
    default: return 100.0;
    }
}

double truncate_to_4_decimals(double value)
{
    return static_cast<float>(static_cast<double>(static_cast<int64_t>(value * 10000.0)) / 10000.0);
}

double plot_value_of(int kind, float min, float max, float total, int32_t count)
{
    switch (kind) {
    case plot_mean: return count < 1 ? 0.0 : truncate_to_4_decimals(double(total) / double(count));
    case plot_min: return truncate_to_4_decimals(min);
    case plot_max: return truncate_to_4_decimals(max);
    case plot_cpu: return static_cast<double>(static_cast<int32_t>(total)) / 10.0;
    case plot_calls: return count;
    default: return 0.0;
    }
}

const std::vector<vglui::rgba>& plot_palette()
{
    static const std::vector<vglui::rgba> palette = {
        {1.0, 0.0, 0.0, 1.0},       {0.0, 1.0, 0.0, 1.0},     {0.0, 0.0, 1.0, 1.0},       {0.953, 0.765, 0.0, 1.0},
        {0.529, 0.337, 0.573, 1.0}, {0.953, 0.518, 0.0, 1.0}, {0.631, 0.792, 0.945, 1.0}, {0.745, 0.0, 0.196, 1.0},
        {0.761, 0.698, 0.502, 1.0}, {0.0, 0.533, 0.337, 1.0}, {0.902, 0.561, 0.675, 1.0}, {0.863, 0.827, 0.0, 1.0},
        {0.553, 0.714, 0.0, 1.0},
    };
    return palette;
}

} // namespace vesk::monitoring::view
