#include "vesk/calibration/lbfgs.h"

#include "tests/qel_libs/calibration_core/calibration_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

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

// An ill-conditioned quadratic with its minimum at (1, 2, ..., n).
double quadratic(const std::vector<double>& x, std::vector<double>& g)
{
    double f = 0.0;
    g.resize(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        const double scale = 1.0 + 10.0 * static_cast<double>(i);
        const double d = x[i] - static_cast<double>(i + 1);
        f += 0.5 * scale * d * d;
        g[i] = scale * d;
    }
    return f;
}

TEST(lbfgs, presets_by_kind)
{
    struct kind_case {
        int kind;
        int m;
        bool conjugate;
        bool diagonal;
    };
    const kind_case cases[] = {{0, 0, false, false}, {1, 0, true, false}, {2, 7, true, true},
                               {3, 7, false, false}, {4, 7, false, true}, {99, 7, false, false}};
    for (const kind_case& c : cases) {
        const LBFGS::parameters p(c.kind);
        EXPECT_EQ(p.m, c.m) << c.kind;
        EXPECT_EQ(p.conjugate, c.conjugate) << c.kind;
        EXPECT_EQ(p.diagonal, c.diagonal) << c.kind;
        EXPECT_EQ(p.max_iterations, 10000u);
        EXPECT_EQ(p.ftol, 1e-4);
        EXPECT_EQ(p.wolfe, 0.9);
        EXPECT_FALSE(p.parallel);
    }
}

TEST(lbfgs, every_kind_minimises_smooth_functions)
{
    for (int kind = 0; kind <= 4; ++kind) {
        LBFGS::parameters p(kind);
        p.max_iterations = kind <= 1 ? 200000u : 2000u;
        LBFGS::minimizer minimizer(p);
        std::vector<double> x(6, 0.0);
        const LBFGS::result r = minimizer.minimize(x, quadratic, {});
        EXPECT_TRUE(r.success) << "kind " << kind << " status " << r.status;
        for (size_t i = 0; i < x.size(); ++i)
            EXPECT_NEAR(x[i], static_cast<double>(i + 1), 1e-6) << "kind " << kind;

        if (kind >= 2) {
            std::vector<double> y = rosenbrock_start(2);
            const LBFGS::result rr = minimizer.minimize(y, rosenbrock, {});
            EXPECT_TRUE(rr.success) << "kind " << kind << " status " << rr.status;
            EXPECT_NEAR(y[0], 1.0, 1e-6) << "kind " << kind;
            EXPECT_NEAR(y[1], 1.0, 1e-6) << "kind " << kind;
            EXPECT_LT(rr.fx, 1e-12);
        }
    }
}

TEST(lbfgs, empty_vector_fails_without_evaluating)
{
    LBFGS::minimizer minimizer(LBFGS::parameters(4));
    std::vector<double> x;
    int calls = 0;
    const LBFGS::result r = minimizer.minimize(x,
                                               [&](const std::vector<double>&, std::vector<double>&) {
                                                   ++calls;
                                                   return 0.0;
                                               },
                                               {});
    EXPECT_EQ(r.status, 5);
    EXPECT_FALSE(r.success);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(r.fx, std::numeric_limits<double>::max());
}

// A start at a minimum is a success at once, not a failed line search.
TEST(lbfgs, stationary_start_is_success)
{
    for (int kind = 0; kind <= 4; ++kind) {
        LBFGS::minimizer minimizer(LBFGS::parameters{kind});
        std::vector<double> x = {1.0, 2.0, 3.0};
        int calls = 0;
        int callbacks = 0;
        const LBFGS::result r = minimizer.minimize(
            x,
            [&](const std::vector<double>& point, std::vector<double>& g) {
                ++calls;
                return quadratic(point, g);
            },
            [&](const LBFGS::IterationInfo&) {
                ++callbacks;
                return true;
            });
        EXPECT_TRUE(r.success) << kind;
        EXPECT_EQ(r.status, 0) << kind;
        EXPECT_EQ(r.iterations, 0) << kind;
        EXPECT_EQ(r.fx, 0.0);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(callbacks, 0);
        EXPECT_EQ(x, (std::vector<double>{1.0, 2.0, 3.0}));
    }
}

