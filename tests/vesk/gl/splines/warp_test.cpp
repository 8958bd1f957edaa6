#include "tests/vesk/gl/splines/splines_test_support.h"

#include "vesk/gl/splines/warp.h"
#include "vesk/gl/splines/warp_homography.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace vesk::gl::splines {
namespace {

using test_support::log_count;

size_t grid_index(const warp& w, int32_t column, int32_t row)
{
    return static_cast<size_t>(column + row * (w.get_x_axis_control_points() + 2));
}

TEST(warp, a_new_warp_is_the_identity)
{
    warp w;
    EXPECT_EQ(w.get_x_axis_control_points(), 3);
    EXPECT_EQ(w.mesh_columns(), 21);
    EXPECT_EQ(w.mesh_rows(), 21);
    ASSERT_EQ(w.control_points().size(), 25u);
    EXPECT_FLOAT_EQ(w.control_points()[0].x, -0.5f); // the border, one step outside
    for (int32_t i = 0; i < w.mesh_rows(); i += 5) {
        for (int32_t j = 0; j < w.mesh_columns(); j += 4) {
            const auto& m = w.mesh()[static_cast<size_t>(j + i * w.mesh_columns())];
            const float u = j == 20 ? 0.9999f : j / 20.0f;
            const float v = i == 20 ? 0.9999f : i / 20.0f;
            EXPECT_NEAR(m.x, u, 1e-5) << j << "," << i;
            EXPECT_NEAR(m.y, v, 1e-5) << j << "," << i;
            EXPECT_FLOAT_EQ(m.u, u);
            EXPECT_FLOAT_EQ(m.v, v);
        }
    }
}

TEST(warp, grid_size_derives_divisors_and_resampling_keeps_the_shape)
{
    warp w;
    w.set_grid_size(5, 4, -1, -1, true);
    EXPECT_EQ(w.get_x_axis_divisor(), 25);
    EXPECT_EQ(w.get_y_axis_divisor(), 32);
    EXPECT_EQ(w.mesh_columns(), 101);
    EXPECT_EQ(w.mesh_rows(), 97);
    EXPECT_EQ(w.mesh().size(), 101u * 97u);

    // Bend the grid, then change the count without reset: new points lie on the old warp.
    w.select_point(0.5f, 1.0f / 3.0f, false);
    w.drag_selected_relative(0.6f, 0.4f, 0.0);
    const warp old = w;
    w.set_x_axis_control_points(3);
    EXPECT_EQ(w.get_x_axis_control_points(), 3);
    EXPECT_EQ(w.get_x_axis_divisor(), 42);
    EXPECT_EQ(w.get_y_axis_divisor(), 32);
    for (int32_t row = 1; row <= 4; ++row) {
        for (int32_t column = 1; column <= 3; ++column) {
            const auto& moved = w.control_points()[grid_index(w, column, row)];
            const auto on_old = old.evaluate((column - 1) / 2.0f, (row - 1) / 3.0f);
            EXPECT_FLOAT_EQ(moved.x, on_old[0]);
            EXPECT_FLOAT_EQ(moved.y, on_old[1]);
        }
    }
    EXPECT_GT(w.control_points()[grid_index(w, 2, 2)].x, 0.55f); // the bend survived

    warp more;
    more.set_grid_size(200, 200, -1, -1, true); // 128 / 200 would be 0 cells per span
    EXPECT_EQ(more.get_x_axis_divisor(), 1);
    EXPECT_EQ(more.mesh_columns(), 200);
    for (const auto& m : more.mesh())
        ASSERT_TRUE(std::isfinite(m.x) && std::isfinite(m.u));
    more.set_grid_size(1, 5, -1, -1, true);
    EXPECT_EQ(more.get_x_axis_control_points(), 200);
}

TEST(warp, resampling_a_bent_warp_puts_the_new_points_on_it)
{
    warp w;
    w.select_index(static_cast<int32_t>(grid_index(w, 2, 2))); // the centre
    w.update_distances();
    w.apply_gaussian_offset(0.1f, -0.05f, 0.3);
    const auto grid = w.resample(5, 5);
    ASSERT_EQ(grid.size(), 49u);
    for (int32_t i = 0; i < 5; ++i) {
        for (int32_t h = 0; h < 5; ++h) {
            const auto expected = w.evaluate(h / 4.0f, i / 4.0f);
            const auto& g = grid[static_cast<size_t>((h + 1) + (i + 1) * 7)];
            EXPECT_FLOAT_EQ(g.x, expected[0]);
            EXPECT_FLOAT_EQ(g.y, expected[1]);
        }
    }
    EXPECT_FLOAT_EQ(grid[static_cast<size_t>(5 + 5 * 7)].x0, 0.9999f);
}

TEST(warp, picking_and_dragging)
{
    warp w;
    const size_t centre = grid_index(w, 2, 2);
    w.select_point(0.52f, 0.49f, false);
    EXPECT_EQ(w.sel_p_index, static_cast<int32_t>(centre));
    EXPECT_TRUE(w.control_points()[centre].sel);
    w.select_point(0.5f, 0.5f, true); // toggling deselects but still picks
    EXPECT_FALSE(w.control_points()[centre].sel);
    EXPECT_EQ(w.sel_p_index, static_cast<int32_t>(centre));

    // Sigma 0 moves the selected point only; sigma > 0 moves all by their Gaussian weight.
    w.select_point(0.5f, 0.5f, false);
    w.drag_selected_relative(0.6f, 0.5f, 0.0);
    EXPECT_FLOAT_EQ(w.control_points()[centre].x, 0.6f);
    EXPECT_FLOAT_EQ(w.control_points()[grid_index(w, 1, 2)].x, 0.0f);
    w.drag_selected_relative(0.7f, 0.5f, 0.5);
    EXPECT_NEAR(w.control_points()[centre].x, 0.7f, 1e-6);
    const float neighbour_weight = static_cast<float>(std::exp(-0.25 / 0.5));
    EXPECT_NEAR(w.control_points()[grid_index(w, 1, 2)].x, 0.1f * neighbour_weight, 1e-6);
    EXPECT_NEAR(w.mesh()[10 + 10 * 21].x, 0.7f, 1e-5); // the mesh follows

    // drag_lines(-1, y) moves the selected point's row up, (x, -1) its column sideways.
    warp lines;
    lines.select_point(0.5f, 0.5f, false);
    lines.drag_lines(-1.0f, 0.6f);
    EXPECT_FLOAT_EQ(lines.control_points()[grid_index(lines, 0, 2)].y, 0.6f);
    EXPECT_FLOAT_EQ(lines.control_points()[grid_index(lines, 2, 1)].y, 0.0f);
    EXPECT_FLOAT_EQ(lines.control_points()[grid_index(lines, 2, 2)].x, 0.5f);
    lines.drag_lines(0.4f, -1.0f);
    EXPECT_FLOAT_EQ(lines.control_points()[grid_index(lines, 2, 0)].x, 0.4f);
    EXPECT_FLOAT_EQ(lines.control_points()[grid_index(lines, 1, 2)].x, 0.0f);
}

TEST(warp, point_colours_show_selection_lines_and_falloff)
{
    warp w;
    w.select_line(0.5f, 0.0f, warp::line_row); // the row through (0.5, 0)
    EXPECT_EQ(w.sel_lx_index, 1);
    w.select_index(-1);
    w.update(0.0);
    const gl_vertex_c4f_v2f* colours = w.point_array().client_data();
    ASSERT_NE(colours, nullptr);
    EXPECT_EQ(colours[grid_index(w, 3, 1)].r, 1.0f); // on the selected row, not selected itself
    EXPECT_EQ(colours[grid_index(w, 3, 2)].r, 0.0f);
    EXPECT_EQ(colours[grid_index(w, 3, 2)].g, 1.0f);
    EXPECT_EQ(w.line_array().vertex_count(), (2u * 3u * 2u) * 2u);
    EXPECT_EQ(w.strip_indices().size(), 20u * 21u * 2u + 2u * 21u - 4u);
}

TEST(warp, text_round_trip)
{
    warp w;
    w.set_grid_size(4, 3, -1, -1, true);
    w.select_point(1.0f / 3.0f, 0.5f, false);
    w.drag_selected_relative(0.4f, 0.55f, 0.0);
    w.is_active = true;
    w.set_selected_line(2, warp::selected_line_y);
    std::stringstream text;
    w.write_xml(text);
    EXPECT_NE(text.str().find(" <warp>  <divisors>  <x_axis_divisor>\n32\n</x_axis_divisor> "), std::string::npos);

    warp read;
    EXPECT_TRUE(read.read_xml(text));
    EXPECT_EQ(read.get_x_axis_control_points(), 4);
    EXPECT_EQ(read.get_y_axis_control_points(), 3);
    EXPECT_EQ(read.get_x_axis_divisor(), 32);
    EXPECT_EQ(read.get_y_axis_divisor(), 42);
    EXPECT_TRUE(read.is_active);
    EXPECT_EQ(read.sel_p_index, w.sel_p_index);
    EXPECT_EQ(read.sel_lx_index, -1);
    EXPECT_EQ(read.sel_ly_index, 2);
    ASSERT_EQ(read.control_points().size(), w.control_points().size());
    for (size_t k = 0; k < w.control_points().size(); ++k) {
        // 6 significant digits.
        EXPECT_NEAR(read.control_points()[k].x, w.control_points()[k].x, 1e-5);
        EXPECT_NEAR(read.control_points()[k].y, w.control_points()[k].y, 1e-5);
        EXPECT_EQ(read.control_points()[k].sel, w.control_points()[k].sel);
    }
    EXPECT_NEAR(read.mesh()[40].x, w.mesh()[40].x, 1e-5);

    std::stringstream other("<not_a_warp> 1");
    EXPECT_TRUE(read.read_xml(other));
    std::string token;
    other >> token;
    EXPECT_EQ(token, "<not_a_warp>");
}

TEST(warp, data_beyond_the_grid_and_bad_text)
{
    warp w;
    // Five rows of five elements on a 5 x 5 grid, then one row and one element too many.
    std::string data = "<data> ";
    for (int r = 0; r < 6; ++r) {
        data += "<row> ";
        for (int e = 0; e < 6; ++e)
            data += "<elem> <x> 0.25 </x> <y> 0.75 </y> <sel> 1 </sel> </elem> ";
        data += "</row> ";
    }
    data += "</data>";
    EXPECT_TRUE(w.read_data(data));
    EXPECT_EQ(w.control_points().size(), 25u);
    EXPECT_FLOAT_EQ(w.control_points()[24].x, 0.25f);

    struct case_t {
        const char* text;
    };
    const case_t cases[] = {
        {" <warp>  <control_points>  <x_axis_control_points>\n100000\n</x_axis_control_points> </control_points> "
         "</warp> "},
        {" <warp>  <divisors>  <x_axis_divisor>\n2000000000\n</x_axis_divisor> </divisors> </warp> "},
        {" <warp>  <divisors>  <x_axis_divisor>\nten\n</x_axis_divisor> </divisors> </warp> "},
        {" <warp>  <control_points>  <cp_data>  <data>  <row>  <elem>  <x>\nnan\n</x> </elem> </row> </data> "
         "</cp_data> </control_points> </warp> "},
        {" <warp>  <is_active> 1 "},
    };
    for (const case_t& c : cases) {
        warp target;
        const int errors = log_count("warp::read_xml");
        std::stringstream in(c.text);
        EXPECT_FALSE(target.read_xml(in)) << c.text;
        EXPECT_GT(log_count("warp::read_xml"), errors) << c.text;
        EXPECT_LE(target.mesh().size(), static_cast<size_t>(warp::max_mesh_vertices)) << c.text;
        EXPECT_EQ(target.get_x_axis_control_points(), 3) << c.text;
    }
    warp picked;
    std::stringstream bad_index(" <warp> <sel_p_index> 99999 </sel_p_index> </warp> ");
    EXPECT_TRUE(picked.read_xml(bad_index));
    EXPECT_EQ(picked.sel_p_index, -1);
}

TEST(warp, homography_maps_the_corners)
{
    const std::map<int64_t, math::vector<2, double>> source = {{1, {0, 0}}, {2, {1, 0}}, {3, {1, 1}}, {4, {0, 1}}};
    const std::map<int64_t, math::vector<2, double>> destination = {
        {1, {-1, -1}}, {2, {1, -0.5}}, {3, {0.5, 0.5}}, {4, {-1, 1}}};
    std::array<double, 9> h{};
    ASSERT_TRUE(estimate_homography(source, destination, h));
    for (const auto& [key, s] : source) {
        const double w = h[6] * s.x() + h[7] * s.y() + h[8];
        EXPECT_GT(w, 0);
        EXPECT_NEAR((h[0] * s.x() + h[1] * s.y() + h[2]) / w, destination.at(key).x(), 1e-9);
        EXPECT_NEAR((h[3] * s.x() + h[4] * s.y() + h[5]) / w, destination.at(key).y(), 1e-9);
    }
    std::map<int64_t, math::vector<2, double>> three(source.begin(), std::next(source.begin(), 3));
    EXPECT_FALSE(estimate_homography(three, destination, h));
}

class warp_drawing_test : public test_support::splines_gl_test {
protected:
    // A 2 x 2 texture: red, green (bottom), blue, white (top).
    GLuint make_texture()
    {
        const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glEnable(GL_TEXTURE_2D);
        return texture;
    }
    void release(GLuint texture)
    {
        glDisable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(1, &texture);
    }
};

TEST_F(warp_drawing_test, the_identity_mesh_draws_the_texture_over_the_target)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const GLuint texture = make_texture();
    warp w;
    w.render(0.0);
    release(texture);
    EXPECT_EQ(at(0.25, 0.25), (vesk::test::rgba8{255, 0, 0, 255}));
    EXPECT_EQ(at(0.75, 0.25), (vesk::test::rgba8{0, 255, 0, 255}));
    EXPECT_EQ(at(0.25, 0.75), (vesk::test::rgba8{0, 0, 255, 255}));
    EXPECT_EQ(at(0.75, 0.75), (vesk::test::rgba8{255, 255, 255, 255}));
}

