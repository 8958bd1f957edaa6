// The calibration solvers beside their reference peers: projecting 10^6 points through the camera
// model beside OpenCV's projectPoints, and L-BFGS on the Rosenbrock function beside SciPy's
// L-BFGS-B. OpenCV and SciPy are timed by the reference script of the calibration tests (python3
// with python3-opencv and python3-scipy); both sides are printed with the ratio ours / peer.
#include "vesk/calibration/lbfgs.h"
#include "vesk/calibration/projection_model.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vesk::calibration::projection_model;
using vesk::calibration::vector2;
using vesk::calibration::vector3;

constexpr size_t point_count = 1000000;

// The camera of the OpenCV timing: rotation vector (0.1, -0.2, 0.05), t (0.1, 0.2, 0.3), focal
// 1.2, centred principal point, k1 0.05, k2 -0.01.
projection_model bench_camera()
{
    const vector3 axis_angle{{0.1, -0.2, 0.05}};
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
    for (auto _ : state)
        benchmark::DoNotOptimize(minimise_rosenbrock(n));
}
BENCHMARK(bm_lbfgs_rosenbrock)->Arg(2)->Arg(100)->Unit(benchmark::kMicrosecond);

// Best of five wall-clock runs of f, in seconds (the same measure the reference script uses).
template <class F>
double best_of_five(F f)
{
    double best = 1e300;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// Runs one timing command of the reference script; empty when python3 or its modules are missing.
std::vector<double> peer_timing(const std::string& command, double argument)
{
    const std::filesystem::path script =
        std::filesystem::path(__FILE__).parent_path().parent_path() / "tests/qel_libs/calibration_core/calibration_reference.py";
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    const std::string in = (folder / ("bench_calibration_in_" + command)).string();
    const std::string out = (folder / ("bench_calibration_out_" + command)).string();
    std::ofstream(in) << argument << "\n";
    const std::string line = "/usr/bin/python3 " + script.string() + " " + command + " " + in + " " + out + " 2>/dev/null";
    std::vector<double> values;
    if (std::system(line.c_str()) == 0) {
        std::ifstream result(out);
        double value = 0.0;
        while (result >> value)
            values.push_back(value);
    }
    std::filesystem::remove(in);
    std::filesystem::remove(out);
    return values;
}

void print_comparison()
{
    const projection_model camera = bench_camera();
    std::vector<vector2> images;
    bench_points();
    const double ours_projection = best_of_five([&] { project_all(camera, bench_points(), images); });
    const std::vector<double> opencv = peer_timing("time_project", static_cast<double>(point_count));
    std::printf("project 10^6 points: ours %.2f ms", ours_projection * 1e3);
    if (!opencv.empty())
        std::printf(", OpenCV projectPoints (python3) %.2f ms, ratio ours/OpenCV %.2f\n", opencv[0] * 1e3,
                    ours_projection / opencv[0]);
    else
        std::printf(", OpenCV not available (python3-opencv)\n");

    for (size_t n : {2u, 100u}) {
        int iterations = 0;
        const double ours = best_of_five([&] { iterations = minimise_rosenbrock(n); });
        const std::vector<double> scipy = peer_timing("time_rosenbrock", static_cast<double>(n));
        std::printf("L-BFGS Rosenbrock n=%zu: ours %.3f ms (%d iterations)", n, ours * 1e3, iterations);
        if (scipy.size() == 2)
            std::printf(", SciPy L-BFGS-B %.3f ms (%d iterations), ratio ours/SciPy %.3f\n", scipy[0] * 1e3,
                        static_cast<int>(scipy[1]), ours / scipy[0]);
        else
            std::printf(", SciPy not available (python3-scipy)\n");
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    print_comparison();
    return 0;
}
