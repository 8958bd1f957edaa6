// Primitive property, transformation and mesh operations: tables of inputs and the values they leave.

#include "vesk/sg/depth_sensor_mesher.h"
#include "vesk/sg/mesh.h"
#include "vesk/sg/mesh_ops.h"
#include "vesk/sg/object.h"
#include "vesk/sg/particle_system_primitive.h"
#include "vesk/sg/primitive_properties.h"
#include "vesk/sg/projector.h"
#include "vesk/sg/transform_ops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vesk::sg {
namespace {

TEST(ops_properties, setters_wrap_clamp_and_ignore_as_their_fields_need)
{
    object o("no model");
    o.set_rotation_abs(vector3{{370, -30, 720}}, false);
    EXPECT_EQ(o.get_rotation_abs(), (vector3{{10, -30, 0}}));
    o.set_opacity(1.5, false);
    EXPECT_EQ(o.get_opacity(), 1.0);
    o.set_opacity(-2, false);
    EXPECT_EQ(o.get_opacity(), 0.0);
    for (const double bad : {-1.0, std::numeric_limits<double>::quiet_NaN()}) {
        o.set_max_speed_t(bad);
        o.set_max_acc_s(bad);
    }
    EXPECT_EQ(o.get_max_speed_t(), 5.0);
    EXPECT_EQ(o.get_max_acc_s(), 2.0);
    o.set_max_speed_t(0.0);
    EXPECT_EQ(o.get_max_speed_t(), 0.0);
}

TEST(ops_properties, render_resolution_with_and_without_the_aspect_lock)
{
    struct resolution_case {
        bool locked;
        double width;  // set first (0: not set)
        double height; // then
        vector2 expected;
    };
    const resolution_case cases[] = {
        {true, 960, 0, {{960, 540}}},
        {true, 960, 2160, {{3840, 2160}}},
        {false, 960, 2160, {{960, 2160}}},
        {true, 0, 540, {{960, 540}}},
    };
    for (const resolution_case& c : cases) {
        object o("no model");
        o.resolution_aspect_ratio_locked = c.locked;
        if (c.width > 0)
            set_render_width(o, c.width);
        if (c.height > 0)
            set_render_height(o, c.height);
        EXPECT_EQ(o.get_pix_res(), c.expected) << c.locked << " " << c.width << " " << c.height;
    }
}

TEST(ops_properties, which_primitives_take_a_screen_and_the_textures_they_are_handed)
{
    struct screen_case {
        const char* name;
        std::function<std::unique_ptr<primitive>()> make;
        bool expected;
    };
    const auto object_with = [](auto change) {
        return [change] {
            auto o = std::make_unique<object>("no model");
            change(*o);
            return std::unique_ptr<primitive>(std::move(o));
        };
    };
    const screen_case cases[] = {
        {"surface", object_with([](object&) {}), true},
        {"search mismatch", object_with([](object& o) { o.set_in_sequence(false); }), false},
        {"hierarchy child", object_with([](object& o) { o.hierarchy_mode = 2; }), false},
        {"decorative", object_with([](object& o) { o.display_mode = 1; }), false},
        {"blender", object_with([](object& o) { o.blend_mode = 2; }), false},
        {"blocker", object_with([](object& o) { o.blend_mode = 3; }), false},
        {"shadow blocker", object_with([](object& o) { o.blend_mode = 5; }), true},
        {"mesher", [] { return std::unique_ptr<primitive>(std::make_unique<depth_sensor_mesher>("m")); }, true},
        {"particles", [] { return std::unique_ptr<primitive>(std::make_unique<particle_system_primitive>("p")); },
         false},
        {"projector", [] { return std::unique_ptr<primitive>(std::make_unique<projector>("p")); }, false},
    };
    for (const screen_case& c : cases)
        EXPECT_EQ(is_screen_enabled(*c.make()), c.expected) << c.name;

    object parent("no model");
    auto child = std::make_shared<object>("no model");
    parent.add_child(child);
    math::quad window;
    set_screen_texture(parent, screen_texture{17, window});
    EXPECT_EQ(get_screen_texture(parent).texture, 17u);
    child->set_hierarchy_mode(2, false);
    EXPECT_EQ(get_screen_texture(*child).texture, 17u); // a hierarchy child shows its parent's screen
    set_screen_regions(parent, {{3, window}});
    EXPECT_EQ(get_screen_regions(parent).size(), 1u);

    object blending("no model");
    blending.comp_blend_mode = 4;
    set_comp_blend(blending, true);
    EXPECT_EQ(blending.comp_blend_mode, 4);
    set_comp_blend(blending, false);
    EXPECT_EQ(blending.comp_blend_mode, 0);
    set_comp_blend(blending, true);
    EXPECT_EQ(blending.comp_blend_mode, 1);
}

TEST(ops_properties, rigid_point_selection_moves_only_inside_the_list)
{
    object o("no model");
    o.get_own_points() = {{1, {{0, 0, 0}}, 0, 0}, {2, {{1, 0, 0}}, 0, 0}};
    select_rigid_point(o, 1);
    EXPECT_EQ(o.get_selected_point(), 1);
    select_rigid_point(o, -1);
    select_rigid_point(o, 2);
    EXPECT_EQ(o.get_selected_point(), 1);
}

TEST(ops_properties, one_scale_component_and_small_matrix_operations)
{
    struct scale_case {
        int axis;
        double value;
        bool uniform;
        vector3 expected;
    };
    const scale_case cases[] = {
        {1, 3, true, {{3, 3, 3}}},
        {1, 3, false, {{1, 3, 1}}},
        {0, 0.5, true, {{0.5, 0.5, 0.5}}},
        {2, 4, false, {{1, 1, 4}}},
    };
    for (const scale_case& c : cases) {
        object o("no model");
        set_scale_axis(o, c.axis, c.value, false, c.uniform);
        EXPECT_EQ(o.get_scale_abs(), c.expected) << c.axis << " " << c.value << " " << c.uniform;
    }
    matrix4 m = matrix4::identity();
    m(0, 3) = 1;
    m(3, 3) = 2;
    EXPECT_EQ(project_point(m, vector3{{1, 2, 3}}), (vector3{{1, 1, 1.5}}));
    EXPECT_EQ(squared_length(vector3{{1, 2, 3}}), 14.0);
}

void expect_same_placement(const matrix3x4& a, const matrix3x4& b, const char* what)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a(r, c), b(r, c), 1e-12) << what << " " << r << "," << c;
}

