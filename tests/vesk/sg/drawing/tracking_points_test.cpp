// A primitive's tracker points drawn for editing and read back: the selected point yellow, the others coloured
// by their coverage of the model's vertices, distances taken in world space and cut at the radius, following
// the radius and the edited vertex positions when they change.

#include "vesk/sg/mesh.h"
#include "vesk/sg/model_library.h"
#include "vesk/sg/object.h"

#include "tests/support/gl_test_support.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace vesk::sg {
namespace {

constexpr int size = 64;
const std::string cloud_model = "tracking points cloud";

class tracking_points : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (IsSkipped())
            return;
        if (test::gl_core_profile())
            GTEST_SKIP() << "fixed-function drawing needs the compatibility profile";
        // Three vertices without faces, local x 0, 0.2 and 0.5 (world 0, 0.4 and 1 under the scale of 2).
        auto m = std::make_shared<model_3d>();
        for (const vector3& v : {vector3{{0, 0, 0}}, vector3{{0.2, 0, 0}}, vector3{{0.5, 0, 0}}})
            m->add_vertex(v);
        m->update_bounding_box();
        model_library::instance()->name_model(*m, cloud_model);
        model_library::instance()->add_model(m);
        added_model = true;
    }
    void TearDown() override
    {
        if (added_model)
            model_library::instance()->remove_model(cloud_model);
        test::gl_test::TearDown();
    }
    bool added_model = false;
};

TEST_F(tracking_points, points_are_coloured_by_their_coverage_and_the_selected_one_yellow)
{
    object o(cloud_model);
    o.set_scale_abs(vector3{{2, 2, 2}}, false);
    o.set_v_sigma(0.2);
    // Local (0.1, 0.1), (0.45, -0.1) and (-0.3, 0.3): world (0.2, 0.2), (0.9, -0.2) and (-0.6, 0.6); the last
    // one added is selected.
    for (const vector3& p : {vector3{{0.1, 0.1, 0}}, vector3{{0.45, -0.1, 0}}, vector3{{-0.3, 0.3, 0}}})
        o.toggle_point_at(p, false);
    ASSERT_EQ(o.get_selected_point(), 2);

    const double sigma = 0.2;
    const auto coverage = [&](const std::vector<double>& distances) {
        double s = 0;
        for (double d : distances)
            s += std::exp(-d * d / (2 * sigma * sigma));
        return s;
    };
    const auto colour = [](double s) {
        const auto byte = [](double v) { return static_cast<uint8_t>(std::lround(255 * v)); };
        return test::rgba8{byte(1 - s), byte(s), 0, byte(s)};
    };
    // World distances to the vertices (0, 0), (0.4, 0) and (1, 0) that count.
    const double near_first = std::sqrt(0.08);     // point 0 to the first two vertices
    const double to_third = std::sqrt(0.05);       // point 1 to the third vertex
    const double to_moved_third = std::sqrt(0.01); // point 1 to the third vertex moved to local (0.45, -0.05)
    struct step {
        const char* name;
        double radius;
        bool moved_third;
        double s0;
        double s1;
    };
    // Point 1 to the second vertex is 0.539 away: outside the radius 0.5.
    for (const step& c :
         {step{"as built", 0.5, false, coverage({near_first, near_first}), coverage({to_third})},
          step{"a radius of 0.25 leaves point 0 bare", 0.25, false, 0.0, coverage({to_third})},
          step{"edited positions", 0.5, true, coverage({near_first, near_first}), coverage({to_moved_third})}}) {
        SCOPED_TRACE(c.name);
        o.set_v_radius(c.radius);
        if (c.moved_third) {
            std::vector<vertex_info> edited(3);
            edited[0].pos = vector3{{0, 0, 0}};
            edited[1].pos = vector3{{0.2, 0, 0}};
            edited[2].pos = vector3{{0.45, -0.05, 0}};
            o.set_vertex_info(edited, 0);
        }
        test::gl_test_target target(size, size);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_POINT_SMOOTH);
        glPointSize(5);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        o.gl_apply_transformation(true);
        o.draw_tracking_points();
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        EXPECT_EQ(test::take_gl_errors(), "");

        const auto at = [&](double x, double y) {
            return target.pixel(static_cast<int>((x + 1) / 2 * size), static_cast<int>((y + 1) / 2 * size));
        };
        const auto near = [](test::rgba8 a, test::rgba8 b) {
            return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && a.b == b.b && std::abs(a.a - b.a) <= 2;
        };
        EXPECT_PRED2(near, at(0.2, 0.2), colour(c.s0)) << "s = " << c.s0;
        EXPECT_PRED2(near, at(0.9, -0.2), colour(c.s1)) << "s = " << c.s1;
        EXPECT_EQ(at(-0.6, 0.6), (test::rgba8{255, 255, 0, 255}));
    }
}

} // namespace
} // namespace vesk::sg
