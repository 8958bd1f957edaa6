#pragma once

#include "vesk/math/kalman_filter_3dof.h"
#include "vesk/math/vector/vector.h"

#include <cstdint>
#include <deque>

namespace vesk::math {

// One stored measurement of a position filter.
struct real_position {
    int64_t timestamp = 0; // milliseconds
    vector<3, double> position;
};

// The constant-velocity position filter of a tracked object: it keeps the latest measured positions
// with their time stamps and, while it is active, folds each new position into the Kalman filter
// block `kalman`, whose state x holds position, velocity and acceleration (three values each).
// The filter is active when `measurement_noise_covariance` > 0 or `extrapolation_time` > 0; an
// inactive filter only records positions, and its velocity is the last finite difference.
// The owner advances the block (`kalman.predict`) and sets `time_step` to the length of that step.
// Threads: none of its own; the owner serialises the calls on one filter.
class position_filter {
public:
    int32_t order = 2;                         // 1 position only, 2 with velocity, 3 with acceleration
    vector<3, double> last_position;           // the last measured position
    std::deque<real_position> real_positions;  // the latest measurements, oldest first
    double extrapolation_time = 0.0;           // seconds the output is projected ahead
    double measurement_noise_covariance = 0.0; // measurement noise (a standard deviation)
    int32_t max_real_positions_size = 50;      // the most entries `real_positions` keeps
    int64_t last_position_time = 0;            // milliseconds; time stamp of the last stored position
    double time_step = 0.016;                  // seconds; the length of the last prediction step
    kalman_filter_3dof kalman;                 // the filter block; its state x is (position, velocity, acceleration)

    bool is_active() const { return measurement_noise_covariance > 0.0 || extrapolation_time > 0.0; }

    // Records a measured position taken at time_ms. A second position with the time stamp of the last
    // one is ignored; the oldest entries go once there are more than `max_real_positions_size`; an
    // active filter corrects its state with the position.
    void add_position(const vector<3, double>& position, int64_t time_ms);

    // The velocity state of an active filter of order 2 or 3; otherwise the difference of the two
    // newest positions divided by `time_step`, and (0, 0, 0) with fewer than two positions or a zero
    // time step.
    vector<3, double> get_velocity() const;
};

} // namespace vesk::math
