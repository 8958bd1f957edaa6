#include "vesk/calibration_tools/calibration_3d_interface.h"

#include "tests/vesk/calibration_tools/calibration_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <sstream>

namespace vesk::calibration_tools {
namespace {

using read_result = calibration_3d_interface::read_result;
using test::log_watch;

std::string to_text(const calibration_3d_interface& calibration)
{
    std::ostringstream out;
    calibration.write_xml(out);
    return out.str();
}

// An interface with every persisted field away from its default.
calibration_3d_interface populated()
{
    calibration_3d_interface calibration = test::calibrated_interface(test::box_points());
    calibration.set_current_point(5);
    calibration.set_current_point_active(false, vector3{{0.5, 0.5, 0}});
    matrix34 pose = matrix34::identity();
    pose(1, 3) = 0.125;
    calibration.set_pose(pose);
    matrix34 freeze = matrix34::identity();
    freeze(0, 3) = 1.0 / 3.0;
    calibration.set_transformation_freeze(freeze, false);
    calibration.set_linked_fixture_id(17);
    calibration.set_distortion_model(1);
    calibration.set_distortion_k1(-0.0625);
    calibration.set_distortion_k2(0.1);
    calibration.set_has_lens_shift(false);
    calibration.set_principal_point_x(0.015);
    calibration.set_principal_point_y(-0.0275);
    calibration.set_pixel_width(0.75);
    calibration.set_priors_position_reference_id(42);
    calibration.set_priors_transformation_selection(3);
    calibration.set_priors_position(1.5, -2.25, 3.0);
    const double orientation[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    calibration.set_priors_orientation(orientation);
    calibration.set_priors_position_deviation(0.3);
    calibration.set_priors_orientation_deviation(0.2);
    calibration.set_priors_lens_type(1);
    calibration.set_priors_focal_mode(2);
    calibration.set_priors_focal_length(1.7);
    calibration.set_priors_focal_length_deviation(0.05);
    calibration.set_priors_use_lens_shift(true);
    calibration.set_priors_lens_shift(vector2{{0.01, 0.02}});
    calibration.set_priors_lens_shift_deviation(vector2{{0.1, 0.2}});
    calibration.set_lens_distortion(true);
    calibration.set_priors_lens_distortion(vector2{{-0.1, 0.01}});
    calibration.set_priors_lens_distortion_deviation(vector2{{0.3, 0.4}});
    calibration.set_priors_role(2);
    calibration.set_priors_ids_to_exclude({3, 9, 4000000000u});
    calibration.set_passive_reference({vector2{{0.25, 0.5}}, vector2{{0.125, 0.875}}});
    return calibration;
}

void expect_same(const calibration_3d_interface& a, const calibration_3d_interface& b)
{
    EXPECT_EQ(a.get_points_3d(false), b.get_points_3d(false));
    EXPECT_EQ(a.get_pixels(), b.get_pixels());
    EXPECT_EQ(a.get_is_active(), b.get_is_active());
    EXPECT_EQ(a.get_current_point(), b.get_current_point());
    EXPECT_EQ(a.get_affine_matrix(), b.get_affine_matrix());
    EXPECT_EQ(a.get_affine_inverse_matrix(), b.get_affine_inverse_matrix());
    EXPECT_EQ(a.get_gl_projection_matrix(), b.get_gl_projection_matrix());
    EXPECT_EQ(a.get_gl_modelview_matrix(), b.get_gl_modelview_matrix());
    EXPECT_EQ(a.get_transformation_freeze(), b.get_transformation_freeze());
    EXPECT_EQ(a.get_pose_transform(), b.get_pose_transform());
    EXPECT_EQ(a.get_pose_inv(), b.get_pose_inv());
    EXPECT_EQ(a.get_intrinsics(), b.get_intrinsics());
    EXPECT_EQ(a.get_is_3d(), b.get_is_3d());
    EXPECT_EQ(a.get_calibration_mode(), b.get_calibration_mode());
    EXPECT_EQ(a.get_linked_fixture_id(), b.get_linked_fixture_id());
    EXPECT_EQ(a.get_distortion_model(), b.get_distortion_model());
    EXPECT_EQ(a.get_distortion_k1(), b.get_distortion_k1());
    EXPECT_EQ(a.get_distortion_k2(), b.get_distortion_k2());
    EXPECT_EQ(a.get_has_lens_shift(), b.get_has_lens_shift());
    EXPECT_EQ(a.get_principal_point(), b.get_principal_point());
    EXPECT_EQ(a.get_pixel_width(), b.get_pixel_width());
    EXPECT_EQ(a.get_priors_position_reference_id(), b.get_priors_position_reference_id());
    EXPECT_EQ(a.get_priors_transformation_selection(), b.get_priors_transformation_selection());
    EXPECT_EQ(a.get_priors_position(), b.get_priors_position());
    EXPECT_EQ(a.get_priors_orientation(), b.get_priors_orientation());
    EXPECT_EQ(a.get_priors_position_deviation(), b.get_priors_position_deviation());
    EXPECT_EQ(a.get_priors_orientation_deviation(), b.get_priors_orientation_deviation());
    EXPECT_EQ(a.get_priors_lens_type(), b.get_priors_lens_type());
    EXPECT_EQ(a.get_priors_focal_mode(), b.get_priors_focal_mode());
    EXPECT_EQ(a.get_priors_focal_length(), b.get_priors_focal_length());
    EXPECT_EQ(a.get_priors_focal_length_deviation(), b.get_priors_focal_length_deviation());
    EXPECT_EQ(a.get_priors_use_lens_shift(), b.get_priors_use_lens_shift());
    EXPECT_EQ(const_cast<calibration_3d_interface&>(a).get_priors_lens_shift(),
              const_cast<calibration_3d_interface&>(b).get_priors_lens_shift());
    EXPECT_EQ(const_cast<calibration_3d_interface&>(a).get_priors_lens_shift_deviation(),
              const_cast<calibration_3d_interface&>(b).get_priors_lens_shift_deviation());
    EXPECT_EQ(a.get_lens_distortion(), b.get_lens_distortion());
    EXPECT_EQ(const_cast<calibration_3d_interface&>(a).get_priors_lens_distortion(),
              const_cast<calibration_3d_interface&>(b).get_priors_lens_distortion());
    EXPECT_EQ(a.get_priors_lens_distortion_deviation(), b.get_priors_lens_distortion_deviation());
    EXPECT_EQ(a.get_priors_role(), b.get_priors_role());
    EXPECT_EQ(a.get_priors_ids_to_exclude(), b.get_priors_ids_to_exclude());
    EXPECT_EQ(a.get_passive_reference(), b.get_passive_reference());
}

TEST(calibration_3d_xml, writing_and_reading_back_keeps_every_field)
{
    const calibration_3d_interface original = populated();
    const std::string text = to_text(original);
    std::istringstream in(text + "<after> 7");
    calibration_3d_interface read;
    ASSERT_EQ(read.read_xml_element(in), read_result::loaded);
    expect_same(original, read);
    EXPECT_EQ(read.get_c_err(), original.get_c_err());
    EXPECT_EQ(read.get_p_err(), original.get_p_err());
    EXPECT_EQ(to_text(read), text);
    std::string after;
    in >> after;
    EXPECT_EQ(after, "<after>");
}

TEST(calibration_3d_xml, written_text_has_the_documented_form)
{
    calibration_3d_interface calibration = populated();
    const std::string text = to_text(calibration);
    EXPECT_EQ(
        text.rfind("<calibration_3d_interface>\n<points_3d_size> 8 </points_3d_size>\n<current_point> 5 "
                   "</current_point>\n<pose_transform> 1 0 0 0\n0 1 0 0.125\n0 0 1 0\n0 0 0 1 </pose_transform>\n",
                   0),
        0u);
    for (const char* piece :
         {"\n</affine_matrix>\n\n<affine_inverse_matrix>\n", "<is_active_list>\n1 1 1 1 1 0 1 1 \n</is_active_list>\n",
          "0 0 0 1</transformation_freeze>\n", "0 0 0 1</plan_projection>\n", " <lens_K1> -0.0625 </lens_K1>\n",
          " <has_lens_shift> 0 </has_lens_shift>\n",
          " <priors_orientation> 0 1 0\n-1 0 0\n0 0 1 </priors_orientation>\n",
          "<priors_ids_to_exclude>\n<id> 3 </id>\n<id> 9 </id>\n<id> -294967296 </id>\n</priors_ids_to_exclude>\n",
          "<passive_reference>\n2\n0.25 0.5\n0.125 0.875\n</passive_reference>\n",
          " <version> 2 </version>\n</calibration_3d_interface>\n"})
        EXPECT_NE(text.find(piece), std::string::npos) << piece;

    // A NaN matrix entry is written as 0.
    matrix34 pose = matrix34::identity();
    pose(0, 3) = std::nan("");
    calibration.set_pose(pose);
    EXPECT_NE(to_text(calibration).find("<pose_transform> 1 0 0 0\n"), std::string::npos);
}

TEST(calibration_3d_xml, non_finite_error_values_round_trip)
{
    calibration_3d_interface calibration = populated();
    const std::string text = to_text(calibration);
    std::string edited = text;
    const size_t at = edited.find("<p_err> ");
    const size_t end = edited.find(" </p_err>");
    edited.replace(at + 8, end - at - 8, "nan");
    std::istringstream in(edited);
    calibration_3d_interface read;
    ASSERT_EQ(read.read_xml_element(in), read_result::loaded);
    EXPECT_TRUE(std::isnan(read.get_p_err()));
    EXPECT_NE(to_text(read).find("<p_err> nan </p_err>"), std::string::npos);
}

TEST(calibration_3d_xml, another_element_leaves_stream_and_interface_alone)
{
    calibration_3d_interface calibration = populated();
    const std::string before = to_text(calibration);
    std::istringstream in("  <calibration_2d_interface> 1 2 3");
    EXPECT_EQ(calibration.read_xml_element(in), read_result::absent);
    EXPECT_TRUE(in.good());
    EXPECT_EQ(in.tellg(), 0);
    EXPECT_EQ(to_text(calibration), before);
}

TEST(calibration_3d_xml, older_and_partial_elements)
{
    const std::vector<vector3> points = test::box_points();
    const std::vector<vector3> images = test::images_of(test::synthetic_camera(), points);
    auto lists = [&](int count, size_t pixel_count) {
        std::ostringstream out;
        out << "<points_3d_size> " << count << " </points_3d_size>\n<points_3d_list>\n";
        for (const vector3& p : points)
            out << p[0] << ' ' << p[1] << ' ' << p[2] << ' ';
        out << "\n</points_3d_list>\n<pixels_list>\n";
        for (size_t i = 0; i < pixel_count; ++i)
            out << std::setprecision(17) << images[i][0] << ' ' << images[i][1] << " 1 ";
        out << "\n</pixels_list>\n<is_active_list>\n1 1 1 1 1 1 1 1\n</is_active_list>\n";
        return out.str();
    };

    // Only the lists: the calibration is computed after reading.
    {
        std::istringstream in("<calibration_3d_interface>\n" + lists(8, 8) +
                              "<current_point> 8 </current_point>\n</calibration_3d_interface>\n");
        calibration_3d_interface read;
        ASSERT_EQ(read.read_xml_element(in), read_result::loaded);
        EXPECT_TRUE(read.get_is_3d());
        EXPECT_LT(read.get_c_err(), 1e-6);
        EXPECT_EQ(read.get_current_point(), 0); // equal to the count
    }
    // Points and pixels that do not pair up (here: no pixels at all) are dropped.
    {
        std::string text = lists(8, 8);
        const size_t from = text.find("<pixels_list>");
        const std::string close = "</pixels_list>\n";
        text.erase(from, text.find(close) + close.size() - from);
        std::istringstream in("<calibration_3d_interface>\n" + text + "</calibration_3d_interface>\n");
        calibration_3d_interface read;
        ASSERT_EQ(read.read_xml_element(in), read_result::loaded);
        EXPECT_TRUE(read.get_points_3d(false).empty());
        EXPECT_TRUE(read.get_pixels().empty());
        EXPECT_TRUE(read.get_is_active().empty());
    }
    // Without <version> the matrices are derived again from the projection; version 2 keeps them.
    {
        const calibration_3d_interface original = test::calibrated_interface(points);
        std::string text = to_text(original);
        const size_t gl = text.find("<gl_projection_matrix>\n") + 23;
        text.replace(gl, text.find(' ', gl) - gl, "9");
        std::istringstream kept(text);
        calibration_3d_interface version_2;
        ASSERT_EQ(version_2.read_xml_element(kept), read_result::loaded);
        EXPECT_EQ(version_2.get_gl_projection_matrix()(0, 0), 9.0);
        text.erase(text.find(" <version> 2 </version>\n"), 24);
        std::istringstream derived(text);
        calibration_3d_interface version_1;
        ASSERT_EQ(version_1.read_xml_element(derived), read_result::loaded);
        EXPECT_EQ(version_1.get_gl_projection_matrix(), original.get_gl_projection_matrix());
    }
    // <rev> negates the projection and its inverse.
    {
        const calibration_3d_interface original = test::calibrated_interface(points);
        std::string text = to_text(original);
        text.insert(text.find("<is_3D>"), "<rev> 1 </rev>\n");
        text.erase(text.find(" <version> 2 </version>\n"), 24);
        std::istringstream in(text);
        calibration_3d_interface read;
        ASSERT_EQ(read.read_xml_element(in), read_result::loaded);
        EXPECT_EQ(read.get_affine_matrix(), original.get_affine_matrix() * -1.0);
    }
}

TEST(calibration_3d_xml, older_points_list_entries_are_kept)
{
    const std::vector<vector3> points = test::box_points();
    const std::vector<vector3> images = test::images_of(test::synthetic_camera(), points);
    std::ostringstream text;
    text << std::setprecision(17) << "<calibration_3d_interface>\n<points_list>\n";
    // Written out of order: the entries are placed by their index.
    for (int i : {3, 0, 1, 2, 7, 4, 5, 6})
        text << "<point_list_iter> " << i << ' ' << points[i][0] << ' ' << points[i][1] << ' ' << points[i][2] << ' '
             << images[i][0] << ' ' << images[i][1] << " 1 </point_list_iter>\n";
    text << "</points_list>\n</calibration_3d_interface>\n";
    std::istringstream in(text.str());
    calibration_3d_interface read;
    ASSERT_EQ(read.read_xml_element(in), read_result::loaded);
    EXPECT_EQ(read.get_points_3d(false), points);
    EXPECT_EQ(read.count_active_points(), 8);
    EXPECT_TRUE(read.get_is_3d());
    EXPECT_LT(read.get_c_err(), 1e-6);
}

TEST(calibration_3d_xml, damaged_elements_are_refused_and_the_document_goes_on)
{
    const std::string good = to_text(populated());
    auto replace = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        return text;
    };
    struct damage_case {
        const char* name;
        std::string text;
        bool truncated;
    };
    const std::string long_token(5000, '7');
    const std::vector<damage_case> cases{
        {"nan in a matrix", replace("<affine_matrix>\n", "<affine_matrix>\nnan "), false},
        {"inf in a point", replace("<points_3d_list>\n", "<points_3d_list>\ninf "), false},
        {"infinite lens term", replace(" <lens_K1> -0.0625 ", " <lens_K1> -inf "), false},
        {"absurd point count", replace("<points_3d_size> 8 ", "<points_3d_size> 2000000000 "), false},
        {"negative point count", replace("<points_3d_size> 8 ", "<points_3d_size> -8 "), false},
        {"count beyond the text", replace("<points_3d_size> 8 ", "<points_3d_size> 900000 "), false},
        {"absurd passive reference count",
         replace("<passive_reference>\n2\n", "<passive_reference>\n18446744073709551615\n"), false},
        {"word for a number", replace(" <pixel_width> 0.75 ", " <pixel_width> wide "), false},
        {"flag out of range", replace("<is_3D> 1 ", "<is_3D> 2 "), false},
        {"integer overflow", replace("<calibration_mode> 0 ", "<calibration_mode> 99999999999 "), false},
        {"token far too long", replace(" <lens_K2> 0.1 ", " <lens_K2> " + long_token + " "), false},
        {"truncated", good.substr(0, good.size() / 2), true},
    };
    for (const damage_case& c : cases) {
        calibration_3d_interface calibration = test::calibrated_interface(test::box_points());
        const std::string before = to_text(calibration);
        log_watch watch;
        std::istringstream in(c.text + "<after> 7\n");
        EXPECT_EQ(calibration.read_xml_element(in), read_result::refused) << c.name;
        EXPECT_EQ(watch.count(log_level::error, "a damaged calibration was refused"), 1) << c.name;
        EXPECT_EQ(to_text(calibration), before) << c.name;
        if (!c.truncated) {
            std::string after;
            in >> after;
            EXPECT_EQ(after, "<after>") << c.name;
        }
    }
}

} // namespace
} // namespace vesk::calibration_tools