TEST(ops_properties, freezing_and_moving_the_pivot_keep_the_placement)
{
    // Freezing translation (1, 2, 3) and scale 2: a translation in the freeze matrix, the scale in the scale
    // freeze, the components back to their defaults.
    object plain("no model");
    plain.set_translation_abs(vector3{{1, 2, 3}}, false);
    plain.set_scale_abs(vector3{{2, 2, 2}}, false);
    const matrix3x4 before = plain.get_world_matrix(false);
    plain.freeze_transformation();
    matrix3x4 expected_freeze = matrix3x4::identity();
    expected_freeze(0, 3) = 1;
    expected_freeze(1, 3) = 2;
    expected_freeze(2, 3) = 3;
    expect_same_placement(plain.get_transformation_freeze(), expected_freeze, "freeze matrix");
    EXPECT_EQ(plain.get_scale_freeze(), (vector3{{2, 2, 2}}));
    EXPECT_EQ(plain.get_translation_abs(), (vector3{{0, 0, 0}}));
    EXPECT_EQ(plain.get_scale_abs(), (vector3{{1, 1, 1}}));
    expect_same_placement(plain.get_world_matrix(false), before, "frozen placement");

    // Turned, scaled about a pivot: the same placement after freezing, the pivot scaled with it; the current
    // key becomes the reset state and another key keeps its offset to it.
    object turned("no model");
    turned.set_tco(vector3{{0.5, -1, 2}});
    turned.set_translation_abs(vector3{{1, 0, -2}}, true);
    turned.set_rotation_abs(vector3{{30, -45, 10}}, true);
    turned.set_scale_abs(vector3{{2, 3, 0.5}}, true);
    turned.set_axis_rotation(vector3{{0, 1, 1}});
    turned.set_axis_rotation_angle(20, true);
    animation_key_list& keys = turned.get_keys();
    const int32_t first = keys.current_id;
    const int other = keys.add_key("other");
    keys.current_id = first;
    primitive_animation_key* second = nullptr;
    for (const auto& key : keys.keys)
        if (key->id == other)
            second = key.get();
    ASSERT_NE(second, nullptr);
    second->translate = vector3{{4, 4, 4}};
    const matrix3x4 turned_before = turned.get_world_matrix(false);
    turned.freeze_transformation();
    expect_same_placement(turned.get_world_matrix(false), turned_before, "turned placement");
    EXPECT_EQ(turned.get_tco(), (vector3{{1, -3, 1}}));
    EXPECT_EQ(keys.get_current_key()->translate, (vector3{{0, 0, 0}}));
    EXPECT_EQ(keys.get_current_key()->scale, (vector3{{1, 1, 1}}));
    EXPECT_EQ(second->translate, (vector3{{3, 4, 6}}));

    // The pivot: unscaled, the translation stays 0; with scale (2, 1, 1) and a pivot 1 along x, (1, 0, 0);
    // the placement never moves.
    struct pivot_case {
        vector3 scale;
        vector3 rotation;
        vector3 pivot;
        vector3 translation;
    };
    const pivot_case cases[] = {
        {{{1, 1, 1}}, {{0, 0, 0}}, {{1, 0, 0}}, {{0, 0, 0}}},
        {{{2, 1, 1}}, {{0, 0, 0}}, {{1, 0, 0}}, {{1, 0, 0}}},
        {{{2, 3, 1}}, {{10, 20, 30}}, {{1, 2, -1}}, {{1, 4, 0}}},
    };
    for (const pivot_case& c : cases) {
        object o("no model");
        o.set_scale_abs(c.scale, false);
        o.set_rotation_abs(c.rotation, false);
        const matrix3x4 placed = o.get_world_matrix(false);
        set_pivot(o, c.pivot);
        EXPECT_EQ(o.get_translation_abs(), c.translation);
        EXPECT_EQ(o.get_rotation_abs(), (vector3{{0, 0, 0}}));
        EXPECT_EQ(o.get_tco(), c.pivot);
        expect_same_placement(o.get_world_matrix(false), placed, "pivot placement");
    }
}

