#include "vesk/calibration_tools/calibration_2d_interface.h"

#include "tests/support/test_support.h"
#include "tests/vesk/calibration_tools/calibration_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace vesk::calibration_tools {
namespace {

using calibration::vector2;
using test::log_watch;

vector2 apply(const calibration::matrix3& h, const vector2& p)
{
    const double w = h(2, 0) * p[0] + h(2, 1) * p[1] + h(2, 2);
    return vector2{{(h(0, 0) * p[0] + h(0, 1) * p[1] + h(0, 2)) / w, (h(1, 0) * p[0] + h(1, 1) * p[1] + h(1, 2)) / w}};
}

// A keystone-like warp of the unit square.
const calibration::matrix3 warp{{0.9, 0.1, 0.05, -0.05, 1.1, 0.02, 0.2, 0.1, 1.0}};

void activate_and_warp(calibration_2d_interface& calibration, const std::vector<int>& indices)
{
    for (int index : indices) {
        calibration.set_current_point_wrapped(index);
        calibration.set_current_destination(apply(warp, calibration.get_source_points()[index]), false);
        calibration.set_current_point_active(true);
    }
}

TEST(calibration_2d_interface, grids_run_column_by_column_and_start_inactive)
{
    calibration_2d_interface calibration;
    EXPECT_EQ(calibration.get_file_name(), "points_2d.dat");
    EXPECT_EQ(calibration.get_source_points().size(), 16u);
    EXPECT_EQ(calibration.get_source_points()[1], (vector2{{0.0, 1.0 / 3.0}}));

    calibration.init_grid(2, 2);
    const std::vector<vector2> corners{vector2{{0, 0}}, vector2{{0, 1}}, vector2{{1, 0}}, vector2{{1, 1}}};
    EXPECT_EQ(calibration.get_source_points(), corners);
    EXPECT_EQ(calibration.get_destination_points(), corners);
    EXPECT_EQ(calibration.get_active_point_flags(), std::vector<bool>(4, false));
    EXPECT_EQ(calibration.get_current_point(), 0);

    calibration.init_grid(3, 2);
    EXPECT_EQ(calibration.get_source_points()[2], (vector2{{0.5, 0.0}}));
    EXPECT_EQ(calibration.get_grid_columns(), 3);
    calibration.init_grid(1, 2);
    EXPECT_EQ(calibration.get_source_points()[1], (vector2{{0.5, 1.0}}));
    calibration.init_grid(0, 5);
    EXPECT_TRUE(calibration.get_source_points().empty());

    calibration.init_grid(2, 2);
    log_watch watch;
    calibration.init_grid(100000, 100000);
    EXPECT_EQ(watch.count(log_level::error, "is too large"), 1);
    EXPECT_EQ(calibration.get_source_points(), corners);

    calibration.set_current_point_wrapped(4);
    EXPECT_EQ(calibration.get_current_point(), 0);
    calibration.set_current_point_wrapped(-1);
    EXPECT_EQ(calibration.get_current_point(), 3);
    calibration.init_grid(0, 0);
    calibration.set_current_point_wrapped(-1);
    EXPECT_EQ(calibration.get_current_point(), -1);
    calibration.set_current_destination(vector2{{0.3, 0.3}}, true);
    EXPECT_TRUE(calibration.get_destination_points().empty());
}

TEST(calibration_2d_interface, homography_from_four_active_points)
{
    calibration_2d_interface calibration;
    calibration.init_grid(3, 3);
    activate_and_warp(calibration, {0, 2, 6});
    calibration.compute_homography();
    EXPECT_FALSE(calibration.get_has_homography());

    activate_and_warp(calibration, {8});
    calibration.compute_homography();
    ASSERT_TRUE(calibration.is_computed());
    const vector2 mapped = apply(calibration.get_homography().h, vector2{{0.25, 0.75}});
    const vector2 expected = apply(warp, vector2{{0.25, 0.75}});
    EXPECT_NEAR(mapped[0], expected[0], 1e-9);
    EXPECT_NEAR(mapped[1], expected[1], 1e-9);
    // The four corners are centred on the middle of the square.
    EXPECT_NEAR(calibration.get_centroid_offset()[0], 0.0, 1e-15);
    EXPECT_NEAR(calibration.get_centroid_offset()[1], 0.0, 1e-15);
    const vector2 back = apply(calibration.get_inverse_homography(), mapped);
    EXPECT_NEAR(back[1], 0.75, 1e-9);

    // With four active points, activating another moves its destination onto the homography's image.
    calibration.set_current_point_wrapped(4);
    calibration.set_current_point_active(true);
    EXPECT_NEAR(calibration.get_destination_points()[4][0], apply(warp, vector2{{0.5, 0.5}})[0], 1e-9);

    // With three active points it stays.
    calibration_2d_interface few;
    few.init_grid(3, 3);
    activate_and_warp(few, {0, 2, 6});
    few.set_current_point_wrapped(4);
    few.set_current_point_active(true);
    EXPECT_EQ(few.get_destination_points()[4], (vector2{{0.5, 0.5}}));
}

TEST(calibration_2d_interface, point_files_load_or_are_refused)
{
    vesk::test::temp_dir folder;
    const std::string path = folder.file("points_2d.dat");
    vesk::test::write_file(path, "2\n0 0\n1 1\n0.1 0.1\n0.9 0.9\n1 1\n");
    calibration_2d_interface calibration(true, path);
    EXPECT_EQ(calibration.get_source_points(), (std::vector<vector2>{vector2{{0, 0}}, vector2{{1, 1}}}));
    EXPECT_EQ(calibration.get_destination_points()[1], (vector2{{0.9, 0.9}}));
    EXPECT_EQ(calibration.get_active_point_flags(), (std::vector<bool>{true, true}));
    EXPECT_EQ(calibration.get_current_point(), 0);
    EXPECT_FALSE(calibration.is_computed()); // two points make no homography

    struct file_case {
        const char* name;
        std::string content;
    };
    for (const file_case& c : {file_case{"absurd count", "2000000000\n0 0\n1 1\n"}, file_case{"negative count", "-2\n"},
                               file_case{"short file", "3\n0 0\n1 1\n0.5 0.5\n0 0\n1 1\n0.5 0.5\n1 1\n"},
                               file_case{"word", "1\n0 zero\n0 0\n1\n"}, file_case{"infinite", "1\n0 inf\n0 0\n1\n"},
                               file_case{"flag", "1\n0 0\n0 0\n7\n"}, file_case{"empty", ""}}) {
        vesk::test::write_file(path, c.content);
        log_watch watch;
        EXPECT_FALSE(calibration.load_points_file()) << c.name;
        EXPECT_EQ(watch.count(log_level::error, "was refused"), 1) << c.name;
        EXPECT_EQ(calibration.get_source_points().size(), 2u) << c.name;
        // A damaged file at construction gives the default grid.
        calibration_2d_interface fresh(true, path);
        EXPECT_EQ(fresh.get_source_points().size(), 16u) << c.name;
    }

    calibration_2d_interface missing(false, folder.file("none.dat"));
    missing.init_grid(2, 2);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(missing.load_points_file());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "error: \nunable to find file : " + folder.file("none.dat") + "\n");
    EXPECT_EQ(missing.get_source_points().size(), 4u);
}

} // namespace
} // namespace vesk::calibration_tools
