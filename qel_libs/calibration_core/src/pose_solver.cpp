#include "vesk/calibration/pose_solver.h"

#include "vesk/calibration/svd.h"
#include "vesk/math/rigid_transform.h"

#include <cmath>
#include <limits>

namespace vesk::calibration {

namespace pose_solver_detail {

constexpr int control_pairs[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};

// Least-squares solution of S B = rho through the decomposition of S (a column selection of L).
template <int N>
math::vector<N, double> solve_columns(const math::matrix<6, 10, double>& l, const std::array<double, 6>& rho,
                                      const int (&columns)[N])
{
    math::matrix<6, N, double> s;
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < N; ++c)
            s(r, c) = l(r, columns[c]);
    svd<6, N> decomposition(s);
    decomposition.decompose();
    decomposition.reorder();
    math::vector<6, double> b;
    for (int r = 0; r < 6; ++r)
        b[r] = rho[r];
    math::vector<N, double> solution;
    decomposition.solve(b, solution, 1e-8);
    return solution;
}

// beta0 and beta1 from B0 = beta0^2, B1 = beta0 beta1, B2 = beta1^2.
void first_two_coefficients(double b0, double b1, double b2, std::array<double, 4>& beta)
{
    if (b0 < 0.0) {
        beta[0] = std::sqrt(-b0);
        beta[1] = b2 < 0.0 ? std::sqrt(-b2) : 0.0;
    } else {
        beta[0] = std::sqrt(b0);
        beta[1] = b2 > 0.0 ? std::sqrt(b2) : 0.0;
    }
    if (b1 < 0.0)
        beta[0] = -beta[0];
}

} // namespace pose_solver_detail

double mean_ray_error(const std::vector<point_ray_pair>& pairs, const matrix34& pose)
{
    if (pairs.empty())
        return 0.0;
    double sum = 0.0;
    for (const point_ray_pair& pair : pairs) {
        vector3 p;
        for (int r = 0; r < 3; ++r)
            p[r] = pose(r, 0) * pair.world[0] + pose(r, 1) * pair.world[1] + pose(r, 2) * pair.world[2] + pose(r, 3);
        sum += (math::vector3_normalized(p) - math::vector3_normalized(pair.ray)).length();
    }
    return sum / static_cast<double>(pairs.size());
}

bool pose_solver::solve(const std::vector<std::pair<vector3, vector3>>& pairs, matrix34& pose, double& error)
{
    std::vector<point_ray_pair> converted;
    converted.reserve(pairs.size());
    for (const auto& [point, direction] : pairs)
        converted.push_back(point_ray_pair{point, direction});
    return solve(converted, pose, error);
}

bool pose_solver::solve(const std::vector<point_ray_pair>& pairs, matrix34& pose, double& error)
{
    const size_t n = pairs.size();
    if (n < 4)
        return false;
    place_control_points(pairs);
    compute_point_weights(pairs);

    math::matrix<12, 12, double> normal;
    for (size_t i = 0; i < n; ++i)
        add_ray_constraints(normal, point_weights[i], pairs[i].ray);
    svd<12, 12> decomposition(normal);
    decomposition.decompose();
    decomposition.reorder();
    const math::matrix<12, 12, double> ut = decomposition.u.transposed();

    math::matrix<6, 10, double> l;
    build_distance_matrix(ut, l);
    std::array<double, 6> rho{};
    control_distances(rho);

    if (n == 4) {
        double best_error = std::numeric_limits<double>::max();
        for (int trial = 0; trial < 25; ++trial) {
            std::array<double, 4> beta{};
            for (double& value : beta)
                value = static_cast<double>(random_.next()) / 32767.0 - 0.5;
            refine_coefficients(l, rho, beta);
            matrix34 candidate = matrix34::identity();
            const double candidate_error = pose_from_coefficients(pairs, ut, beta, candidate);
            if (candidate_error < best_error) {
                best_error = candidate_error;
                pose = candidate;
            }
        }
        error = best_error;
        return true;
    }

    std::array<double, 4> betas[3] = {};
    matrix34 poses[3] = {matrix34::identity(), matrix34::identity(), matrix34::identity()};
    double errors[3] = {};
    guess_coefficients_4(l, rho, betas[0]);
    guess_coefficients_2(l, rho, betas[1]);
    guess_coefficients_3(l, rho, betas[2]);
    for (int candidate = 0; candidate < 3; ++candidate) {
        refine_coefficients(l, rho, betas[candidate]);
        errors[candidate] = pose_from_coefficients(pairs, ut, betas[candidate], poses[candidate]);
    }
    int chosen = errors[1] < errors[0] ? 1 : 0;
    if (errors[2] < errors[chosen])
        chosen = 2;
    pose = poses[chosen];
    error = errors[chosen];
    return true;
}

