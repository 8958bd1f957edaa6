// Camera data records, camera latency, equivalent angles and the quaternion helpers.

#include "vesk/sg/camera_interop_utils.h"
#include "vesk/sg/primitive_factory.h"
#include "vesk/sg/projector.h"
#include "vesk/sg/view_control.h"

#include "tests/support/log_mark.h"
#include "tests/support/well_known_folders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>

namespace vesk::sg {
namespace {

// Projectors read the display device database in the assets folder, registered as start-up registers it.
[[maybe_unused]] const ::testing::Environment* const folders =
    ::testing::AddGlobalTestEnvironment(new vesk::test::well_known_folders);

constexpr double pi = std::numbers::pi;

math::quaternion axis_quaternion(int axis, double angle)
{
    math::quaternion q;
    q.w = std::cos(angle / 2.0);
    (axis == 0 ? q.x : axis == 1 ? q.y : q.z) = std::sin(angle / 2.0);
    return q;
}

TEST(scene_graph_interop, a_camera_fills_the_record_with_swapped_axes_and_its_lens)
{
    auto camera = primitive_factory::create(camera_type, "cam");
    ASSERT_NE(camera, nullptr);
    auto& eye = static_cast<projector&>(*camera);
    view_control& view = eye.get_view_control();
    view.frame = matrix3x4::identity();
    view.frame(0, 3) = 1.0;
    view.frame(1, 3) = 2.0;
    view.frame(2, 3) = 3.0;
    view.pan = 0.0;
    view.tilt = 0.0;
    view.view_fovy = 40.0;
    view.overscan = 0.1;
    view.view_aspect_ratio = 1.5;
    view.calib_interface.set_distortion_k1(0.01);
    view.calib_interface.set_distortion_k2(-0.02);
    eye.projector_resolution = math::vector<2, int32_t>{{1280, 720}};

    std::vector<camera_data> records(1);
    records[0].values[1] = 1234.0;
    matrix3x4 reference = matrix3x4::identity();
    reference(0, 3) = 10.0; // the reference frame moves the world by 10 along x
    camera_interop::fill_camera_data(records, *camera, 2.0, reference);
    const auto& v = records[0].values;
    EXPECT_EQ(v[0], -1.0);
    EXPECT_EQ(v[1], 1234.0);
    EXPECT_EQ(v[2], 1280.0);
    EXPECT_EQ(v[3], 720.0);
    EXPECT_EQ(v[4], 1.5);
    const double vertical = 1.1 * 40.0;
    EXPECT_DOUBLE_EQ(v[6], vertical);
    EXPECT_NEAR(v[5], 2.0 * std::atan(1.5 * std::tan(vertical / 2.0 * pi / 180.0)) * 180.0 / pi, 1e-12);
    // Position x, z, y times the scale.
    EXPECT_DOUBLE_EQ(v[7], 22.0);
    EXPECT_DOUBLE_EQ(v[8], 6.0);
    EXPECT_DOUBLE_EQ(v[9], 4.0);
    // An unturned view becomes the +90 degree turn about y: w = cos 45, y = sin 45 (stored x, z, y).
    EXPECT_NEAR(v[10], std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(v[11], 0.0, 1e-12);
    EXPECT_NEAR(v[12], 0.0, 1e-12);
    EXPECT_NEAR(v[13], std::sqrt(0.5), 1e-12);
    EXPECT_EQ(v[14], 0.01);
    EXPECT_EQ(v[15], -0.02);

    // A pan of 90 degrees adds to the turn: 180 degrees about y.
    view.pan = pi / 2.0;
    camera_interop::fill_camera_data(records, *camera, 1.0, matrix3x4::identity());
    EXPECT_NEAR(std::fabs(v[13]), 1.0, 1e-12);
    EXPECT_NEAR(v[10], 0.0, 1e-12);

    // Outside the virtual-camera family: reported, the record stays.
    vesk::test::log_mark mark;
    auto wall = primitive_factory::create(led_processor_type, "wall");
    const auto before = records[0].values;
    camera_interop::fill_camera_data(records, *wall, 1.0, matrix3x4::identity());
    EXPECT_EQ(records[0].values, before);
    EXPECT_TRUE(mark.any_containing("camera.is_type_of( virtual_camera_type )"));
}

class sample_hub : public camera_latency_source {
public:
    bool get_camera_latency_samples(int camera_id, std::vector<double>& samples) const override
    {
        const auto it = cameras.find(camera_id);
        if (it == cameras.end())
            return false;
        samples = it->second;
        return true;
    }
    std::map<int, std::vector<double>> cameras;
};

TEST(scene_graph_interop, camera_latency_is_the_upper_median_in_milliseconds)
{
    sample_hub hub;
    hub.cameras[1] = {0.03, 0.01, 0.02};
    hub.cameras[2] = {0.04, 0.01, 0.03, 0.02};
    hub.cameras[3] = {};
    EXPECT_NEAR(camera_interop::get_camera_latency(1, &hub), 20.0, 1e-9);
    EXPECT_NEAR(camera_interop::get_camera_latency(2, &hub), 30.0, 1e-9);
    EXPECT_EQ(camera_interop::get_camera_latency(3, &hub), -1000.0);
    EXPECT_EQ(camera_interop::get_camera_latency(4, &hub), -1.0);
    EXPECT_EQ(camera_interop::get_camera_latency(1, nullptr), -1.0);
}

TEST(scene_graph_interop, nearest_equivalent_angle_inside_the_range)
{
    struct angle_case {
        double angle, reference, lower, upper, expected;
    };
    const angle_case cases[] = {
        {10, 350, -180, 540, 370}, {10, 190, 0, 360, 10},    {10, 100, 20, 30, 10},
        {-350, 0, -180, 180, 10},  {700, 0, -360, 360, -20}, {180, 0, -180, 180, 180}, // tie: upward first
        {5, 0, 0, 0, 5},           {0, 0, 0, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(choose_nearest_equivalent_angle(c.angle, c.reference, c.lower, c.upper), c.expected)
            << c.angle << " " << c.reference << " [" << c.lower << ", " << c.upper << "]";
    // Nothing that could not end: a non-finite input gives the angle back.
    EXPECT_TRUE(std::isnan(choose_nearest_equivalent_angle(std::nan(""), 0, -180, 180)));
    EXPECT_EQ(choose_nearest_equivalent_angle(10, 0, -INFINITY, 180), 10);
}

TEST(scene_graph_interop, euler_angles_and_products_of_quaternions)
{
    // Static frame, x then y then z (code 0): the product qz * qy * qx.
    const double a = 0.3, b = -0.7, c = 1.1;
    math::quaternion expected = axis_quaternion(2, c);
    multiply(expected, axis_quaternion(1, b));
    multiply(expected, axis_quaternion(0, a));
    math::quaternion q;
    euler_to_quaternion(q, a, b, c, 0);
    EXPECT_NEAR(q.x, expected.x, 1e-15);
    EXPECT_NEAR(q.y, expected.y, 1e-15);
    EXPECT_NEAR(q.z, expected.z, 1e-15);
    EXPECT_NEAR(q.w, expected.w, 1e-15);

    // Rotating frame (code 1, about z, then the new y, then the new x): the first and third angles swap,
    // qz(a) * qy(b) * qx(c).
    math::quaternion rotating = axis_quaternion(2, a);
    multiply(rotating, axis_quaternion(1, b));
    multiply(rotating, axis_quaternion(0, c));
    euler_to_quaternion(q, a, b, c, 1);
    EXPECT_NEAR(q.x, rotating.x, 1e-15);
    EXPECT_NEAR(q.y, rotating.y, 1e-15);
    EXPECT_NEAR(q.z, rotating.z, 1e-15);
    EXPECT_NEAR(q.w, rotating.w, 1e-15);

    // Odd parity, static z-y-x (inner axis z: 2 << 3, parity 4): qx * qy * qz applied z first.
    math::quaternion zyx = axis_quaternion(0, c);
    multiply(zyx, axis_quaternion(1, b));
    multiply(zyx, axis_quaternion(2, a));
    euler_to_quaternion(q, a, b, c, (2 << 3) | 4);
    EXPECT_NEAR(q.x, zyx.x, 1e-15);
    EXPECT_NEAR(q.y, zyx.y, 1e-15);
    EXPECT_NEAR(q.z, zyx.z, 1e-15);
    EXPECT_NEAR(q.w, zyx.w, 1e-15);

    // Products: i * j = k, j * i = -k.
    math::quaternion i{1, 0, 0, 0};
    multiply(i, math::quaternion{0, 1, 0, 0});
    EXPECT_EQ(i, (math::quaternion{0, 0, 1, 0}));
    math::quaternion j{0, 1, 0, 0};
    multiply(j, math::quaternion{1, 0, 0, 0});
    EXPECT_EQ(j, (math::quaternion{0, 0, -1, 0}));
}

} // namespace
} // namespace vesk::sg
