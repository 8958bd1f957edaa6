#include "vesk/color/central_difference_gradient.h"
#include "vesk/color/cube_lut_data.h"
#include "vesk/color/histogram_host_buffers.h"

#include "color_test_support.h"
#include "tests/vesk/math/math_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace vesk::color {
namespace {

cube_lut_data counting_grid(int32_t resolution)
{
    cube_lut_data lut;
    lut.lut_res_ = resolution;
    lut.size_ = static_cast<int64_t>(resolution) * resolution * resolution;
    for (int64_t i = 0; i < lut.size_; ++i)
        lut.entries_.push_back(
            {{0.1 * static_cast<double>(i), 0.2 * static_cast<double>(i), 0.3 * static_cast<double>(i)}});
    return lut;
}

TEST(cube_lut_data, get_entry_inside_and_outside_the_grid)
{
    const cube_lut_data lut = counting_grid(2);
    struct entry_case {
        int32_t a, b, c;
        cube_lut_data::rgb expected;
    };
    const entry_case cases[] = {
        {0, 0, 0, {{0, 0, 0}}},       {1, 0, 0, {{0.1, 0.2, 0.3}}}, // a varies fastest
        {0, 1, 0, {{0.2, 0.4, 0.6}}}, {0, 0, 1, {{0.4, 0.8, 1.2}}},
        {-1, 0, 5, {{0, 0.8, 1}}}, // clamped to (0, 0, 1); X below, Z above the grid
        {7, -3, 1, {{1, 0, 1.5}}}, // clamped to (1, 0, 1) = entry 5
    };
    for (const auto& c : cases)
        EXPECT_EQ(lut.get_entry(c.a, c.b, c.c, lut.entries_), c.expected) << c.a << " " << c.b << " " << c.c;
}

TEST(cube_lut_data, get_entry_of_a_grid_that_does_not_fit_its_entries)
{
    cube_lut_data lut = counting_grid(3);
    lut.entries_.resize(10);
    const int before = test::assertion_reports("lut_res_ > 0 && index < static_cast<int64_t>(entries.size())");
    EXPECT_EQ(lut.get_entry(2, 2, 2, lut.entries_), cube_lut_data::rgb{});
    lut.reset();
    EXPECT_EQ(lut.get_entry(0, 0, 0, lut.entries_), cube_lut_data::rgb{});
    EXPECT_EQ(test::assertion_reports("lut_res_ > 0 && index < static_cast<int64_t>(entries.size())"), before + 2);
}

TEST(cube_lut_data, build_lattice_lists_the_grid_red_fastest)
{
    cube_lut_data lut;
    lut.reset(3);
    EXPECT_EQ(lut.lut_res_, 3);
    EXPECT_EQ(lut.get_size(), 27);
    const auto& points = lut.get_sample_points();
    ASSERT_EQ(points.size(), 27u);
    for (int b = 0; b < 3; ++b)
        for (int g = 0; g < 3; ++g)
            for (int r = 0; r < 3; ++r)
                EXPECT_EQ(points[static_cast<size_t>(r + 3 * (g + 3 * b))],
                          (cube_lut_data::rgb{{r / 2.0, g / 2.0, b / 2.0}}))
                    << r << g << b;
}

TEST(cube_lut_data, a_lattice_needs_two_points_per_axis)
{
    const int before = test::assertion_reports("lut_res_ > 1");
    for (int32_t resolution : {1, 0, -2}) {
        cube_lut_data lut;
        lut.reset(resolution);
        EXPECT_TRUE(lut.get_sample_points().empty()) << resolution;
    }
    EXPECT_EQ(test::assertion_reports("lut_res_ > 1"), before + 3);

    // One node per axis: the lowest cell would start before the node list. The colour comes back
    // unchanged and the lattice is reported; too few nodes for the resolution likewise.
    cube_lut_data one;
    one.lut_res_ = 1;
    const std::vector<double> single_node{0.25, 0.5, 0.75};
    EXPECT_EQ(one.sample(single_node, {{0.3, 0.6, 0.9}}), (cube_lut_data::rgb{{0.3, 0.6, 0.9}}));
    cube_lut_data short_nodes;
    short_nodes.lut_res_ = 2;
    EXPECT_EQ(short_nodes.sample(std::vector<double>(23, 1.0), {{1, 1, 1}}), (cube_lut_data::rgb{{1, 1, 1}}));
}

// Nodes of size n, blue fastest, each a function of its lattice colour.
std::vector<double> nodes_of(int n, const std::function<cube_lut_data::rgb(const cube_lut_data::rgb&)>& f)
{
    std::vector<double> nodes;
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b)
            for (int c = 0; c < n; ++c) {
                const auto value = f({{a / (n - 1.0), b / (n - 1.0), c / (n - 1.0)}});
                nodes.insert(nodes.end(), {value[0], value[1], value[2]});
            }
    return nodes;
}

