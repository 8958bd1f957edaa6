#include "tests/support/test_support.h"
#include "tests/vesk/sg/edit_scene_support.h"
#include "tests/vesk/sg/obj_test_support.h"
#include "vesk/sg/mesh.h"
#include "vesk/sg/model_library.h"
#include "vesk/sg/model_primitives.h"
#include "vesk/sg/primitive.h"
#include "vesk/sg/scene_graph.h"
#include "vesk/sg/virtual_camera.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesk::sg {
namespace {

// "label(child child) label": labels in tree order, children in parentheses.
void names_of(const primitive& node, std::string& out)
{
    bool first = true;
    for (const auto& child : node.get_shared_children()) {
        if (!first)
            out += ' ';
        first = false;
        out += child->get_name();
        if (!child->get_shared_children().empty()) {
            out += '(';
            names_of(*child, out);
            out += ')';
        }
    }
}

std::string names(const primitive& node)
{
    std::string out;
    names_of(node, out);
    return out;
}

// "rig.obj" with sub-models a (holding a1) and b, as an importer leaves them in the library.
std::shared_ptr<model_3d> rig()
{
    auto top = std::make_shared<model_3d>();
    auto a = std::make_shared<model_3d>();
    a->label = "a";
    auto a1 = std::make_shared<model_3d>();
    a1->label = "a1";
    a->add_child(a1);
    auto b = std::make_shared<model_3d>();
    b->label = "b";
    top->add_child(a);
    top->add_child(b);
    return top;
}

TEST(ModelPrimitives, SubModelsAtAnyDepthGiveOnePrimitiveEachUnderTheirModelAllSelected)
{
    model_library library(std::vector<std::string>{});
    auto model = rig();
    library.name_model(*model, "rig.obj");
    library.add_model(model);
    scene_graph scene;
    primitive* earlier = test_scene::add(scene, default_object_type, "earlier");
    earlier->sel = true;

    primitive* made = create_primitive_from_model(scene, library, "rig.obj", nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->get_model_name(), "rig.obj");
    std::vector<std::string> models;
    for (primitive* p : scene.get_primitive_list())
        if (p != earlier)
            models.push_back(p->get_model_name());
    EXPECT_EQ(models, (std::vector<std::string>{"rig.obj", "rig.obj.a", "rig.obj.a1", "rig.obj.b"}));
    const std::vector<primitive*> chosen = scene.get_selected_primitives();
    ASSERT_EQ(chosen.size(), 4u) << "without a parent only the new tree is selected";
    EXPECT_EQ(chosen.front(), made);
    EXPECT_EQ(made->get_shared_children().size(), 2u);
    EXPECT_EQ(made->get_shared_children()[0]->get_shared_children().size(), 1u);
    // Each has an entry in every preset, and ids are fresh and distinct.
    scene.get_animation_key_interface().add_preset("");
    for (int i = 0; i < scene.get_animation_key_interface().get_preset_count(); ++i)
        for (primitive* p : scene.get_primitive_list())
            EXPECT_NE(scene.get_animation_key_interface().get_preset(i)->find_entry(p->id), nullptr) << p->id;

    // Under a parent the earlier selection stays.
    primitive* child = create_primitive_from_model(scene, library, "rig.obj", earlier);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->get_parent(), earlier);
    EXPECT_EQ(scene.get_selected_primitives().size(), 8u);
}

TEST(ModelPrimitives, OutputSetUpAddsOneSelectedDisplayUnderTheRoot)
{
    scene_graph scene;
    primitive* other = test_scene::add(scene, default_object_type, "other");
    other->sel = true;
    struct row {
        primitive* (*add)(scene_graph&);
        int type;
        const char* name;
    };
    for (const row& r : {row{add_projector, projector_type, "Projector"},
                         row{add_led_processor, led_processor_type, "LED Processor"}}) {
        primitive* made = r.add(scene);
        ASSERT_NE(made, nullptr) << r.name;
        EXPECT_EQ(made->type(), r.type);
        EXPECT_EQ(made->get_name(), r.name);
        EXPECT_EQ(made->get_parent(), &scene.get_root());
        EXPECT_EQ(scene.get_selected_primitives(), std::vector<primitive*>{made});
        EXPECT_NE(scene.get_animation_key_interface().get_current_preset()->find_entry(made->id), nullptr);
    }
}