void pose_solver::place_control_points(const std::vector<point_ray_pair>& pairs)
{
    world_controls.assign(4, vector3{});
    const size_t n = pairs.size();
    if (n > 0) {
        vector3 sum{};
        for (const point_ray_pair& pair : pairs)
            sum += pair.world;
        world_controls[0] = sum * (1.0 / static_cast<double>(n));
    }
    math::matrix<3, 3, double> scatter;
    for (const point_ray_pair& pair : pairs)
        scatter += math::outer_product(pair.world - world_controls[0], pair.world - world_controls[0]);
    svd<3, 3> decomposition(scatter);
    decomposition.decompose();
    decomposition.reorder();
    for (int k = 0; k < 3; ++k) {
        const double spread = n > 0 ? std::sqrt(decomposition.w[k] / static_cast<double>(n)) : 0.0;
        const vector3 axis{{decomposition.u(0, k), decomposition.u(1, k), decomposition.u(2, k)}};
        world_controls[static_cast<size_t>(k) + 1] = world_controls[0] + spread * axis;
    }
    for (const point_ray_pair& pair : pairs)
        world_points.push_back(pair.world);
}

void pose_solver::compute_point_weights(const std::vector<point_ray_pair>& pairs)
{
    math::matrix<3, 3, double> c;
    for (int k = 0; k < 3; ++k) {
        const vector3 column = world_controls[static_cast<size_t>(k) + 1] - world_controls[0];
        for (int r = 0; r < 3; ++r)
            c(r, k) = column[r];
    }
    svd<3, 3> decomposition(c);
    decomposition.decompose();
    decomposition.reorder();
    // Pseudo-inverse: a flat control-point set (coplanar world points) still yields weights.
    math::matrix<3, 3, double> inverse_w;
    for (int j = 0; j < 3; ++j)
        inverse_w(j, j) = decomposition.w[j] > 1e-8 ? 1.0 / decomposition.w[j] : 0.0;
    const math::matrix<3, 3, double> pseudo_inverse = decomposition.v * inverse_w * decomposition.u.transposed();

    point_weights.resize(pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i) {
        const vector3 alpha = pseudo_inverse * (pairs[i].world - world_controls[0]);
        point_weights[i] = {1.0 - alpha[0] - alpha[1] - alpha[2], alpha[0], alpha[1], alpha[2]};
    }
}

void pose_solver::add_ray_constraints(math::matrix<12, 12, double>& normal, const std::array<double, 4>& weights,
                                      const vector3& ray)
{
    const double dx = ray[0], dy = ray[1], dz = ray[2];
    const double ax = std::fabs(dx), ay = std::fabs(dy), az = std::fabs(dz);
    double row_a[12] = {};
    double row_b[12] = {};
    for (int k = 0; k < 4; ++k) {
        const double w = weights[static_cast<size_t>(k)];
        double* a = row_a + 3 * k;
        double* b = row_b + 3 * k;
        // The two rows of d x X = 0 that contain the ray's dominant component.
        if (ax > ay && ax > az) {
            a[0] = -w * dz, a[1] = 0.0, a[2] = w * dx;
            b[0] = -w * dy, b[1] = w * dx, b[2] = 0.0;
        } else if (ay > az) {
            a[0] = 0.0, a[1] = -w * dz, a[2] = w * dy;
            b[0] = w * dy, b[1] = -w * dx, b[2] = 0.0;
        } else if (az > 0.0) {
            a[0] = 0.0, a[1] = w * dz, a[2] = -w * dy;
            b[0] = w * dz, b[1] = 0.0, b[2] = -w * dx;
        } else {
            return; // a zero ray constrains nothing
        }
    }
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 12; ++c)
            normal(r, c) += row_a[r] * row_a[c] + row_b[r] * row_b[c];
}