TEST(ops_properties, a_world_matrix_is_local_when_the_parent_transformation_is_ignored)
{
    object parent("no model");
    parent.set_translation_abs(vector3{{5, 0, 0}}, false);
    auto child = std::make_shared<object>("no model");
    parent.add_child(child);
    matrix3x4 m = matrix3x4::identity();
    m(1, 3) = 2;
    for (const bool ignore : {false, true}) {
        child->ipt = ignore;
        child->set_world_matrix(m, false);
        EXPECT_NEAR(child->get_translation_abs()[0], ignore ? 0.0 : -5.0, 1e-12) << ignore;
        EXPECT_NEAR(child->get_translation_abs()[1], 2.0, 1e-12) << ignore;
        expect_same_placement(child->get_world_matrix(false), m, "world matrix set");
    }
}

TEST(ops_properties, surface_points_and_positions_of_a_model)
{
    model_3d m;
    for (const vector3& p : {vector3{{0, 0, 0}}, vector3{{2, 0, 0}}, vector3{{2, 2, 0}}, vector3{{0, 2, 0}}})
        m.add_vertex(p);
    const int32_t face = m.add_face(0, 1, 2, 3);
    const int32_t first = m.get_face_halfedge(face);
    std::vector<vector3> positions, normals;
    evaluate_surface_points(m,
                            {{{first, 1, 0.5}},
                             {{first, 1, 0.5}, {first, 2, 0.5}},
                             {{first, 0, 0.25}, {first, 1, 0.25}, {first, 2, 0.5}},
                             {}},
                            positions, normals);
    ASSERT_EQ(positions.size(), 4u);
    EXPECT_EQ(positions[0], (vector3{{1, 0, 0}})); // half the vertex's position
    EXPECT_EQ(positions[1], (vector3{{2, 1, 0}}));
    EXPECT_EQ(positions[2], (vector3{{1.5, 1, 0}}));
    EXPECT_EQ(positions[3], (vector3{{0, 0, 0}}));
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(std::fabs(normals[static_cast<size_t>(i)][2]), 1.0, 1e-12) << i;
    EXPECT_EQ(normals[3], (vector3{{0, 0, 0}}));

    m.solid_list_dirty = false;
    set_positions(m, {{{5, 5, 5}}, {{6, 6, 6}}}); // fewer than the vertices: those it has
    EXPECT_EQ(m.get_vertex_position(1), (vector3{{6, 6, 6}}));
    EXPECT_EQ(m.get_vertex_position(2), (vector3{{2, 2, 0}}));
    EXPECT_TRUE(m.solid_list_dirty);
}

} // namespace
} // namespace vesk::sg
