#include "vesk/math/matrix_functions.h"
#include "vesk/sg/null_primitive.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace vesk::sg {
namespace {

// The fields of a primitive's transformation, as the numpy script reads them.
struct placement {
    matrix3x4 init_pose = matrix3x4::identity();
    matrix3x4 pose = matrix3x4::identity();
    matrix3x4 freeze = matrix3x4::identity();
    vector3 t{{0, 0, 0}}, s{{1, 1, 1}}, r{{0, 0, 0}}, axis{{1, 1, 1}};
    double angle = 0;
    vector3 scale_freeze{{1, 1, 1}}, tco{{0, 0, 0}}, t_off{{0, 0, 0}}, r_off{{0, 0, 0}};
    double angle_off = 0;
    bool ipt = false;

    void apply(primitive& p) const
    {
        p.set_init_pose(init_pose);
        p.set_pose_matrix(pose);
        p.set_transformation_freeze(freeze);
        p.set_translation_abs(t, false);
        p.set_scale_abs(s, false);
        p.set_rotation_abs(r, false);
        p.set_axis_rotation(axis);
        p.set_axis_rotation_angle(angle, false);
        p.set_scale_freeze(scale_freeze);
        p.set_tco(tco);
        p.set_translation_offset(t_off);
        p.set_rotation_offset(r_off);
        p.set_rotation_angle_offset(angle_off);
        p.ipt = ipt;
    }
};

std::string number(double v)
{
    std::ostringstream out;
    out.precision(17);
    out << v;
    return out.str();
}

std::string json_values(const double* v, int n)
{
    std::string out = "[";
    for (int i = 0; i < n; ++i)
        out += (i ? "," : "") + number(v[i]);
    return out + ']';
}

std::string json(const placement& p)
{
    return "{\"init_pose\":" + json_values(p.init_pose.data(), 12) + ",\"pose\":" + json_values(p.pose.data(), 12) +
           ",\"freeze\":" + json_values(p.freeze.data(), 12) + ",\"t\":" + json_values(p.t.data(), 3) +
           ",\"s\":" + json_values(p.s.data(), 3) + ",\"r\":" + json_values(p.r.data(), 3) +
           ",\"axis\":" + json_values(p.axis.data(), 3) + ",\"angle\":" + number(p.angle) +
           ",\"scale_freeze\":" + json_values(p.scale_freeze.data(), 3) + ",\"tco\":" + json_values(p.tco.data(), 3) +
           ",\"t_off\":" + json_values(p.t_off.data(), 3) + ",\"r_off\":" + json_values(p.r_off.data(), 3) +
           ",\"angle_off\":" + number(p.angle_off) + ",\"ipt\":" + (p.ipt ? "true" : "false") + '}';
}

matrix3x4 numpy_world(const std::vector<placement>& chain, bool with_offsets, const test::temp_dir& dir)
{
    std::string text = std::string("{\"with_offsets\":") + (with_offsets ? "true" : "false") + ",\"chain\":[";
    for (size_t i = 0; i < chain.size(); ++i)
        text += (i ? "," : "") + json(chain[i]);
    text += "]}";
    const std::string input = (dir.path() / "chain.json").string();
    test::write_file(input, text);
    const char* source = std::getenv("VESK_SOURCE_DIR");
    const std::string script = std::string(source ? source : ".") + "/tests/vesk/sg/primitive_chain.py";
    std::istringstream out(test::command_output("/usr/bin/python3 " + script + " < " + input));
    matrix3x4 m;
    for (int i = 0; i < 12; ++i)
        out >> m[i];
    EXPECT_TRUE(out) << "the numpy script gave no matrix for " << text;
    return m;
}

void expect_near(const matrix3x4& a, const matrix3x4& b, const char* what)
{
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(a[i], b[i], 1e-9) << what << " element " << i;
}

matrix3x4 affine(std::initializer_list<double> values)
{
    matrix3x4 m;
    int i = 0;
    for (double v : values)
        m[i++] = v;
    return m;
}

TEST(primitive_transform, world_matrices_of_a_chain_agree_with_numpy)
{
    VESK_REQUIRE_TOOL(test::missing_python_module("numpy", "python3-numpy"));
    test::temp_dir dir;
    placement parent;
    parent.init_pose = affine({0, -1, 0, 1.5, 1, 0, 0, -2, 0, 0, 1, 0.25});
    parent.pose = affine({1, 0, 0, 0.1, 0, 0.8, -0.6, 0.2, 0, 0.6, 0.8, 0.3});
    parent.t = vector3{{1, 2, 3}};
    parent.r = vector3{{30, -45, 60}};
    parent.s = vector3{{2, 0.5, 1.25}};
    parent.tco = vector3{{0.5, -1, 2}};
    parent.axis = vector3{{0, 2, 1}};
    parent.angle = 33;
    parent.t_off = vector3{{0.1, 0.2, 0.3}};
    parent.r_off = vector3{{5, 6, 7}};
    parent.angle_off = -12;
    placement child;
    child.freeze = affine({1, 0, 0, 3, 0, 1, 0, 0, 0, 0, 1, -1});
    child.scale_freeze = vector3{{1, 2, 3}};
    child.t = vector3{{-4, 0.5, 9}};
    child.r = vector3{{350, 10, -200}};
    child.axis = vector3{{0, 0, 0}}; // no axis: no axis rotation whatever the angle
    child.angle = 77;
    child.tco = vector3{{1, 1, 1}};

    null_primitive root("root");
    auto p = std::make_shared<null_primitive>("p");
    auto c = std::make_shared<null_primitive>("c");
    root.add_child(p);
    p->add_child(c);
    parent.apply(*p);
    child.apply(*c);
    for (bool offsets : {false, true}) {
        expect_near(p->get_world_matrix(offsets), numpy_world({parent}, offsets, dir), "parent");
        expect_near(c->get_world_matrix(offsets), numpy_world({parent, child}, offsets, dir), "child");
    }
    // Ignoring the parent: the local chain alone.
    child.ipt = true;
    child.apply(*c);
    expect_near(c->get_world_matrix(true), numpy_world({parent, child}, true, dir), "child ignoring its parent");
    root.clear_children_recursive();
}

TEST(primitive_transform, rotations_and_scale_turn_about_the_pivot)
{
    null_primitive p("p");
    expect_near(p.get_world_matrix(true), matrix3x4::identity(), "a fresh primitive");
    p.set_scale_abs(vector3{{2, 2, 2}}, false);
    p.set_tco(vector3{{1, 0, 0}});
    const vector3 fixed = p.get_world_position(vector3{{1, 0, 0}}, true);
    EXPECT_NEAR(fixed[0], 1.0, 1e-12);
    EXPECT_NEAR(fixed[1], 0.0, 1e-12);
    p.set_rotation_abs(vector3{{0, 0, 90}}, false);
    const vector3 turned = p.get_world_position(vector3{{2, 0, 0}}, true);
    EXPECT_NEAR(turned[0], 1.0, 1e-12);
    EXPECT_NEAR(turned[1], 2.0, 1e-12);
    // Rotations are kept within (-360, 360).
    p.set_rotation_abs(vector3{{370, -725, 90}}, false);
    EXPECT_DOUBLE_EQ(p.get_rotation_abs()[0], 10.0);
    EXPECT_DOUBLE_EQ(p.get_rotation_abs()[1], -5.0);
}

TEST(primitive_transform, a_world_matrix_set_back_gives_the_same_placement)
{
    null_primitive root("root");
    auto parent = std::make_shared<null_primitive>("parent");
    auto p = std::make_shared<null_primitive>("p");
    root.add_child(parent);
    parent->add_child(p);
    parent->set_translation_abs(vector3{{1, -2, 0.5}}, false);
    parent->set_rotation_abs(vector3{{10, 20, 30}}, false);
    p->set_init_pose(affine({1, 0, 0, 0.5, 0, 1, 0, 0, 0, 0, 1, 0}));
    p->set_tco(vector3{{0.2, 0.3, -0.1}});
    p->set_scale_freeze(vector3{{1, 1, 2}});
    p->set_axis_rotation(vector3{{1, 0, 0}});
    p->set_axis_rotation_angle(15, false);
    p->set_translation_abs(vector3{{3, 4, 5}}, false);
    p->set_rotation_abs(vector3{{-40, 25, 130}}, false);
    p->set_scale_abs(vector3{{1.5, 0.5, 2}}, false);
    const matrix3x4 world = p->get_world_matrix(false);

    p->set_translation_abs(vector3{{0, 0, 0}}, false);
    p->set_rotation_abs(vector3{{0, 0, 0}}, false);
    p->set_scale_abs(vector3{{1, 1, 1}}, false);
    p->set_world_matrix(world, false);
    expect_near(p->get_world_matrix(false), world, "after set_world_matrix");

    // Moving the pivot keeps the placement.
    p->move_tco(vector3{{-3, 2, 7}});
    expect_near(p->get_world_matrix(false), world, "after move_tco");
    root.clear_children_recursive();
}

} // namespace
} // namespace vesk::sg