TEST(lbfgs, callback_stops_the_run)
{
    LBFGS::minimizer minimizer(LBFGS::parameters(4));
    std::vector<double> x = rosenbrock_start(4);
    int seen_iteration = 0;
    double seen_fx = 0.0;
    const LBFGS::result r = minimizer.minimize(x, rosenbrock, [&](const LBFGS::IterationInfo& info) {
        seen_iteration = info.iteration;
        seen_fx = info.fx;
        EXPECT_EQ(&info.x, &x);
        std::vector<double> g;
        EXPECT_NEAR(info.gradient_norm, std::sqrt([&] {
                        rosenbrock(info.x, g);
                        double s = 0;
                        for (double v : g)
                            s += v * v;
                        return s;
                    }()),
                    1e-9);
        return false;
    });
    EXPECT_EQ(r.status, 7);
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.iterations, 1);
    EXPECT_EQ(seen_iteration, 1);
    EXPECT_EQ(r.fx, seen_fx);
}

// The iteration limit is the number of iterations run, not one less.
TEST(lbfgs, iteration_limit_is_exact)
{
    for (uint32_t limit : {0u, 1u, 3u, 10u}) {
        LBFGS::parameters p(4);
        p.max_iterations = limit;
        LBFGS::minimizer minimizer(p);
        std::vector<double> x = rosenbrock_start(2);
        int callbacks = 0;
        const LBFGS::result r = minimizer.minimize(x, rosenbrock, [&](const LBFGS::IterationInfo&) {
            ++callbacks;
            return true;
        });
        EXPECT_EQ(r.status, 3) << limit;
        EXPECT_FALSE(r.success);
        EXPECT_EQ(r.iterations, static_cast<int32_t>(limit));
        EXPECT_EQ(callbacks, static_cast<int>(limit));
        std::vector<double> g;
        EXPECT_EQ(r.fx, rosenbrock(x, g)) << "fx belongs to the returned point";
    }
}

TEST(lbfgs, history_is_limited_to_the_variable_count)
{
    LBFGS::parameters p(4);
    p.m = 50;
    LBFGS::minimizer minimizer(p);
    std::vector<double> x(3, 0.0);
    const LBFGS::result r = minimizer.minimize(x, quadratic, {});
    EXPECT_TRUE(r.success);
    EXPECT_EQ(minimizer.get_parameters().m, 3);
    EXPECT_EQ(r.params.m, 3);
}

// A gradient that disagrees with the values makes the line search fail; the run then returns the
// lowest point it evaluated, never a worse last trial.
TEST(lbfgs, failed_line_search_returns_the_best_point)
{
    for (int kind = 0; kind <= 4; ++kind) {
        LBFGS::minimizer minimizer(LBFGS::parameters{kind});
        std::vector<double> x = {3.0, -2.0};
        std::vector<std::pair<std::vector<double>, double>> evaluations;
        // f = |x|^2, with a gradient 1e5 times too steep: every trial lowers f, but none lowers it as
        // much as the slope promises, and the search falls back to its start.
        auto steep = [&](const std::vector<double>& point, std::vector<double>& g) {
            g = {2e5 * point[0], 2e5 * point[1]};
            const double f = point[0] * point[0] + point[1] * point[1];
            evaluations.emplace_back(point, f);
            return f;
        };
        const LBFGS::result r = minimizer.minimize(x, steep, {});
        ASSERT_EQ(r.status, 4) << kind;
        EXPECT_FALSE(r.success);
        double best = evaluations.front().second;
        std::vector<double> best_point = evaluations.front().first;
        for (const auto& [point, value] : evaluations)
            if (value < best) {
                best = value;
                best_point = point;
            }
        EXPECT_LT(best, 13.0) << kind;
        EXPECT_EQ(r.fx, best) << kind;
        EXPECT_EQ(x, best_point) << kind;
        EXPECT_GT(evaluations.back().second, r.fx) << kind << ": the last trial was worse";
    }
}

