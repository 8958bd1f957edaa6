#include "vesk/gl/splines/warp_homography.h"

#include <cmath>
#include <vector>

namespace vesk::gl::splines {

namespace warp_homography_detail {

// Eigen-decomposition of a symmetric 9 x 9 matrix by cyclic Jacobi rotations: on return a holds the
// eigenvalues on its diagonal and v the eigenvectors as columns.
void jacobi_eigen(double a[9][9], double v[9][9])
{
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 9; ++j)
            v[i][j] = i == j ? 1.0 : 0.0;
    for (int sweep = 0; sweep < 100; ++sweep) {
        double off = 0.0;
        for (int p = 0; p < 9; ++p)
            for (int q = p + 1; q < 9; ++q)
                off += a[p][q] * a[p][q];
        if (off < 1e-30)
            return;
        for (int p = 0; p < 9; ++p) {
            for (int q = p + 1; q < 9; ++q) {
                if (a[p][q] == 0.0)
                    continue;
                const double theta = (a[q][q] - a[p][p]) / (2.0 * a[p][q]);
                const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                const double c = 1.0 / std::sqrt(t * t + 1.0);
                const double s = t * c;
                for (int k = 0; k < 9; ++k) {
                    const double akp = a[k][p];
                    const double akq = a[k][q];
                    a[k][p] = c * akp - s * akq;
                    a[k][q] = s * akp + c * akq;
                }
                for (int k = 0; k < 9; ++k) {
                    const double apk = a[p][k];
                    const double aqk = a[q][k];
                    a[p][k] = c * apk - s * aqk;
                    a[q][k] = s * apk + c * aqk;
                }
                for (int k = 0; k < 9; ++k) {
                    const double vkp = v[k][p];
                    const double vkq = v[k][q];
                    v[k][p] = c * vkp - s * vkq;
                    v[k][q] = s * vkp + c * vkq;
                }
            }
        }
    }
}

} // namespace warp_homography_detail

bool estimate_homography(const std::map<int64_t, math::vector<2, double>>& source,
                         const std::map<int64_t, math::vector<2, double>>& destination, std::array<double, 9>& h)
{
    std::vector<std::array<double, 9>> rows;
    std::vector<math::vector<2, double>> sources;
    for (const auto& [key, s] : source) {
        const auto found = destination.find(key);
        if (found == destination.end())
            continue;
        const auto& d = found->second;
        if (!std::isfinite(s.x()) || !std::isfinite(s.y()) || !std::isfinite(d.x()) || !std::isfinite(d.y()))
            return false;
        rows.push_back({s.x(), s.y(), 1, 0, 0, 0, -d.x() * s.x(), -d.x() * s.y(), -d.x()});
        rows.push_back({0, 0, 0, s.x(), s.y(), 1, -d.y() * s.x(), -d.y() * s.y(), -d.y()});
        sources.push_back(s);
    }
    if (sources.size() <= 3)
        return false;
    double ata[9][9] = {};
    for (const auto& row : rows)
        for (int i = 0; i < 9; ++i)
            for (int j = 0; j < 9; ++j)
                ata[i][j] += row[static_cast<size_t>(i)] * row[static_cast<size_t>(j)];
    double vectors[9][9];
    warp_homography_detail::jacobi_eigen(ata, vectors);
    int smallest = 0;
    for (int i = 1; i < 9; ++i)
        if (ata[i][i] < ata[smallest][smallest])
            smallest = i;
    std::array<double, 9> result{};
    double norm = 0.0;
    for (int i = 0; i < 9; ++i) {
        result[static_cast<size_t>(i)] = vectors[i][smallest];
        norm += vectors[i][smallest] * vectors[i][smallest];
    }
    if (!(norm > 0.0) || !std::isfinite(norm))
        return false;
    norm = std::sqrt(norm);
    for (double& value : result)
        value /= norm;
    size_t negative = 0;
    for (const auto& s : sources)
        if (result[6] * s.x() + result[7] * s.y() + result[8] < 0)
            ++negative;
    if (2 * negative >= sources.size())
        for (double& value : result)
            value = -value;
    h = result;
    return true;
}

} // namespace vesk::gl::splines
