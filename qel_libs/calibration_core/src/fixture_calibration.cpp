#include "vesk/calibration/fixture_calibration.h"

#include <cmath>

namespace vesk::calibration {

namespace fixture_calibration_detail {

// Ry(angle) and its derivative by the angle.
matrix3 rotation_y(double angle, bool derivative)
{
    const double c = std::cos(angle), s = std::sin(angle);
    matrix3 m;
    if (derivative) {
        m(0, 0) = -s, m(0, 2) = c;
        m(2, 0) = -c, m(2, 2) = -s;
    } else {
        m(0, 0) = c, m(0, 2) = s;
        m(1, 1) = 1.0;
        m(2, 0) = -s, m(2, 2) = c;
    }
    return m;
}

// Rx(angle) and its derivative by the angle.
matrix3 rotation_x(double angle, bool derivative)
{
    const double c = std::cos(angle), s = std::sin(angle);
    matrix3 m;
    if (derivative) {
        m(1, 1) = -s, m(1, 2) = -c;
        m(2, 1) = c, m(2, 2) = -s;
    } else {
        m(0, 0) = 1.0;
        m(1, 1) = c, m(1, 2) = -s;
        m(2, 1) = s, m(2, 2) = c;
    }
    return m;
}

} // namespace fixture_calibration_detail

matrix3 fixture_head_rotation(double pan, double tilt, bool pan_inverted)
{
    const double sign = pan_inverted ? -1.0 : 1.0;
    return fixture_calibration_detail::rotation_y(sign * pan, false) *
           fixture_calibration_detail::rotation_x(tilt, false);
}

std::vector<direction_pair> fixture_direction_pairs(const fixture_calibration_flags& flags,
                                                    const std::vector<fixture_measurement>& measurements)
{
    const vector3 rest_beam{{0.0, 1.0, 0.0}};
    std::vector<direction_pair> pairs;
    pairs.reserve(measurements.size());
    for (const fixture_measurement& measurement : measurements)
        pairs.emplace_back(measurement.point,
                           fixture_head_rotation(measurement.pan, measurement.tilt, flags.pan_inverted) * rest_beam);
    return pairs;
}

bool calibrate_fixture(const fixture_calibration_flags& flags, const std::vector<fixture_measurement>& measurements,
                       fixture_calibration_result& result)
{
    direction_pose_settings settings;
    settings.refine = true;
    direction_pose_estimator estimator(settings);

    const std::vector<direction_pair> pairs = fixture_direction_pairs(flags, measurements);
    fixture_calibration_result fitted;
    // The offsets are refined from the pose fit only: started from [I | 0] after a failed fit they
    // would bend a handful of directions onto an arbitrary pose and report it as a calibration.
    if (!estimator.fit(pairs, {}, fitted.pose, fitted.error))
        return false;

    if (flags.estimate_beam_offsets) {
        // The offsets move the beam along the head rotation's first and third columns.
        std::vector<math::matrix<3, 2, double>> jacobians;
        jacobians.reserve(measurements.size());
        for (const fixture_measurement& measurement : measurements) {
            const matrix3 head = fixture_head_rotation(measurement.pan, measurement.tilt, flags.pan_inverted);
            math::matrix<3, 2, double> jacobian;
            for (int r = 0; r < 3; ++r) {
                jacobian(r, 0) = head(r, 0);
                jacobian(r, 1) = head(r, 2);
            }
            jacobians.push_back(jacobian);
        }
        if (!estimator.fit_with_offsets(pairs, jacobians, fitted.pose, fitted.beam_offsets, fitted.error))
            return false;
    }
    result = fitted;
    return true;
}

void correct_pan_tilt(double& pan, double& tilt, bool pan_inverted, const vector2& beam_offsets)
{
    using fixture_calibration_detail::rotation_x;
    using fixture_calibration_detail::rotation_y;
    const double sign = pan_inverted ? -1.0 : 1.0;
    const vector3 target = fixture_head_rotation(pan, tilt, pan_inverted) * vector3{{0.0, 1.0, 0.0}};
    const vector3 beam{{beam_offsets[0], 1.0, beam_offsets[1]}};

    for (int step_count = 0; step_count < 5; ++step_count) {
        const matrix3 ry = rotation_y(sign * pan, false);
        const matrix3 rx = rotation_x(tilt, false);
        const vector3 residual = ((ry * rx) * beam).cross(target);
        const vector3 j_pan = ((rotation_y(sign * pan, true) * rx) * beam * sign).cross(target);
        const vector3 j_tilt = ((ry * rotation_x(tilt, true)) * beam).cross(target);

        // Normal equations of the two unknowns.
        const double a = j_pan.dot(j_pan), b = j_pan.dot(j_tilt), d = j_tilt.dot(j_tilt);
        const double g_pan = j_pan.dot(residual), g_tilt = j_tilt.dot(residual);
        const double determinant = a * d - b * b;
        double step_pan = 0.0, step_tilt = 0.0;
        if (determinant != 0.0) {
            step_pan = -(d * g_pan - b * g_tilt) / determinant;
            step_tilt = -(a * g_tilt - b * g_pan) / determinant;
        }
        // A step that is not a number would turn the head to nowhere: keep the last good angles.
        if (!std::isfinite(step_pan) || !std::isfinite(step_tilt))
            return;
        pan += step_pan;
        tilt += step_tilt;
        if (step_pan * step_pan + step_tilt * step_tilt < 1e-8)
            return;
    }
}

} // namespace vesk::calibration