TEST(cube_lut_data, sample_interpolates_trilinearly_and_extrapolates_from_the_border)
{
    cube_lut_data lut;
    lut.lut_res_ = 4;
    const auto identity = nodes_of(4, [](const cube_lut_data::rgb& p) { return p; });
    // An affine table is reproduced exactly by trilinear interpolation, also outside 0..1.
    const auto affine_of = [](const cube_lut_data::rgb& p) {
        return cube_lut_data::rgb{{0.5 * p[0] + 0.2 * p[2], 0.1 + p[1], 1 - p[0] * 0.3}};
    };
    const auto affine = nodes_of(4, affine_of);
    const cube_lut_data::rgb colours[] = {{{0, 0, 0}},        {{1, 1, 1}},        {{0.3, 0.71, 0.05}},    {{1, 0.5, 0}},
                                          {{1.5, -0.2, 0.4}}, {{-0.4, 2.0, 1.0}}, {{0.999, 0.334, 0.666}}};
    for (const auto& p : colours) {
        const auto out = lut.sample(identity, p);
        const auto expected = affine_of(p);
        const auto out_affine = lut.sample(affine, p);
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(out[c], p[c], 1e-12) << p[0] << " " << p[1] << " " << p[2];
            EXPECT_NEAR(out_affine[c], expected[c], 1e-12) << p[0] << " " << p[1] << " " << p[2];
        }
    }
    // A curved table: at p = 1 the last cell is used with fraction 1, so the last node comes back;
    // midway between nodes the two neighbours are averaged.
    const auto squares = nodes_of(3, [](const cube_lut_data::rgb& p) {
        return cube_lut_data::rgb{{p[0] * p[0], p[1] * p[1], p[2] * p[2]}};
    });
    lut.lut_res_ = 3;
    EXPECT_EQ(lut.sample(squares, {{1, 1, 1}}), (cube_lut_data::rgb{{1, 1, 1}}));
    const auto mid = lut.sample(squares, {{0.25, 0.75, 0.5}});
    EXPECT_NEAR(mid[0], 0.125, 1e-12);
    EXPECT_NEAR(mid[1], 0.625, 1e-12);
    EXPECT_NEAR(mid[2], 0.25, 1e-12);
}

TEST(cube_lut_data, reset_empties_the_table)
{
    cube_lut_data lut = counting_grid(3);
    lut.sample_points_.resize(27);
    lut.reset();
    EXPECT_EQ(lut.lut_res_, 0);
    EXPECT_EQ(lut.get_size(), 0);
    EXPECT_TRUE(lut.entries_.empty());
    EXPECT_TRUE(lut.get_sample_points().empty());
}

TEST(cube_lut_data, fit_objective_returns_the_cost_and_its_central_difference_gradient)
{
    cube_lut_data lut = counting_grid(2);
    // Distance of the candidate to the table's entries, flattened.
    const lut_fit_cost cost = [](const cube_lut_data& data, const std::vector<double>& x) {
        double sum = 0;
        for (size_t i = 0; i < x.size(); ++i) {
            const double d = x[i] - data.entries_[i / 3][static_cast<int>(i % 3)];
            sum += d * d;
        }
        return sum;
    };
    const lut_fit_objective objective = lut.fit_objective(cost);
    const std::vector<double> x{1, 0, 0, 0, 0, 0.3};
    std::vector<double> gradient{42};
    EXPECT_NEAR(objective(x, gradient), 1 + 0.01 + 0.04, 1e-15);
    const std::vector<double> expected{2, 0, 0, -0.2, -0.4, 0};
    ASSERT_EQ(gradient.size(), x.size());
    for (size_t i = 0; i < x.size(); ++i)
        EXPECT_NEAR(gradient[i], expected[i], 1e-6) << i;
}

TEST(central_difference_gradient, probes_a_copy_and_sizes_the_gradient)
{
    std::vector<double> seen_first;
    const auto cost = [&seen_first](const std::vector<double>& x) {
        if (seen_first.empty())
            seen_first = x;
        return x[0] * x[0] * x[0] + 3 * x[1];
    };
    const std::vector<double> x{2, 5};
    std::vector<double> gradient(5, 9.0);
    EXPECT_EQ(central_difference_gradient(cost, x, gradient, 1e-4), 23.0);
    EXPECT_EQ(seen_first, x);
    ASSERT_EQ(gradient.size(), 2u);
    EXPECT_NEAR(gradient[0], 12.0, 1e-7);
    EXPECT_NEAR(gradient[1], 3.0, 1e-9);
}

TEST(histogram_host_buffers, release_frees_what_is_there)
{
    histogram_host_buffers empty;
    empty.sizes[0] = 256;
    empty.sizes[2] = 4;
    empty.release();
    EXPECT_EQ(empty.sizes[0], 0u);
    EXPECT_EQ(empty.sizes[2], 0u);

    histogram_host_buffers buffers;
    buffers.buffers[0] = std::malloc(1024);
    buffers.buffers[3] = std::malloc(16);
    buffers.sizes[1] = 1024;
    buffers.release();
    for (void* buffer : buffers.buffers)
        EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(buffers.sizes[1], 0u);
    buffers.release(); // twice is harmless

    histogram_host_buffers owned; // the destructor frees what is left (LeakSanitizer checks)
    owned.buffers[2] = std::malloc(64);
}

} // namespace
} // namespace vesk::color