// Objectives with regions of negative curvature: the conjugate variants accept steps whose slope
// grew steeper, so pairs with y.s <= 0 reach the update. Every variant still converges with finite
// values: such a pair is dropped instead of turning the scaling negative or not a number.
TEST(lbfgs, negative_curvature_pairs_do_not_break_the_update)
{
    // -cos is concave between pi/2 and pi: descending from there, the slope grows steeper.
    auto ridge = [](const std::vector<double>& x, std::vector<double>& g) {
        double f = 0.0;
        g.resize(x.size());
        for (size_t i = 0; i < x.size(); ++i) {
            f += -std::cos(x[i]) + 0.3 * std::sin(3.0 * x[i]) * 0.1;
            g[i] = std::sin(x[i]) + 0.09 * std::cos(3.0 * x[i]);
        }
        return f;
    };
    int negative_pairs = 0;
    for (int kind = 0; kind <= 4; ++kind) {
        for (double start : {2.0, 2.6, 3.0, -2.4}) {
            LBFGS::parameters p(kind);
            p.epsilon = 1e-7; // above the rounding floor of these O(1) values
            LBFGS::minimizer minimizer(p);
            std::vector<double> x(5);
            for (size_t i = 0; i < x.size(); ++i)
                x[i] = start + 0.02 * static_cast<double>(i);
            std::vector<double> previous_x, previous_g;
            const LBFGS::result r = minimizer.minimize(x, ridge, [&](const LBFGS::IterationInfo& info) {
                if (!previous_x.empty()) {
                    double ys = 0.0;
                    for (size_t i = 0; i < info.x.size(); ++i)
                        ys += (info.x[i] - previous_x[i]) * (info.gradient[i] - previous_g[i]);
                    if (ys <= 0.0)
                        ++negative_pairs;
                }
                previous_x = info.x;
                previous_g = info.gradient;
                return true;
            });
            EXPECT_TRUE(r.success) << "kind " << kind << " start " << start << " status " << r.status;
            EXPECT_TRUE(std::isfinite(r.fx));
            std::vector<double> g;
            ridge(x, g);
            for (double v : g)
                EXPECT_LT(std::fabs(v), 1e-6) << "kind " << kind << " start " << start;
        }
    }
    EXPECT_GT(negative_pairs, 0) << "the test function must produce pairs without positive curvature";
}

TEST(lbfgs, parallel_loops_reach_the_same_minimum)
{
    // A separable quadratic long enough for the team to take part.
    auto bowl = [](const std::vector<double>& x, std::vector<double>& g) {
        double f = 0.0;
        g.resize(x.size());
        for (size_t i = 0; i < x.size(); ++i) {
            const double scale = 1.0 + static_cast<double>(i % 5);
            const double d = x[i] - 0.5;
            f += 0.5 * scale * d * d;
            g[i] = scale * d;
        }
        return f;
    };
    LBFGS::parameters p(4);
    p.parallel = true;
    LBFGS::minimizer parallel(p);
    LBFGS::minimizer serial(LBFGS::parameters(4));
    std::vector<double> a(20000, 0.0);
    std::vector<double> b = a;
    const LBFGS::result ra = parallel.minimize(a, bowl, {});
    const LBFGS::result rb = serial.minimize(b, bowl, {});
    EXPECT_TRUE(ra.success) << ra.status;
    EXPECT_TRUE(rb.success) << rb.status;
    EXPECT_NEAR(ra.fx, rb.fx, 1e-12);
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR(a[i], 0.5, 1e-6) << i;
}

// The same minimum as SciPy's L-BFGS-B on the Rosenbrock function.
TEST(lbfgs, rosenbrock_agrees_with_scipy)
{
    REQUIRE_REFERENCE();
    for (size_t n : {2u, 10u, 50u}) {
        std::vector<double> x = rosenbrock_start(n);
        std::vector<double> input = {static_cast<double>(n)};
        input.insert(input.end(), x.begin(), x.end());
        const std::vector<double> reference = vesk::calibration::test::run_reference("rosenbrock", input);
        ASSERT_EQ(reference.size(), n + 2);

        LBFGS::minimizer minimizer(LBFGS::parameters(4));
        const LBFGS::result r = minimizer.minimize(x, rosenbrock, {});
        EXPECT_TRUE(r.success) << n;
        for (size_t i = 0; i < n; ++i)
            EXPECT_NEAR(x[i], reference[i], 1e-5) << "n " << n << " component " << i;
        EXPECT_NEAR(r.fx, reference[n], 1e-9);
        // Iteration counts are of the same order (printed for the report).
        std::printf("rosenbrock n=%zu: ours %d iterations, scipy L-BFGS-B %d\n", n, r.iterations,
                    static_cast<int>(reference[n + 1]));
    }
}

} // namespace
