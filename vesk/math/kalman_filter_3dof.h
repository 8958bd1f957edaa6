#pragma once

#include "vesk/math/matrix.h"
#include "vesk/math/vector/vector.h"

namespace vesk::math {

// A linear Kalman filter of nine states (position, velocity, acceleration, each x y z) measuring a
// 3-D position. The owner picks the motion model through the transition matrix it passes to
// `predict`, and overwrites q, r, x and p after `init_matrices` as its noise settings require.
// ht is stored beside h, not derived from it: whoever changes h changes ht with it.
// Neither step reports an error or allocates; a near-singular innovation covariance gives no gain
// along its degenerate directions.
// Threads: none; the owner serialises the calls on one filter.
class kalman_filter_3dof {
public:
    matrix<3, 9, double> h;  // measurement matrix
    matrix<9, 9, double> q;  // process noise covariance
    matrix<3, 3, double> r;  // measurement noise covariance
    vector<9, double> x;     // state estimate
    matrix<9, 9, double> p;  // state covariance
    matrix<9, 3, double> ht; // transpose of h

    kalman_filter_3dof() { init_matrices(); }

    // h picks the position (and ht likewise), q = r = p = identity, x = 0.
    void init_matrices();

    // x = F * x; P = F * P * F^T + Q.
    void predict(const matrix<9, 9, double>& f);

    // Folds the measured position z into x and p (plain form P - K * H * P).
    void correct(const vector<3, double>& z);
};

} // namespace vesk::math