TEST_F(warp_drawing_test, a_two_by_two_grid_draws_one_quad_through_the_homography)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const GLuint texture = make_texture();
    warp w;
    w.set_grid_size(2, 2, -1, -1, true);
    // Pull the top corners in: a trapezoid with the top from 0.25 to 0.75.
    w.select_index(static_cast<int32_t>(grid_index(w, 1, 2)));
    w.drag_selected_relative(0.25f, 1.0f, 0.0);
    w.select_index(static_cast<int32_t>(grid_index(w, 2, 2)));
    w.drag_selected_relative(0.75f, 1.0f, 0.0);
    w.render(0.0);
    release(texture);
    EXPECT_EQ(w.strip_indices(), (std::vector<uint32_t>{0, 2, 1, 3}));
    EXPECT_EQ(at(0.1, 0.95).a, 0); // cut away at the top left
    EXPECT_EQ(at(0.9, 0.95).a, 0); // and right
    EXPECT_EQ(at(0.05, 0.02), (vesk::test::rgba8{255, 0, 0, 255}));
    EXPECT_EQ(at(0.5, 0.9).a, 255);
    EXPECT_EQ(at(0.95, 0.02), (vesk::test::rgba8{0, 255, 0, 255}));
}

TEST_F(warp_drawing_test, the_grid_overlay_draws_its_points_and_lines)
{
    warp w;
    glLineWidth(3);
    w.draw(0.0, true);
    glLineWidth(1);
    const auto line = at(0.25, 0.5); // on the middle row's line
    EXPECT_EQ(line.g, 255);
    EXPECT_EQ(at(0.25, 0.25).g, 0);
}

} // namespace
} // namespace vesk::gl::splines
