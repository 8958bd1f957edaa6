#include "vesk/sg/mesh.h"
#include "vesk/sg/model_library.h"
#include "vesk/sg/object.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vesk::sg {
namespace {

std::string saved(const object& o)
{
    std::ostringstream out;
    o.save(out, false);
    return out.str();
}

std::shared_ptr<object> read_object(const std::string& text)
{
    auto o = std::make_shared<object>("Cube");
    std::istringstream in(text);
    o->load(in);
    return o;
}

TEST(ModelObject, ElementWrittenReadAndWrittenAgainIsIdentical)
{
    object o("Cube");
    o.set_name("a <b> & c\n</object_2>");
    o.blending_threshold = 0.25;
    o.blending_transition_time = 2.5;
    o.blending_transition_threshold = 0.125;
    o.blend_mode = 5;
    o.ignore_blending = true;
    o.normal_based_blending = true;
    o.normal_culling = true;
    o.normal_invert = true;
    o.swap_zy = true;
    o.tex_repeat = true;
    o.shadow_check = false;
    o.center_pivot = false;
    o.splitting = true;
    o.comp_blend_mode = 13;
    o.convergence = 0.75;
    o.calibration_texture_name = "calib <1> & \"2\"";
    o.display_mode = 4;
    o.hierarchy_mode = 1;
    o.preview_transformation = true;
    o.display_bbox = true;
    o.set_translation_abs(vector3{{1, 2, 3}}, false);

    const std::string first = saved(o);
    const auto back = read_object(first);
    EXPECT_EQ(saved(*back), first);
    EXPECT_EQ(back->get_name(), o.get_name());
    EXPECT_EQ(back->calibration_texture_name, o.calibration_texture_name);
    EXPECT_EQ(back->blend_mode, 5);
    EXPECT_EQ(back->comp_blend_mode, 13);
    EXPECT_EQ(back->display_mode, 4);
    EXPECT_EQ(back->hierarchy_mode, 1);
    EXPECT_FALSE(back->shadow_check);
    EXPECT_TRUE(back->swap_zy);
    EXPECT_TRUE(back->display_bbox);
    EXPECT_EQ(back->get_translation_abs(), (vector3{{1, 2, 3}}));

    // The writer's order is the contract.
    const std::vector<std::string> order = {"<object_2>",
                                            "<obj_prim>",
                                            "</obj_prim>",
                                            "<blending_threshold>",
                                            "<blending_transition_time>",
                                            "<blending_transition_threshold>",
                                            "<blend_mode>",
                                            "<ignore_blending>",
                                            "<normal_based_blending>",
                                            "<normal_culling>",
                                            "<normal_invert>",
                                            "<swap_zy>",
                                            "<tex_repeat>",
                                            "<shadow_check>",
                                            "<center_pivot>",
                                            "<splitting>",
                                            "<comp_blend_mode>",
                                            "<convergence>",
                                            "<calibration_texture_name>",
                                            "<display_mode>",
                                            "<hierarchy_mode>",
                                            "<preview_transformation>",
                                            "<display_bbox>",
                                            "</object_2>"};
    const std::string lines = "\n" + first;
    size_t at = 0;
    for (const std::string& tag : order) {
        const size_t found = lines.find("\n" + tag + "\n", at);
        ASSERT_NE(found, std::string::npos) << tag;
        at = found + 1;
    }
    EXPECT_EQ(first.substr(0, 11), "<object_2>\n");
    EXPECT_EQ(first.substr(first.size() - 14), "\n\n</object_2>\n");
}

TEST(ModelObject, OlderFormsAndReadOnlyTags)
{
    struct row {
        const char* what;
        const char* text;
        int blend_mode;
        int display_mode;
        int comp_blend_mode;
        const char* calibration_texture_name;
    };
    const std::vector<row> rows = {
        {"use_blending 0 leaves the blend mode",
         "<object_2> <blend_mode> 4 </blend_mode> <use_blending> 0 </use_blending> </object_2>", 4, 0, 0, "default"},
        {"blocker then blender leaves blender", "<object_2> <blocker> 1 </blocker> <blender> 1 </blender> </object_2>",
         2, 0, 0, "default"},
        {"an empty texture name reads as default",
         "<object_2>\n<calibration_texture_name>\n</calibration_texture_name>\n</object_2>", 0, 0, 0, "default"},
        {"display_mode after display_calibration_texture wins",
         "<object_2> <display_calibration_texture> 1 </display_calibration_texture> <display_mode> 3 </display_mode> "
         "</object_2>",
         0, 3, 0, "default"},
        {"display_calibration_texture 1",
         "<object_2> <display_calibration_texture> 1 </display_calibration_texture> </object_2>", 0, 1, 0, "default"},
        {"use_alpha 1 keeps a blend of 5",
         "<object_2> <comp_blend_mode> 5 </comp_blend_mode> <use_alpha> 1 </use_alpha> </object_2>", 0, 0, 5,
         "default"},
        {"use_alpha 1 turns 0 into 1", "<object_2> <use_alpha> 1 </use_alpha> </object_2>", 0, 0, 1, "default"},
        {"use_alpha 0 sets 0",
         "<object_2> <comp_blend_mode> 5 </comp_blend_mode> <use_alpha> 0 </use_alpha> </object_2>", 0, 0, 0,
         "default"},
        {"tracking anchors take their count of points and the closing tag",
         "<object_2> <tracking_anchors> 2 1 2 3 4 5 6 </tracking_anchors> <blend_mode> 6 </blend_mode> </object_2>", 6,
         0, 0, "default"},
        {"the older element",
         "<object>\n<blender>\n1\n</blender>\n<calibration_texture_name>\nold "
         "name\n</calibration_texture_name>\n<display_mode>\n2\n</display_mode>\n</object>",
         2, 2, 0, "old name"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const auto o = read_object(r.text);
        EXPECT_EQ(o->blend_mode, r.blend_mode);
        EXPECT_EQ(o->display_mode, r.display_mode);
        EXPECT_EQ(o->comp_blend_mode, r.comp_blend_mode);
        EXPECT_EQ(o->calibration_texture_name, r.calibration_texture_name);
    }

    // The older element's placement, pose and id.
    const auto old =
        read_object("<object>\n<id>\n42\n</id>\n<translation_abs>\n1 2 3\n</translation_abs>\n"
                    "<init_pose>\n1 0 0 5 0 1 0 6 0 0 1 7 0 0 0 1\n</init_pose>\n<opacity>\n0.5\n</opacity>\n"
                    "<label>\nold label\n</label>\n</object>");
    EXPECT_EQ(old->id, 42);
    EXPECT_EQ(old->get_translation_abs(), (vector3{{1, 2, 3}}));
    EXPECT_EQ(old->get_init_pose()(1, 3), 6.0);
    EXPECT_EQ(old->get_name(), "old label");

    // The older element's automation record goes into the first automation entry.
    const auto automated = read_object("<object>\n<automation_data>\n<axis>\n3\n</axis>\n</automation_data>\n"
                                       "<blender>\n1\n</blender>\n</object>");
    ASSERT_FALSE(automated->get_automation_data_list().empty());
    EXPECT_EQ(automated->get_automation_data_list().front().axis, 3);
    EXPECT_EQ(automated->blend_mode, 2);

    // Another element is left where it was.
    std::istringstream other("<projector> <x> </projector>");
    object untouched("Cube");
    untouched.load(other);
    EXPECT_EQ(other.tellg(), 0);
    EXPECT_EQ(untouched.blend_mode, 0);
}

class ModelObjectWithModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A unit quad in the z = 0 plane, as one four-corner face.
        auto quad = std::make_shared<model_3d>();
        for (const vector3& p : {vector3{{0, 0, 0}}, vector3{{1, 0, 0}}, vector3{{1, 1, 0}}, vector3{{0, 1, 0}}})
            quad->add_vertex(p);
        quad->add_face(0, 1, 2, 3);
        quad->update_bounding_box();
        model_library::instance()->name_model(*quad, "object test quad");
        model_library::instance()->add_model(quad);
    }
    void TearDown() override { model_library::instance()->remove_model("object test quad"); }
};

