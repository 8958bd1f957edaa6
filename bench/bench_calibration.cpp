// The calibration solvers beside their reference peers, both called from C++ in this program: projecting
// 10^6 points through the camera model beside OpenCV's cv::projectPoints (no Jacobian asked for), and
// L-BFGS on the Rosenbrock function beside LBFGSpp (a C++ L-BFGS on Eigen) with the same history length,
// convergence test and Wolfe coefficients (LBFGSpp's strong-Wolfe line search). Each peer is compared when its Debian package
// (libopencv-dev, liblbfgspp-dev) was found at build time; the program says which one is missing otherwise.
#include "vesk/calibration/lbfgs.h"
#include "vesk/calibration/projection_model.h"

#include "bench/support/bench_report.h"

#include <benchmark/benchmark.h>

#if VESK_BENCH_HAVE_OPENCV
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#endif
#if VESK_BENCH_HAVE_LBFGSPP
#include <Eigen/Core>
#include <LBFGS.h>
#endif

#include <cmath>
#include <cstdio>
#include <exception>
#include <random>
#include <string>
#include <vector>

namespace {

using vesk::calibration::projection_model;
using vesk::calibration::vector2;
using vesk::calibration::vector3;

constexpr size_t point_count = 1000000;

// The camera of both sides: rotation vector (0.1, -0.2, 0.05), t (0.1, 0.2, 0.3), focal 1.2, centred
// principal point, k1 0.05, k2 -0.01.
const double rotation_vector[3] = {0.1, -0.2, 0.05};
projection_model bench_camera()
{
    const vector3 axis_angle{{rotation_vector[0], rotation_vector[1], rotation_vector[2]}};
    const double angle = axis_angle.length();
    const vector3 k = axis_angle * (1.0 / angle);
    vesk::math::matrix<3, 3, double> r;
    const double c = std::cos(angle), s = std::sin(angle);
    const double cross[9] = {0, -k[2], k[1], k[2], 0, -k[0], -k[1], k[0], 0};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r(i, j) = (i == j ? c : 0.0) + s * cross[3 * i + j] + (1.0 - c) * k[i] * k[j];
    return projection_model(1.0, 1.2, 0.0, vector2{}, vector2{{0.05, -0.01}}, r, vector3{{0.1, 0.2, 0.3}});
}

const std::vector<vector3>& bench_points()
{
    static const std::vector<vector3> points = [] {
        std::mt19937 generator(7);
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        std::vector<vector3> out(point_count);
        for (vector3& point : out)
            point = vector3{{unit(generator), unit(generator), unit(generator) + 5.0}};
        return out;
    }();
    return points;
}

void project_all(const projection_model& camera, const std::vector<vector3>& points, std::vector<vector2>& images)
{
    images.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i)
        images[i] = camera.project(points[i]);
}

double rosenbrock(const std::vector<double>& x, std::vector<double>& g)
{
    const size_t n = x.size();
    double f = 0.0;
    g.assign(n, 0.0);
    for (size_t i = 0; i + 1 < n; ++i) {
        const double a = x[i + 1] - x[i] * x[i];
        const double b = 1.0 - x[i];
        f += 100.0 * a * a + b * b;
        g[i] += -400.0 * x[i] * a - 2.0 * b;
        g[i + 1] += 200.0 * a;
    }
    return f;
}

std::vector<double> rosenbrock_start(size_t n)
{
    std::vector<double> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = i % 2 == 0 ? -1.2 : 1.0;
    return x;
}

int minimise_rosenbrock(size_t n)
{
    std::vector<double> x = rosenbrock_start(n);
    LBFGS::minimizer minimizer(LBFGS::parameters(4));
    return minimizer.minimize(x, rosenbrock, {}).iterations;
}