TEST(ModelPrimitives, BlendSceneRebuildsParentsCollectionsAndHiddenObjects)
{
    blend_object_record body;
    body.name = "Body";
    body.kind = 1;
    body.mesh_name = "Cube";
    body.location = {{1.0, 2.0, 3.0}};
    blend_object_record lamp;
    lamp.name = "Lamp";
    lamp.parent_name = "Body";
    lamp.visible = false;
    blend_object_record orphan;
    orphan.name = "Orphan";
    orphan.parent_name = "Nobody";
    blend_object_record cam;
    cam.name = "Cam";
    cam.kind = 2;
    cam.field_of_view = 40.0;
    cam.lens_shift = {{0.1, -0.2}};
    cam.rotation = {{0.0, 0.0, 30.0}};
    std::vector<blend_collection_record> collections{
        {"A", {"Shared"}, {"Lamp", "Body"}},
        {"B", {"Shared"}, {"Orphan"}},
        {"Shared", {}, {}},
    };
    scene_graph scene;
    primitive* root = add_blend_hierarchy(scene, {body, lamp, orphan, cam}, collections, "set.blend");
    ASSERT_NE(root, nullptr);
    // A parented object stays under its parent even when a collection lists it; a collection listed by two
    // ends under the last; objects and collections without a holder go under the root.
    EXPECT_EQ(names(*root), "Cam A(Body(Lamp)) B(Shared Orphan)");
    EXPECT_EQ(names(scene.get_root()), "set.blend(" + names(*root) + ")");
    primitive* body_prim = root->get_shared_children()[1]->get_shared_children()[0].get();
    EXPECT_EQ(body_prim->get_model_name(), "set.blend|Cube");
    EXPECT_EQ(body_prim->get_translation_abs(), (math::vector<3, double>{{1.0, 2.0, 3.0}}));
    primitive* lamp_prim = body_prim->get_shared_children()[0].get();
    EXPECT_EQ(lamp_prim->get_opacity_ramp().to, 0.0) << "hidden objects are created at opacity 0";
    auto* camera = dynamic_cast<virtual_camera*>(root->get_shared_children()[0].get());
    ASSERT_NE(camera, nullptr);
    EXPECT_DOUBLE_EQ(camera->get_view_control().get_fovy(false), 40.0);
    EXPECT_DOUBLE_EQ(camera->get_view_control().c_offset[0], 0.1);
    EXPECT_DOUBLE_EQ(camera->get_view_control().c_offset[1], -0.2);
    EXPECT_NEAR(camera->get_rotation_abs()[2], 30.0, 1e-9) << "a single turn about z keeps its angle";
    // The root turns the file's z up into y up and is the only one selected.
    math::matrix<3, 3, double> turn;
    math::vector<3, double> origin;
    root->get_world_frame(false, turn, origin);
    EXPECT_NEAR(turn(1, 2), 1.0, 1e-12);
    EXPECT_NEAR(turn(2, 1), -1.0, 1e-12);
    EXPECT_TRUE(root->sel);
    EXPECT_EQ(scene.get_selected_primitives().size(), 8u) << "add_primitive selects the whole new tree";
}

TEST(ModelPrimitives, AnUnreadableBlendFileGivesAnEmptyRoot)
{
    scene_graph scene;
    std::string asked;
    set_blend_scene_source("/media/scenes", [&asked](const std::string& path, auto&, auto&) {
        asked = path;
        return false;
    });
    primitive* root = create_primitive_from_model(scene, "stage.blend", nullptr);
    set_blend_scene_source("", nullptr);
    EXPECT_EQ(asked, "/media/scenes/stage.blend");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->get_name(), "stage.blend");
    EXPECT_TRUE(root->get_shared_children().empty());
    EXPECT_EQ(root->get_parent(), &scene.get_root());
    EXPECT_EQ(create_primitive_from_model(scene, "missing.blend", nullptr)->get_shared_children().size(), 0u)
        << "the file reader refuses a missing file";
}

} // namespace
} // namespace vesk::sg