TEST_F(ModelObjectWithModel, RayPicking)
{
    object o("object test quad");
    o.set_translation_abs(vector3{{0, 0, 2}}, false);
    vector3 hit{{9, 9, 9}};
    struct row {
        const char* what;
        vector3 origin;
        vector3 direction;
        double min_distance;
        bool hits;
        vector3 point;
    };
    const std::vector<row> rows = {
        {"the second triangle of the quad", {{0.25, 0.75, 5}}, {{0, 0, -1}}, 0.0, true, {{0.25, 0.75, 2}}},
        {"the first triangle", {{0.75, 0.25, 5}}, {{0, 0, -1}}, 0.0, true, {{0.75, 0.25, 2}}},
        {"parallel to the plane", {{0.5, 0.5, 2}}, {{1, 0, 0}}, -1.0, false, {}},
        {"outside", {{1.5, 0.5, 5}}, {{0, 0, -1}}, 0.0, false, {}},
        {"behind the origin, in front only", {{0.5, 0.5, 1}}, {{0, 0, -1}}, 0.0, false, {}},
        {"behind the origin, either side", {{0.5, 0.5, 1}}, {{0, 0, -1}}, -1.0, true, {{0.5, 0.5, 2}}},
        {"nearer than min_distance", {{0.5, 0.5, 2.05}}, {{0, 0, -1}}, 0.1, false, {}},
        {"on the plane: |t| below 1e-5", {{0.5, 0.5, 2.000001}}, {{0, 0, -1}}, -1.0, false, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        hit = vector3{{9, 9, 9}};
        EXPECT_EQ(o.intersect_ray(r.origin, r.direction, hit, r.min_distance), r.hits);
        if (r.hits)
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(hit[i], r.point[i], 1e-6);
        else
            EXPECT_EQ(hit, (vector3{{9, 9, 9}}));
    }
    object without("no such model");
    EXPECT_FALSE(without.intersect_ray(vector3{{0.5, 0.5, 5}}, vector3{{0, 0, -1}}, hit, 0.0));
    EXPECT_EQ(without.get_model_bbox_max(false), (vector3{{1, 1, 1}}));
    EXPECT_EQ(without.get_model_bbox_min(false), (vector3{}));
    EXPECT_EQ(o.get_model_bbox_max(true), (vector3{{1, 1, 2}}));
}

TEST(ModelObject, HierarchyTextureAndModes)
{
    auto parent = std::make_shared<object>("Cube");
    auto child = std::make_shared<object>("Cube");
    auto grandchild = std::make_shared<object>("Cube");
    parent->texture = 7;
    child->texture = 8;
    grandchild->texture = 9;
    parent->add_child(child);
    child->add_child(grandchild);
    parent->set_hierarchy_mode(1, true);
    EXPECT_EQ(child->hierarchy_mode, 2);
    EXPECT_EQ(grandchild->hierarchy_mode, 2);
    EXPECT_EQ(grandchild->get_texture(), 7u); // through its parent, a hierarchy child too, to the first parent
    EXPECT_EQ(parent->get_texture(), 7u);
    object orphan("Cube");
    orphan.hierarchy_mode = 2;
    orphan.texture = 3;
    EXPECT_EQ(orphan.get_texture(), 3u);
    parent->set_hierarchy_mode(0, true);
    EXPECT_EQ(grandchild->get_texture(), 9u);
    EXPECT_TRUE(parent->is_sequence_surface());
    parent->blend_mode = 3;
    EXPECT_FALSE(parent->is_sequence_surface());
    parent->remove_descendant(child.get());
}

} // namespace
} // namespace vesk::sg