void pose_solver::build_distance_matrix(const math::matrix<12, 12, double>& ut, math::matrix<6, 10, double>& l)
{
    for (int r = 0; r < 6; ++r) {
        const int a = pose_solver_detail::control_pairs[r][0];
        const int b = pose_solver_detail::control_pairs[r][1];
        vector3 d[4];
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 3; ++j)
                d[k][j] = ut(11 - k, 3 * a + j) - ut(11 - k, 3 * b + j);
        l(r, 0) = d[0].dot(d[0]);
        l(r, 1) = 2.0 * d[0].dot(d[1]);
        l(r, 2) = d[1].dot(d[1]);
        l(r, 3) = 2.0 * d[0].dot(d[2]);
        l(r, 4) = 2.0 * d[1].dot(d[2]);
        l(r, 5) = d[2].dot(d[2]);
        l(r, 6) = 2.0 * d[0].dot(d[3]);
        l(r, 7) = 2.0 * d[1].dot(d[3]);
        l(r, 8) = 2.0 * d[2].dot(d[3]);
        l(r, 9) = d[3].dot(d[3]);
    }
}

void pose_solver::control_distances(std::array<double, 6>& rho) const
{
    for (int r = 0; r < 6; ++r) {
        const vector3 difference = world_controls[static_cast<size_t>(pose_solver_detail::control_pairs[r][0])] -
                                   world_controls[static_cast<size_t>(pose_solver_detail::control_pairs[r][1])];
        rho[static_cast<size_t>(r)] = difference.dot(difference);
    }
}

void pose_solver::guess_coefficients_4(const math::matrix<6, 10, double>& l, const std::array<double, 6>& rho,
                                       std::array<double, 4>& beta)
{
    static constexpr int columns[4] = {0, 1, 3, 6};
    const math::vector<4, double> b = pose_solver_detail::solve_columns(l, rho, columns);
    if (b[0] < 0.0) {
        beta[0] = std::sqrt(-b[0]);
        for (int k = 1; k < 4; ++k)
            beta[static_cast<size_t>(k)] = -b[k] / beta[0];
    } else {
        beta[0] = std::sqrt(b[0]);
        for (int k = 1; k < 4; ++k)
            beta[static_cast<size_t>(k)] = b[k] / beta[0];
    }
}

void pose_solver::guess_coefficients_2(const math::matrix<6, 10, double>& l, const std::array<double, 6>& rho,
                                       std::array<double, 4>& beta)
{
    static constexpr int columns[3] = {0, 1, 2};
    const math::vector<3, double> b = pose_solver_detail::solve_columns(l, rho, columns);
    pose_solver_detail::first_two_coefficients(b[0], b[1], b[2], beta);
    beta[2] = 0.0;
    beta[3] = 0.0;
}

void pose_solver::guess_coefficients_3(const math::matrix<6, 10, double>& l, const std::array<double, 6>& rho,
                                       std::array<double, 4>& beta)
{
    static constexpr int columns[5] = {0, 1, 2, 3, 4};
    const math::vector<5, double> b = pose_solver_detail::solve_columns(l, rho, columns);
    pose_solver_detail::first_two_coefficients(b[0], b[1], b[2], beta);
    beta[2] = b[3] / beta[0];
    beta[3] = 0.0;
}

