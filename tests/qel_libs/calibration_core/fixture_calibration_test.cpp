#include "vesk/calibration/fixture_calibration.h"

#include "tests/qel_libs/calibration_core/calibration_test_support.h"
#include "vesk/calibration/solver_random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vesk::calibration {
namespace {

using test::rotation_from_vector;

constexpr double pi = 3.14159265358979323846;

// Uniform in [low, high] from the solvers' generator.
double uniform(solver_random& random, double low, double high)
{
    return low + (high - low) * static_cast<double>(random.next()) / solver_random::max_value;
}

matrix34 make_pose(const vector3& rotation_vector, const vector3& translation)
{
    const matrix3 r = rotation_from_vector(rotation_vector);
    matrix34 pose;
    for (int row = 0; row < 3; ++row) {
        for (int c = 0; c < 3; ++c)
            pose(row, c) = r(row, c);
        pose(row, 3) = translation[row];
    }
    return pose;
}

double pose_distance(const matrix34& a, const matrix34& b)
{
    double sum = 0.0;
    for (int i = 0; i < 12; ++i)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(sum);
}

// Aims of a fixture placed at `pose` whose beam leaves the head along H (a, 1, b): random pan and
// tilt, a point 2 to 8 units along the beam, carried back into the world. Angle noise in radians.
std::vector<fixture_measurement> aim_fixture(const matrix34& pose, const vector2& offsets, bool pan_inverted, int count,
                                             uint32_t seed, double angle_noise = 0.0)
{
    solver_random random(seed);
    std::vector<fixture_measurement> measurements;
    for (int i = 0; i < count; ++i) {
        fixture_measurement m;
        m.pan = uniform(random, -pi, pi);
        m.tilt = uniform(random, 0.2, 2.2);
        const vector3 beam =
            fixture_head_rotation(m.pan, m.tilt, pan_inverted) * vector3{{offsets[0], 1.0, offsets[1]}};
        const vector3 q = math::vector3_normalized(beam) * uniform(random, 2.0, 8.0);
        // p = R^T (q - t)
        for (int c = 0; c < 3; ++c) {
            m.point[c] = 0.0;
            for (int r = 0; r < 3; ++r)
                m.point[c] += pose(r, c) * (q[r] - pose(r, 3));
        }
        m.pan += uniform(random, -angle_noise, angle_noise);
        m.tilt += uniform(random, -angle_noise, angle_noise);
        measurements.push_back(m);
    }
    return measurements;
}

const matrix34 truth = make_pose(vector3{{0.4, -1.1, 0.3}}, vector3{{0.8, -2.5, 5.0}});

TEST(fixture_calibration, head_rotation)
{
    const vector3 x{{1, 0, 0}}, y{{0, 1, 0}}, z{{0, 0, 1}};
    const struct {
        double pan, tilt;
        bool inverted;
        vector3 in, out;
    } cases[] = {
        {0.0, 0.0, false, x, x},       {0.0, 0.0, true, z, z},        {pi / 2, 0.0, false, y, y},
        {pi / 2, 0.0, false, x, -z},   {pi / 2, 0.0, true, x, z},     {0.0, pi / 2, false, y, z},
        {pi / 2, pi / 2, false, y, x}, {pi / 2, pi / 2, true, y, -x},
    };
    for (const auto& c : cases) {
        const vector3 out = fixture_head_rotation(c.pan, c.tilt, c.inverted) * c.in;
        EXPECT_LT((out - c.out).length(), 1e-15) << c.pan << " " << c.tilt << " " << c.inverted;
    }
    EXPECT_EQ(fixture_head_rotation(0.0, 0.0, true), matrix3::identity());

    const fixture_calibration_flags defaults;
    EXPECT_TRUE(defaults.pan_inverted);
    EXPECT_FALSE(defaults.estimate_beam_offsets);
    const fixture_calibration_result start;
    EXPECT_EQ(start.error, std::numeric_limits<double>::max());
    EXPECT_EQ(start.pose, matrix34::identity());
    EXPECT_EQ(start.beam_offsets, vector2{});
}

TEST(fixture_calibration, direction_pairs_follow_the_measurements)
{
    const std::vector<fixture_measurement> measurements = aim_fixture(truth, {}, false, 5, 3);
    for (const bool inverted : {false, true}) {
        const std::vector<direction_pair> pairs = fixture_direction_pairs({inverted, false}, measurements);
        ASSERT_EQ(pairs.size(), measurements.size());
        for (size_t i = 0; i < pairs.size(); ++i) {
            EXPECT_EQ(pairs[i].first, measurements[i].point);
            const vector3 expected =
                fixture_head_rotation(measurements[i].pan, measurements[i].tilt, inverted) * vector3{{0, 1, 0}};
            EXPECT_LT((pairs[i].second - expected).length(), 1e-15);
        }
    }
}

// Fixtures aimed with exact angles give their pose (and beam offsets) back.
TEST(fixture_calibration, recovers_known_poses_and_offsets)
{
    const struct {
        bool inverted, estimate;
        vector2 offsets;
        int count;
        matrix34 pose;
    } cases[] = {
        {false, false, {}, 6, truth},
        {true, false, {}, 4, truth},
        {true, true, {}, 8, truth},
        {false, true, {{0.03, -0.02}}, 10, truth},
        {true, true, {{-0.05, 0.04}}, 12, make_pose(vector3{{-2.0, 0.3, 0.9}}, vector3{{-4.0, 1.0, 0.5}})},
    };
    uint32_t seed = 11;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "inverted " << c.inverted << " estimate " << c.estimate << " count "
                                        << c.count);
        const fixture_calibration_flags flags{c.inverted, c.estimate};
        fixture_calibration_result result;
        ASSERT_TRUE(calibrate_fixture(flags, aim_fixture(c.pose, c.offsets, c.inverted, c.count, seed++), result));
        EXPECT_LT(pose_distance(result.pose, c.pose), 1e-4);
        EXPECT_LT(result.error, 1e-6);
        EXPECT_NEAR(result.beam_offsets[0], c.offsets[0], 1e-5);
        EXPECT_NEAR(result.beam_offsets[1], c.offsets[1], 1e-5);
    }
}

