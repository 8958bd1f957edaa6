#include "vesk/system/os_display_layout.h"

#include "vesk/system/os_tools.h"

namespace vesk::system {

namespace display_layout_detail {

bool is_screen_ratio(double r)
{
    return (r >= 1.25 && r <= 4.0 / 3.0) || (r >= 1.5625 && r <= 16.0 / 9.0);
}

} // namespace display_layout_detail

display_layout describe_display(const display_mode& mode)
{
    display_layout layout;
    if (mode.height > 0) {
        const double r = static_cast<double>(mode.width) / static_cast<double>(mode.height);
        if (!display_layout_detail::is_screen_ratio(r)) {
            for (int parts = 2; parts <= 4; ++parts) {
                if (display_layout_detail::is_screen_ratio(r / parts)) {
                    layout.span_mode = parts - 1;
                    break;
                }
            }
        }
    }
    const int parts = layout.span_mode + 1;
    layout.parts.assign(static_cast<size_t>(parts), display_part{mode.width / parts, mode.height, mode.x, mode.y});
    return layout;
}

std::vector<display_layout> get_display_descriptions()
{
    std::vector<display_layout> layouts;
    auto window_system = os_window_system::installed();
    if (!window_system) {
        system_tools::report_not_available("get_display_descriptions", "no window layer is running");
        return layouts;
    }
    for (const auto& mode : window_system->attached_displays())
        layouts.push_back(describe_display(mode));
    return layouts;
}

} // namespace vesk::system
