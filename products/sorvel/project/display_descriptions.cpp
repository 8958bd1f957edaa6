#include "products/sorvel/project/display_descriptions.h"

namespace sorvel {

display_list default_display_list()
{
    vesk::system::display_layout display;
    display.span_mode = 0;
    display.parts.push_back({1024, 768, 0, 0});
    return {display};
}

bool same_displays(const display_list& a, const display_list& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].span_mode != b[i].span_mode || a[i].parts.size() != b[i].parts.size())
            return false;
        for (size_t k = 0; k < a[i].parts.size(); ++k) {
            const auto& p = a[i].parts[k];
            const auto& q = b[i].parts[k];
            if (p.width != q.width || p.height != q.height || p.x != q.x || p.y != q.y)
                return false;
        }
    }
    return true;
}

int32_t display_tile_offset(const display_list& displays, int n)
{
    if (n < 0)
        return 0;
    int remaining = n;
    for (const auto& display : displays) {
        const int count = static_cast<int>(display.parts.size());
        if (remaining < count)
            return remaining * display.parts[static_cast<size_t>(remaining)].width;
        remaining -= count;
    }
    return 0;
}

} // namespace sorvel