namespace vesk::sg {
namespace {

// The numbers after `key` in Blender's report line, in order.
std::vector<double> numbers_after(const std::string& report, const std::string& key, size_t count)
{
    std::vector<double> out;
    size_t at = report.find("\"" + key + "\"");
    if (at == std::string::npos)
        return out;
    at += key.size() + 2;
    while (out.size() < count && at < report.size()) {
        const size_t start = report.find_first_of("-0123456789", at);
        if (start == std::string::npos)
            break;
        size_t used = 0;
        out.push_back(std::stod(report.substr(start), &used));
        at = start + used;
    }
    return out;
}

primitive* named(primitive& root, const std::string& name)
{
    std::vector<primitive*> all;
    root.get_all_children(all);
    for (primitive* p : all)
        if (p->get_name() == name)
            return p;
    return nullptr;
}

TEST(ModelPrimitives, BlenderSceneBecomesItsTreeWithTheCameraAsBlenderPlacesIt)
{
    VESK_REQUIRE_TOOL(vesk::test::missing_program("blender", "blender"));
    vesk::test::temp_dir dir;
    const std::string report = vesk::test::command_output(
        "blender -b --factory-startup --python '" + sg::test::source_dir() +
        "/tests/vesk/sg/model_primitives_scene.py' -- '" + dir.path().string() + "' 2>/dev/null");
    ASSERT_NE(report.find("REPORT {\"version\": \"3.4"), std::string::npos) << "blender wrote no fixture";
    const std::vector<double> rotation = numbers_after(report, "rotation", 9);
    const std::vector<double> fov = numbers_after(report, "fov_y", 1);
    const std::vector<double> shift = numbers_after(report, "shift", 2);
    ASSERT_EQ(rotation.size(), 9u);

    scene_graph scene;
    set_blend_scene_source(dir.path().string(), nullptr);
    primitive* root = create_primitive_from_model(scene, "stage.blend", nullptr);
    set_blend_scene_source("", nullptr);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->get_name(), "stage.blend");
    primitive* body = named(*root, "Body");
    primitive* lamp = named(*root, "Lamp");
    primitive* cam = named(*root, "Cam");
    primitive* hidden = named(*root, "Hidden");
    ASSERT_TRUE(body && lamp && cam && hidden);
    EXPECT_EQ(lamp->get_parent(), body) << "a parented object stays under its parent, not its collection";
    ASSERT_NE(body->get_parent(), nullptr);
    EXPECT_EQ(body->get_parent()->get_name(), "Props");
    ASSERT_NE(cam->get_parent(), nullptr);
    EXPECT_EQ(cam->get_parent()->get_name(), "Cams");
    EXPECT_EQ(cam->get_parent()->get_parent(), body->get_parent());
    EXPECT_EQ(body->get_model_name(), "stage.blend|BodyMesh");
    EXPECT_EQ(body->get_translation_abs(), (math::vector<3, double>{{1.0, 2.0, 3.0}}));
    EXPECT_EQ(hidden->get_opacity_ramp().to, 0.0);
    EXPECT_EQ(lamp->get_opacity_ramp().to, 1.0);

    auto* camera = dynamic_cast<virtual_camera*>(cam);
    ASSERT_NE(camera, nullptr);
    EXPECT_NEAR(camera->get_view_control().get_fovy(false), fov[0], 1e-4);
    EXPECT_NEAR(camera->get_view_control().c_offset[0], shift[0], 1e-6);
    EXPECT_NEAR(camera->get_view_control().c_offset[1], shift[1], 1e-6);
    // In the scene the camera turns as in Blender, after the root's turn of z up into y up.
    math::matrix<3, 3, double> world;
    math::vector<3, double> origin;
    cam->get_world_frame(false, world, origin);
    const double turn[3][3] = {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double expected = 0.0;
            for (int k = 0; k < 3; ++k)
                expected += turn[r][k] * rotation[k * 3 + c];
            EXPECT_NEAR(world(r, c), expected, 1e-5) << r << "," << c;
        }
}

} // namespace
} // namespace vesk::sg
