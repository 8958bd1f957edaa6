#include "vesk/show/composition_time.h"

#include <cmath>

namespace vesk::show {

double composition_local_time(const composition_timing& timing)
{
    const auto whole_ms = [](double us) { return static_cast<int64_t>(us / 1000.0); };
    int64_t length = whole_ms(timing.offset_end_us - timing.offset_start_us);
    if (length <= 0)
        length = whole_ms(timing.default_length_us);
    const int64_t raw = timing.free_run ? timing.free_run_ms : whole_ms(timing.show_time_us - timing.clip_start_us);
    const double speed = timing.has_speed ? timing.speed : 0.0;
    double r = std::trunc(static_cast<double>(raw) * std::fabs(speed));
    if (length > 0) {
        const auto l = static_cast<double>(length);
        const double passes = r / l;
        const double whole = std::floor(passes);
        double g = passes - whole;
        if (speed < 0)
            g = 1.0 - g;
        switch (timing.play_mode) {
        case 0: r = l * g; break;
        case 2: r = std::fmod(whole, 2.0) == 0 ? l * g : l * (1.0 - g); break;
        case 1:
            if (speed < 0) {
                r = l - r;
                if (r <= 0)
                    r = 0;
            } else if (r > l) {
                r = l;
            }
            break;
        default: break;
        }
    }
    return r * 1000.0 + static_cast<double>(whole_ms(timing.offset_start_us)) * 1000.0;
}

} // namespace vesk::show
