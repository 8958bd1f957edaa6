#pragma once

#include "vesk/calibration/direction_pose_estimator.h"
#include "vesk/calibration/projection_model.h"

#include <limits>
#include <vector>

namespace vesk::calibration {

// Placing a moving-light fixture (a DMX fixture with a pan/tilt head) in the scene from the pan and
// tilt at which its beam hit known world points, and aiming a beam whose axis is not quite the head's.
//
// Head model, in fixture coordinates: at pan 0 and tilt 0 the beam leaves along +y; the head
// rotation is H(pan, tilt) = Ry(s pan) Rx(tilt), s = -1 when the fixture pans the other way; a beam
// offset by (a, b) inside the head leaves along H (a, 1, b).
//
// These records are all the solver knows of a fixture: the caller converts the fixture's DMX pan and
// tilt positions, ranges and inversion settings into radians and flags before calling.
// Threads: every function runs on the caller's thread and touches only its arguments.

// One aim of the beam at a known point.
struct fixture_measurement {
    vector3 point;     // world position the beam hit
    double pan = 0.0;  // radians
    double tilt = 0.0; // radians
};

struct fixture_calibration_flags {
    bool pan_inverted = true;           // the head pans the other way (s = -1)
    bool estimate_beam_offsets = false; // also estimate the beam offsets (a, b)
};

struct fixture_calibration_result {
    double error = std::numeric_limits<double>::max(); // mean chord between measured and fitted beam directions
    matrix34 pose = matrix34::identity();              // world to fixture, [R | t]
    vector2 beam_offsets{};                            // (a, b); zero unless estimated
};

// H(pan, tilt) as above (radians).
matrix3 fixture_head_rotation(double pan, double tilt, bool pan_inverted);

// One (world point, beam direction H (0, 1, 0)) pair per measurement, in order.
std::vector<direction_pair> fixture_direction_pairs(const fixture_calibration_flags& flags,
                                                    const std::vector<fixture_measurement>& measurements);

// Fits the fixture's pose to the measurements (at least four), and with `estimate_beam_offsets`
// refines pose and beam offsets together from that fit. True with the result written; false when
// there are too few measurements or a fit or refinement failed, and then `result` is left as it was
// (a pose fitted to nothing is never handed out).
bool calibrate_fixture(const fixture_calibration_flags& flags, const std::vector<fixture_measurement>& measurements,
                       fixture_calibration_result& result);

// Takes the pan and tilt (radians) that aim an ideal beam at a target and changes them into the angles
// at which the beam with offsets (a, b) points the same way (at most five Gauss-Newton steps).
// With offsets (0, 0) the angles come back unchanged.
void correct_pan_tilt(double& pan, double& tilt, bool pan_inverted, const vector2& beam_offsets);

} // namespace vesk::calibration