void bm_project_points(benchmark::State& state)
{
    const projection_model camera = bench_camera();
    std::vector<vector2> images;
    for (auto _ : state) {
        project_all(camera, bench_points(), images);
        benchmark::DoNotOptimize(images.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(point_count));
}
BENCHMARK(bm_project_points)->Unit(benchmark::kMillisecond);

void bm_lbfgs_rosenbrock(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    int iterations = 0;
    for (auto _ : state) {
        iterations = minimise_rosenbrock(n);
        benchmark::DoNotOptimize(iterations);
    }
    state.counters["solver_iterations"] = iterations;
}
BENCHMARK(bm_lbfgs_rosenbrock)->Arg(2)->Arg(100)->Unit(benchmark::kMicrosecond);

#if VESK_BENCH_HAVE_OPENCV
void bm_opencv_project_points(benchmark::State& state)
{
    std::vector<cv::Point3d> points;
    points.reserve(point_count);
    for (const vector3& p : bench_points())
        points.emplace_back(p[0], p[1], p[2]);
    // Principal point at the image centre, as the model's normalised positions place it.
    const cv::Matx33d k(1.2, 0.0, 0.5, 0.0, 1.2, 0.5, 0.0, 0.0, 1.0);
    const cv::Vec3d rvec(rotation_vector[0], rotation_vector[1], rotation_vector[2]);
    const cv::Vec3d tvec(0.1, 0.2, 0.3);
    const cv::Vec4d dist(0.05, -0.01, 0.0, 0.0);
    std::vector<cv::Point2d> images;
    for (auto _ : state) {
        cv::projectPoints(points, rvec, tvec, k, dist, images);
        benchmark::DoNotOptimize(images.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(point_count));
}
BENCHMARK(bm_opencv_project_points)->Unit(benchmark::kMillisecond);
#endif

#if VESK_BENCH_HAVE_LBFGSPP
// The same function with Eigen vectors, as LBFGSpp calls it.
struct rosenbrock_eigen {
    double operator()(const Eigen::VectorXd& x, Eigen::VectorXd& g) const
    {
        const Eigen::Index n = x.size();
        double f = 0.0;
        g.setZero(n);
        for (Eigen::Index i = 0; i + 1 < n; ++i) {
            const double a = x[i + 1] - x[i] * x[i];
            const double b = 1.0 - x[i];
            f += 100.0 * a * a + b * b;
            g[i] += -400.0 * x[i] * a - 2.0 * b;
            g[i + 1] += 200.0 * a;
        }
        return f;
    }
};

void bm_lbfgspp_rosenbrock(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    const LBFGS::parameters ours(4);
    LBFGSpp::LBFGSParam<double> param;
    param.m = ours.m;
    param.epsilon = ours.epsilon_abs;
    param.epsilon_rel = ours.epsilon;
    param.max_iterations = static_cast<int>(ours.max_iterations);
    param.max_linesearch = ours.max_linesearch;
    param.ftol = ours.ftol;
    param.wolfe = ours.wolfe;
    param.linesearch = LBFGSpp::LBFGS_LINESEARCH_BACKTRACKING_STRONG_WOLFE;
    LBFGSpp::LBFGSSolver<double, LBFGSpp::LineSearchNocedalWright> solver(param);
    const std::vector<double> start = rosenbrock_start(n);
    rosenbrock_eigen f;
    int iterations = 0;
    for (auto _ : state) {
        Eigen::VectorXd x = Eigen::Map<const Eigen::VectorXd>(start.data(), static_cast<Eigen::Index>(n));
        double fx = 0.0;
        try {
            iterations = solver.minimize(f, x, fx);
        } catch (const std::exception& error) {
            state.SkipWithError((std::string("LBFGSpp stopped: ") + error.what()).c_str());
            break;
        }
        benchmark::DoNotOptimize(fx);
    }
    state.counters["solver_iterations"] = iterations;
}
BENCHMARK(bm_lbfgspp_rosenbrock)->Arg(2)->Arg(100)->Unit(benchmark::kMicrosecond);
#endif

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bench_support::ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    using bench_support::measure;
    using bench_support::ratio_of;
#if VESK_BENCH_HAVE_OPENCV
    reporter.compare("project 10^6 points, ours / OpenCV projectPoints", "bm_project_points",
                     "bm_opencv_project_points", measure::real_time, ratio_of::ours_over_peer, {});
#else
    reporter.note("project 10^6 points, ours / OpenCV projectPoints",
                  "OpenCV not found at build time (install libopencv-dev)");
#endif
    for (const char* n : {"2", "100"}) {
        const std::string label = std::string("L-BFGS Rosenbrock n=") + n + ", ours / LBFGSpp";
#if VESK_BENCH_HAVE_LBFGSPP
        reporter.compare(label, std::string("bm_lbfgs_rosenbrock/") + n, std::string("bm_lbfgspp_rosenbrock/") + n,
                         measure::real_time, ratio_of::ours_over_peer, {});
        std::printf("  iterations: ours %.0f, LBFGSpp %.0f\n",
                    reporter.median(std::string("bm_lbfgs_rosenbrock/") + n, measure::counter, "solver_iterations"),
                    reporter.median(std::string("bm_lbfgspp_rosenbrock/") + n, measure::counter, "solver_iterations"));
#else
        reporter.note(label, "LBFGSpp not found at build time (install liblbfgspp-dev)");
#endif
    }
    benchmark::Shutdown();
    return 0;
}