// Angles read with a tenth of a degree of noise still place the fixture within centimetres.
TEST(fixture_calibration, noisy_angles)
{
    const double noise = 0.1 * pi / 180.0;
    for (const bool estimate : {false, true}) {
        SCOPED_TRACE(estimate);
        const vector2 offsets = estimate ? vector2{{0.02, 0.03}} : vector2{};
        fixture_calibration_result result;
        ASSERT_TRUE(calibrate_fixture({false, estimate}, aim_fixture(truth, offsets, false, 20, 77, noise), result));
        double rotation = 0.0, translation = 0.0;
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c)
                rotation = std::max(rotation, std::fabs(result.pose(r, c) - truth(r, c)));
            translation = std::max(translation, std::fabs(result.pose(r, 3) - truth(r, 3)));
        }
        EXPECT_LT(rotation, 5e-3);
        EXPECT_LT(translation, 0.03);
        EXPECT_LT(result.error, 3.0 * noise);
        EXPECT_NEAR(result.beam_offsets[0], offsets[0], 5e-3);
        EXPECT_NEAR(result.beam_offsets[1], offsets[1], 5e-3);
    }
}

// A fit that fails is reported, and the caller's result (pose included) stays as it was: refining
// the beam offsets from [I | 0] after a failed fit would hand out a pose bent onto a few directions.
TEST(fixture_calibration, failed_fit_is_reported)
{
    fixture_calibration_result sentinel;
    sentinel.error = 12.5;
    sentinel.pose = make_pose(vector3{{0.1, 0.2, 0.3}}, vector3{{7.0, 8.0, 9.0}});
    sentinel.beam_offsets = vector2{{0.5, -0.5}};
    const auto untouched = [&](const fixture_calibration_result& result) {
        return result.error == sentinel.error && result.pose == sentinel.pose &&
               result.beam_offsets == sentinel.beam_offsets;
    };

    std::vector<fixture_measurement> broken = aim_fixture(truth, {}, true, 8, 5);
    broken[3].tilt = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        std::vector<fixture_measurement> measurements;
    } cases[] = {
        {"none", {}},
        {"three", aim_fixture(truth, {}, true, 3, 5)},
        {"one not a number", broken},
    };
    for (const auto& c : cases) {
        for (const bool estimate : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << " estimate " << estimate);
            fixture_calibration_result result = sentinel;
            EXPECT_FALSE(calibrate_fixture({true, estimate}, c.measurements, result));
            EXPECT_TRUE(untouched(result));
        }
    }
}

// The corrected angles aim the offset beam where the ideal beam pointed.
TEST(fixture_calibration, correct_pan_tilt)
{
    solver_random random(21);
    for (const bool inverted : {false, true}) {
        for (int i = 0; i < 20; ++i) {
            const double pan0 = uniform(random, -pi, pi), tilt0 = uniform(random, 0.3, 2.0);
            double pan = pan0, tilt = tilt0;
            correct_pan_tilt(pan, tilt, inverted, vector2{});
            EXPECT_EQ(pan, pan0);
            EXPECT_EQ(tilt, tilt0);

            const vector2 offsets{{uniform(random, -0.08, 0.08), uniform(random, -0.08, 0.08)}};
            correct_pan_tilt(pan, tilt, inverted, offsets);
            const vector3 wanted = fixture_head_rotation(pan0, tilt0, inverted) * vector3{{0, 1, 0}};
            const vector3 beam = fixture_head_rotation(pan, tilt, inverted) * vector3{{offsets[0], 1.0, offsets[1]}};
            EXPECT_LT((math::vector3_normalized(beam) - wanted).length(), 1e-7)
                << "pan " << pan0 << " tilt " << tilt0 << " inverted " << inverted;
            EXPECT_GT(std::fabs(pan - pan0) + std::fabs(tilt - tilt0), 0.0);
        }
    }
}

} // namespace
} // namespace vesk::calibration
