#include "vesk/math/position_filter.h"

namespace vesk::math {

void position_filter::add_position(const vector<3, double>& position, int64_t time_ms)
{
    if (time_ms == last_position_time)
        return;
    last_position_time = time_ms;
    last_position = position;
    real_positions.push_back({time_ms, position});
    // A negative limit keeps nothing, as a limit of 0 does.
    while (!real_positions.empty() && static_cast<int64_t>(real_positions.size()) > max_real_positions_size)
        real_positions.pop_front();
    if (is_active())
        kalman.correct(position);
}

vector<3, double> position_filter::get_velocity() const
{
    if (is_active() && order != 1)
        return {{kalman.x[3], kalman.x[4], kalman.x[5]}};
    if (real_positions.size() < 2 || time_step == 0.0)
        return {};
    const vector<3, double>& newest = real_positions[real_positions.size() - 1].position;
    const vector<3, double>& previous = real_positions[real_positions.size() - 2].position;
    return (newest - previous) * (1.0 / time_step);
}

} // namespace vesk::math
