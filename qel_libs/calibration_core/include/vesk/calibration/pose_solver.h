#pragma once

#include "vesk/calibration/projection_model.h"
#include "vesk/calibration/solver_random.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace vesk::calibration {

// One correspondence of the pose solver: a world point and the camera-frame direction along which
// it is seen (any length).
struct point_ray_pair {
    vector3 world;
    vector3 ray;
};

// Mean chord between the unit directions of R X + t and of the ray over all pairs (a zero vector
// stays zero).
double mean_ray_error(const std::vector<point_ray_pair>& pairs, const matrix34& pose);

// The pose [R | t] (world to camera) of a camera or projector from four or more point-ray pairs, by
// the efficient perspective-n-point method: the world points are weighted sums of four control
// points, whose camera-frame positions lie in the null space of a 12x12 system built from the rays;
// their scale comes from the control points' distances, and a rigid fit gives the pose. Five or more
// pairs compare three linearised guesses; exactly four pairs take the best of 25 random starts,
// drawn from the solver's own generator (seeded, so a solve is reproducible).
// Use a fresh solver for every solve (the world-side lists are appended to).
// Threads: one solver per thread.
class pose_solver {
public:
    explicit pose_solver(uint32_t seed = solver_random::default_seed) : random_(seed) {}

    // False, writing nothing, with fewer than four pairs. Otherwise true with the chosen pose and its
    // mean ray error; with four pairs, when no start gives an error below the largest double, the
    // pose keeps the caller's value and the error is the largest double.
    bool solve(const std::vector<point_ray_pair>& pairs, matrix34& pose, double& error);
    // The same with (point, direction) pairs.
    bool solve(const std::vector<std::pair<vector3, vector3>>& pairs, matrix34& pose, double& error);

    // --- the steps, in the order `solve` runs them
    void place_control_points(const std::vector<point_ray_pair>& pairs);
    void compute_point_weights(const std::vector<point_ray_pair>& pairs);
    static void add_ray_constraints(math::matrix<12, 12, double>& normal, const std::array<double, 4>& weights,
                                    const vector3& ray);
    // L (6x10): the squared camera-frame distances of the control-point pairs in the coefficients' products.
    static void build_distance_matrix(const math::matrix<12, 12, double>& ut, math::matrix<6, 10, double>& l);
    void control_distances(std::array<double, 6>& rho) const;
    static void guess_coefficients_4(const math::matrix<6, 10, double>& l, const std::array<double, 6>& rho,
                                     std::array<double, 4>& beta);
    static void guess_coefficients_2(const math::matrix<6, 10, double>& l, const std::array<double, 6>& rho,
                                     std::array<double, 4>& beta);
    static void guess_coefficients_3(const math::matrix<6, 10, double>& l, const std::array<double, 6>& rho,
                                     std::array<double, 4>& beta);
    // At most six Gauss-Newton steps on the distance equations.
    static void refine_coefficients(const math::matrix<6, 10, double>& l, const std::array<double, 6>& rho,
                                    std::array<double, 4>& beta);
    static void linearise_distances(const math::matrix<6, 10, double>& l, const std::array<double, 6>& rho,
                                    const std::array<double, 4>& beta, math::matrix<6, 4, double>& a,
                                    std::array<double, 6>& b);
    double pose_from_coefficients(const std::vector<point_ray_pair>& pairs, const math::matrix<12, 12, double>& ut,
                                  const std::array<double, 4>& beta, matrix34& pose);
    // Negates the candidate when at least half the pairs (rounded down) see their point behind the ray.
    void orient_in_front(const std::vector<point_ray_pair>& pairs);

    std::vector<std::array<double, 4>> point_weights;
    std::vector<vector3> world_points;
    std::vector<vector3> camera_points;
    std::vector<vector3> world_controls;
    std::vector<vector3> camera_controls;

private:
    solver_random random_;
};

// The name under which the calibration estimators use the solver.
using direction_pose_solver = pose_solver;

} // namespace vesk::calibration