void pose_solver::linearise_distances(const math::matrix<6, 10, double>& l, const std::array<double, 6>& rho,
                                      const std::array<double, 4>& beta, math::matrix<6, 4, double>& a,
                                      std::array<double, 6>& b)
{
    const double b0 = beta[0], b1 = beta[1], b2 = beta[2], b3 = beta[3];
    const double products[10] = {b0 * b0, b0 * b1, b1 * b1, b0 * b2, b1 * b2,
                                 b2 * b2, b0 * b3, b1 * b3, b2 * b3, b3 * b3};
    for (int i = 0; i < 6; ++i) {
        const double* r = &l(i, 0);
        a(i, 0) = 2.0 * r[0] * b0 + r[1] * b1 + r[3] * b2 + r[6] * b3;
        a(i, 1) = r[1] * b0 + 2.0 * r[2] * b1 + r[4] * b2 + r[7] * b3;
        a(i, 2) = r[3] * b0 + r[4] * b1 + 2.0 * r[5] * b2 + r[8] * b3;
        a(i, 3) = r[6] * b0 + r[7] * b1 + r[8] * b2 + 2.0 * r[9] * b3;
        double predicted = 0.0;
        for (int k = 0; k < 10; ++k)
            predicted += r[k] * products[k];
        b[static_cast<size_t>(i)] = rho[static_cast<size_t>(i)] - predicted;
    }
}

void pose_solver::refine_coefficients(const math::matrix<6, 10, double>& l, const std::array<double, 6>& rho,
                                      std::array<double, 4>& beta)
{
    for (int iteration = 0; iteration < 6; ++iteration) {
        math::matrix<6, 4, double> a;
        std::array<double, 6> b{};
        linearise_distances(l, rho, beta, a, b);
        const math::matrix<4, 4, double> ata = a.transposed() * a;
        math::vector<4, double> atb;
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 6; ++r)
                atb[c] += a(r, c) * b[static_cast<size_t>(r)];
        svd<4, 4> decomposition(ata);
        decomposition.decompose();
        decomposition.reorder();
        math::vector<4, double> dx;
        decomposition.solve(atb, dx, 1e-8);
        if (dx.dot(dx) < 1e-12)
            break;
        for (int k = 0; k < 4; ++k)
            beta[static_cast<size_t>(k)] += dx[k];
    }
}

double pose_solver::pose_from_coefficients(const std::vector<point_ray_pair>& pairs,
                                           const math::matrix<12, 12, double>& ut, const std::array<double, 4>& beta,
                                           matrix34& pose)
{
    camera_controls.assign(4, vector3{});
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += beta[static_cast<size_t>(k)] * ut(11 - k, 3 * i + j);
            camera_controls[static_cast<size_t>(i)][j] = sum;
        }
    camera_points.resize(point_weights.size());
    for (size_t i = 0; i < point_weights.size(); ++i) {
        vector3 point{};
        for (int k = 0; k < 4; ++k)
            point += point_weights[i][static_cast<size_t>(k)] * camera_controls[static_cast<size_t>(k)];
        camera_points[i] = point;
    }
    orient_in_front(pairs);

    matrix3 rotation = matrix3::identity();
    vector3 translation{};
    math::compute_rigid_transform(world_points, camera_points, rotation, translation);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            pose(r, c) = rotation(r, c);
        pose(r, 3) = translation[r];
    }
    return mean_ray_error(pairs, pose);
}

void pose_solver::orient_in_front(const std::vector<point_ray_pair>& pairs)
{
    size_t behind = 0;
    for (size_t i = 0; i < pairs.size() && i < camera_points.size(); ++i)
        if (camera_points[i].dot(pairs[i].ray) < 0.0)
            ++behind;
    if (behind < pairs.size() / 2)
        return;
    for (vector3& point : camera_controls)
        point = -point;
    for (vector3& point : camera_points)
        point = -point;
}

} // namespace vesk::calibration
