// The hierarchy children of a projected object, drawn through the projector vertex program into an off-screen
// target and read back: which descendants are drawn (visible objects the filter display sees, blockers not
// counted), each at its own world place, through render or through the quick path.

#include "vesk/sg/mesh.h"
#include "vesk/sg/model_library.h"
#include "vesk/sg/object.h"
#include "vesk/sg/projector.h"
#include "vesk/sg/sg_renderer.h"

#include "tests/support/gl_test_support.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace vesk::sg {
namespace {

constexpr int size = 64;
const std::string square_model = "projected child square";

class projected_children : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (IsSkipped())
            return;
        if (test::gl_core_profile())
            GTEST_SKIP() << "the projector program uses the compatibility varyings";
        auto m = std::make_shared<model_3d>();
        for (const vector3& v :
             {vector3{{-0.1, -0.1, 0}}, vector3{{0.1, -0.1, 0}}, vector3{{0.1, 0.1, 0}}, vector3{{-0.1, 0.1, 0}}})
            m->add_vertex(v);
        m->add_face(0, 1, 2, 3);
        m->update_bounding_box();
        model_library::instance()->name_model(*m, square_model);
        model_library::instance()->add_model(m);
        added_model = true;
    }
    void TearDown() override
    {
        if (added_model)
            model_library::instance()->remove_model(square_model);
        test::gl_test::TearDown();
    }
    bool added_model = false;
};

// The pixel under the world point (x, y) through the view set below (x and y map to -1 .. 1).
test::rgba8 pixel_at(const test::gl_test_target& target, double x, double y)
{
    return target.pixel(static_cast<int>((x + 1) / 2 * size), static_cast<int>((y + 1) / 2 * size));
}

TEST_F(projected_children, visible_objects_the_filter_sees_are_drawn_at_their_world_places)
{
    sg_renderer renderer;
    sg_renderer_programs& programs = renderer.load_programs();
    ASSERT_TRUE(programs.projector_render_vp.is_loaded());

    // The parent sits 0.3 up; its children at x -0.5, 0 and 0.5 of it, and a grandchild 0.6 below the first.
    auto parent = std::make_shared<object>(square_model);
    parent->id = 1;
    parent->set_hierarchy_mode(1, false);
    parent->set_translation_abs(vector3{{0, 0.3, 0}}, false);
    const auto child = [&](primitive& under, int32_t id, double x, double y) {
        auto c = std::make_shared<object>(square_model);
        c->id = id;
        c->set_translation_abs(vector3{{x, y, 0}}, false);
        EXPECT_TRUE(under.add_child(c));
        return c;
    };
    const auto seen = child(*parent, 2, -0.5, 0);
    const auto hidden = child(*parent, 3, 0, 0);
    const auto blocker = child(*parent, 4, 0.5, 0);
    const auto grandchild = child(*seen, 5, 0, -0.6);
    hidden->set_opacity(0.0, false);
    // The filter sees 2, 3 and 5; 4 only as a blocker.
    projector filter("Projector");
    projector_animation_key* key = get_current_projector_key(filter);
    ASSERT_NE(key, nullptr);
    for (int32_t id : {2, 3, 5, 4})
        key->add_visibility_id(id);
    key->get_current_fixture_preset()->items.back().blocker = true;

    // The view: 2 in front of the plane z = 0, orthographic over -1 .. 1.
    view_control view;
    const double model_view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -2, 1};
    const double projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2.0 / 3.5, 0, 0, 0, -4.5 / 3.5, 1};
    std::copy(model_view, model_view + 16, view.model_view_matrix);
    std::copy(projection, projection + 16, view.projection_matrix);

    const test::rgba8 green{0, 255, 0, 255};
    const test::rgba8 red{255, 0, 0, 255}; // the colour current before the call
    const test::rgba8 none{0, 0, 0, 0};
    struct children_case {
        const char* name;
        bool quick;
        bool filtered;
        test::rgba8 drawn;
    };
    for (const children_case& c :
         {children_case{"rendered, filtered", false, true, green}, children_case{"quick, filtered", true, true, red},
          children_case{"rendered, unfiltered", false, false, green}}) {
        SCOPED_TRACE(c.name);
        test::gl_test_target target(size, size);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        renderer.set_shader_reference_parameters(parent.get(), view, false, matrix4x4::identity(), nullptr, nullptr,
                                                 nullptr, nullptr);
        programs.projector_render_vp.bind();
        glColor4d(1, 0, 0, 1);
        renderer.render_projected_children(*parent, {0, 1, 0, 1}, c.quick, false, false,
                                           c.filtered ? &filter : nullptr);
        programs.projector_render_vp.disable();
        EXPECT_EQ(test::take_gl_errors(), "");

        EXPECT_EQ(pixel_at(target, -0.5, 0.3), c.drawn) << "child 2";
        EXPECT_EQ(pixel_at(target, -0.5, -0.3), c.drawn) << "grandchild 5";
        EXPECT_EQ(pixel_at(target, 0, 0.3), none) << "child 3 (opacity 0), or the parent itself";
        EXPECT_EQ(pixel_at(target, 0.5, 0.3), c.filtered ? none : c.drawn) << "child 4 (a blocker of the filter)";
        // Nothing where child 2 would land without its parent's transform.
        EXPECT_EQ(pixel_at(target, -0.5, 0.0), none);
    }
}

} // namespace
} // namespace vesk::sg
