// The scene graph: ids on every addition and after a read, queries by id, type and flags in tree order,
// displays showing a primitive, blending parameters, clearing, the window projection and its members.

#include "vesk/sg/animation_key.h"
#include "vesk/sg/fixture_preset.h"
#include "vesk/sg/led_processor.h"
#include "vesk/sg/primitive_factory.h"
#include "vesk/sg/projector.h"
#include "vesk/sg/scene_graph.h"
#include "vesk/sg/view_control.h"

#include "tests/support/log_mark.h"
#include "tests/support/well_known_folders.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace vesk::sg {
namespace {

// Projectors read the display device database in the assets folder, registered as start-up registers it.
[[maybe_unused]] const ::testing::Environment* const folders =
    ::testing::AddGlobalTestEnvironment(new vesk::test::well_known_folders);

using vesk::test::log_mark;

std::vector<int32_t> ids_of(const std::vector<primitive*>& list)
{
    std::vector<int32_t> ids;
    for (const primitive* p : list)
        ids.push_back(p->id);
    return ids;
}

// Adds a new primitive of the kind under the root (or under parent) and returns it.
primitive* add(scene_graph& scene, int code, const std::string& name, primitive* parent = nullptr)
{
    auto prim = scene_graph::create_primitive(code, name);
    EXPECT_NE(prim, nullptr) << code;
    if (parent == nullptr) {
        EXPECT_TRUE(scene.add_primitive(prim, false));
    } else {
        prim->id = scene.take_primitive_id();
        parent->add_child(prim);
    }
    return prim.get();
}

TEST(scene_graph, a_new_scene_is_empty_with_its_defaults)
{
    scene_graph scene;
    EXPECT_TRUE(scene.get_primitive_list().empty());
    EXPECT_TRUE(scene.get_objects().empty());
    EXPECT_TRUE(scene.get_displays(false, false).empty());
    EXPECT_EQ(scene.get_primitive(0), nullptr);
    EXPECT_EQ(scene.get_next_primitive_id(), 1);
    EXPECT_EQ(scene.world_size, (math::vector<3, double>{{20.0, 20.0, 20.0}}));
    EXPECT_TRUE(scene.mask_blending_pending);
    EXPECT_EQ(scene.get_root().id, 0);
    EXPECT_EQ(scene.name(), "SCENE_GRAPH");
    EXPECT_EQ(scene.get_editor().get_scene_graph(), &scene);
    EXPECT_EQ(scene.get_manipulator(0).get_scene_graph(), &scene);
    EXPECT_EQ(scene.get_manipulator(1).get_scene_graph(), &scene);
    auto& presets = scene.get_animation_key_interface();
    EXPECT_EQ(presets.get_scene_graph(), &scene);
    EXPECT_EQ(presets.get_preset_count(), 1);
    EXPECT_EQ(presets.get_blending_interface().options.blending_types, (std::set<int>{7, 8}));
    EXPECT_TRUE(scene.get_renderer().depth_maps_dirty);
    EXPECT_FALSE(scene.get_renderer().shadow_mode);
}

TEST(scene_graph, every_addition_takes_fresh_ids_and_a_primitive_in_the_tree_is_refused)
{
    scene_graph scene;
    auto group = scene_graph::create_primitive(null_primitive_type, "Group");
    auto child_a = scene_graph::create_primitive(null_primitive_type, "A");
    auto child_b = scene_graph::create_primitive(null_primitive_type, "B");
    child_a->id = 50;
    group->add_child(child_a);
    group->add_child(child_b);
    ASSERT_TRUE(scene.add_primitive(group, true));
    EXPECT_EQ(ids_of(scene.get_primitive_list()), (std::vector<int32_t>{3, 1, 2}));
    EXPECT_EQ(scene.get_next_primitive_id(), 4);
    EXPECT_EQ(scene.get_selected_primitive_ids(), (std::vector<int32_t>{3, 1, 2}));
    // Every preset knows them.
    const scene_preset* preset = scene.get_animation_key_interface().get_current_preset();
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(preset->entries.size(), 3u);
    EXPECT_EQ(preset->entries[1].sg_id, 2);
    EXPECT_EQ(preset->entries[1].primitive_animation_key_id, 1);
    EXPECT_EQ(preset->entries[1].fix_preset_id, -1);

    // The same primitive again, or one of its children: refused, nothing renumbered.
    log_mark mark;
    EXPECT_FALSE(scene.add_primitive(group, false));
    EXPECT_FALSE(scene.add_primitive(child_b, false));
    EXPECT_FALSE(scene.add_primitive(nullptr, false));
    EXPECT_EQ(ids_of(scene.get_primitive_list()), (std::vector<int32_t>{3, 1, 2}));
    EXPECT_EQ(scene.get_next_primitive_id(), 4);
    EXPECT_TRUE(mark.any_containing("already in the scene"));

    // A later addition deselects the others when asked; ids go on from the counter.
    add(scene, null_primitive_type, "Later");
    EXPECT_EQ(scene.get_primitive(4)->get_name(), "Later");
    auto last = scene_graph::create_primitive(null_primitive_type, "Last");
    scene.add_primitive(last, true);
    EXPECT_EQ(scene.get_selected_primitive(), last.get());
    EXPECT_EQ(last->id, 5);
}

TEST(scene_graph, ids_read_from_a_file_are_checked_duplicates_renumbered_and_the_counter_raised)
{
    // A read scene: ids as the text gave them, 5 twice and 0 once, and a <next_primitive_id> of 2.
    scene_graph scene;
    for (const int32_t id : {1, 5, 5, 0}) {
        auto prim = scene_graph::create_primitive(null_primitive_type, "p" + std::to_string(id));
        prim->id = id;
        scene.get_root().add_child(prim);
    }
    log_mark mark;
    EXPECT_EQ(scene.check_ids_after_read(2), 2);
    EXPECT_EQ(ids_of(scene.get_primitive_list()), (std::vector<int32_t>{1, 5, 6, 7}));
    EXPECT_EQ(scene.get_next_primitive_id(), 8);
    EXPECT_EQ(mark.count_containing("holds the primitive id"), 2u);
    EXPECT_EQ(scene.get_primitive(6)->get_name(), "p5");

    // Additions never take a live id.
    std::set<int32_t> ids;
    for (int i = 0; i < 6; ++i)
        add(scene, null_primitive_type, "n");
    for (const primitive* p : scene.get_primitive_list())
        EXPECT_TRUE(ids.insert(p->id).second) << p->id;

    // A counter above every id is kept; no counter in the text: one above the largest.
    const std::pair<int32_t, int32_t> counters[] = {{40, 40}, {-1, 14}};
    for (const auto& [read, expected] : counters) {
        EXPECT_EQ(scene.check_ids_after_read(read), 0);
        EXPECT_EQ(scene.get_next_primitive_id(), expected);
    }
    scene_graph empty;
    empty.check_ids_after_read(-1);
    EXPECT_EQ(empty.get_next_primitive_id(), 1);
}

TEST(scene_graph, queries_follow_the_is_of_table_and_tree_order)
{
    scene_graph scene;
    primitive* group = add(scene, null_primitive_type, "Group");     // 1
    primitive* beamer = add(scene, projector_type, "Beamer", group); // 2
    // A new camera or moving light takes its kind's name; these are named by hand, as the editor does.
    add(scene, camera_type, "Cam", group)->set_name("Cam");                // 3
    add(scene, moving_light_type, "Spot")->set_name("Spot");               // 4
    add(scene, virtual_camera_type, "Eye");                                // 5
    add(scene, led_processor_type, "Wall");                                // 6
    primitive* sparks = add(scene, particle_system_type, "Sparks");        // 7
    primitive* tracker = add(scene, corvax_primitive_type, "Tracker");     // 8
    primitive* nested = add(scene, null_primitive_type, "Nested", beamer); // 9, below the projector

    EXPECT_EQ(ids_of(scene.get_primitive_list()), (std::vector<int32_t>{1, 2, 9, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(ids_of(scene.collect_primitives()), ids_of(scene.get_primitive_list()));
    struct type_case {
        int type;
        std::vector<int32_t> ids;
    };
    const type_case by_type[] = {
        {virtual_camera_type, {2, 3, 4, 5}},
        {projector_type, {2}},
        {camera_type, {3}},
        {moving_light_type, {4}},
        {default_object_type, {7}},
        {particle_system_type, {7}},
        {null_primitive_type, {1, 9}},
        {led_processor_type, {6}},
        {corvax_primitive_type, {8}},
    };
    for (const auto& c : by_type) {
        EXPECT_EQ(ids_of(scene.get_primitives_of_type(c.type)), c.ids) << c.type;
        EXPECT_EQ(ids_of(scene.collect_primitives_of_type(c.type)), c.ids) << c.type;
    }
    EXPECT_EQ(scene.get_virtual_camera_ids(), (std::vector<int32_t>{2, 3, 4, 5}));
    EXPECT_EQ(scene.get_virtual_camera_names(), (std::vector<std::string>{"Beamer", "Cam", "Spot", "Eye"}));
    EXPECT_EQ(ids_of(scene.get_displays(true, true)), (std::vector<int32_t>{2}));
    EXPECT_EQ(ids_of(scene.get_displays(true, false)), (std::vector<int32_t>{2, 4}));
    EXPECT_EQ(ids_of(scene.get_displays(false, false)), (std::vector<int32_t>{2, 3, 4}));
    EXPECT_EQ(ids_of(scene.get_cameras()), (std::vector<int32_t>{3}));
    EXPECT_EQ(ids_of(scene.get_objects()), (std::vector<int32_t>{7}));
    EXPECT_EQ(ids_of(scene.get_led_processors()), (std::vector<int32_t>{6}));
    EXPECT_EQ(scene.get_corvax_primitive(), tracker);
    EXPECT_EQ(scene.get_non_display_primitive_ids(), (std::vector<int32_t>{1, 9, 7, 8}));
    EXPECT_EQ(scene.get_object(7), sparks);
    EXPECT_EQ(scene.get_object(2), nullptr);

    // Ids: negative, missing, the root, out-of-range indices.
    EXPECT_EQ(scene.get_primitive(-5), nullptr);
    EXPECT_EQ(scene.get_primitive(0), nullptr);
    EXPECT_EQ(scene.get_primitive(9), nested);
    EXPECT_EQ(scene.get_primitive_at(9), nullptr);
    EXPECT_EQ(scene.get_primitive_at(-1), nullptr);
    EXPECT_EQ(scene.get_primitive_at(1), beamer);
    EXPECT_EQ(ids_of(scene.get_primitives_by_ids({5, -1, 77, 1})), (std::vector<int32_t>{5, 1}));
    EXPECT_EQ(scene.get_primitive_translation(-1), (math::vector<3, double>{}));
    EXPECT_EQ(scene.get_primitive_scale(77), (math::vector<3, double>{}));
    EXPECT_EQ(scene.get_primitive_scale(1), (math::vector<3, double>{{1.0, 1.0, 1.0}}));
    EXPECT_EQ(scene.get_primitive_rotation(77), (math::matrix<3, 3, double>::identity()));
    EXPECT_EQ(scene.get_primitive_model(-1), nullptr);

    // A child added to a nested primitive lands right after its parent's earlier descendants.
    add(scene, null_primitive_type, "Deeper", nested); // 10
    EXPECT_EQ(ids_of(scene.get_primitive_list()), (std::vector<int32_t>{1, 2, 9, 10, 3, 4, 5, 6, 7, 8}));

    // Names and the search filter.
    EXPECT_EQ(scene.find_virtual_camera_ids("be"), (std::vector<int32_t>{2}));
    EXPECT_EQ(scene.find_virtual_camera_ids("SPOT"), (std::vector<int32_t>{4}));
    EXPECT_EQ(scene.find_virtual_camera_ids(""), (std::vector<int32_t>{2, 3, 4, 5}));
    EXPECT_TRUE(scene.find_virtual_camera_ids("cam eye").empty());
}

TEST(scene_graph, selection_and_base_names)
{
    scene_graph scene;
    primitive* a = add(scene, null_primitive_type, "a");
    primitive* b = add(scene, null_primitive_type, "b");
    scene.clear_selection();
    EXPECT_EQ(scene.get_selected_primitive(), nullptr);
    a->sel = true;
    EXPECT_EQ(scene.get_selected_primitive(), a);
    b->sel = true;
    EXPECT_EQ(scene.get_selected_primitive(), nullptr);
    EXPECT_EQ(scene.get_selected_primitive_ids(), (std::vector<int32_t>{1, 2}));
    b->sel_anim = true;
    EXPECT_EQ(ids_of(scene.get_calibration_selection()), (std::vector<int32_t>{2}));

    const std::pair<const char*, bool> names[] = {
        {"stage.obj", true}, {"stage.obj|part 2", true}, {"stage.objx|part", false},
        {"stage.ob", false}, {"stage", false},           {"|stage.obj", false},
    };
    for (const auto& [model_name, found] : names) {
        scene_graph named;
        add(named, null_primitive_type, "n")->set_model_name(model_name, false);
        EXPECT_EQ(named.has_primitive_with_base_name("stage.obj"), found) << model_name;
    }
}

TEST(scene_graph, moving_lights_by_channel_and_light)
{
    scene_graph scene;
    auto* first = static_cast<projector*>(add(scene, moving_light_type, "one"));
    auto* second = static_cast<projector*>(add(scene, moving_light_type, "two"));
    auto* dark = static_cast<projector*>(add(scene, moving_light_type, "three"));
    first->light_channel = 1;
    second->light_channel = 2;
    dark->light_channel = 1;
    dark->projection_color = virtual_camera::vector4{{0.0, 0.0, 0.0, 1.0}};
    second->mlvi = 0.0;
    EXPECT_EQ(ids_of(scene.get_moving_lights(-1, false)), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(ids_of(scene.get_moving_lights(1, false)), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(ids_of(scene.get_moving_lights(1, true)), (std::vector<int32_t>{1}));
    EXPECT_EQ(ids_of(scene.get_moving_lights(-1, true)), (std::vector<int32_t>{1}));
}

TEST(scene_graph, displays_showing_a_primitive_by_visibility_and_led_links)
{
    scene_graph scene;
    primitive* surface = add(scene, null_primitive_type, "surface"); // 1
    primitive* lit = add(scene, projector_type, "lit");              // 2
    primitive* blocked = add(scene, projector_type, "blocked");      // 3
    primitive* other = add(scene, projector_type, "other");          // 4
    primitive* wall = add(scene, led_processor_type, "wall");        // 5
    auto* lit_key = get_current_projector_key(*lit);
    ASSERT_NE(lit_key, nullptr);
    lit_key->add_visibility_id(surface->id);
    auto* blocked_key = get_current_projector_key(*blocked);
    blocked_key->add_visibility_id(surface->id);
    blocked_key->get_current_fixture_preset()->items[0].blocker = true;
    get_current_projector_key(*other)->add_visibility_id(99);
    auto* wall_key = static_cast<led_processor_animation_key*>(wall->get_keys().get_current_key());
    ASSERT_NE(wall_key, nullptr);
    wall_key->add_linked_id(surface->id);
    wall_key->linked_ids.push_back(surface->id); // a list read from a file may repeat it

    EXPECT_EQ(ids_of(scene.get_displays_showing(surface)), (std::vector<int32_t>{2, 3, 5, 5}));
    EXPECT_TRUE(scene.get_displays_showing(nullptr).empty());
    EXPECT_TRUE(scene.get_displays_showing(other).empty());
}

TEST(scene_graph, blending_parameters_come_from_the_fixture_preset_then_the_scene_preset)
{
    scene_graph scene;
    primitive* beamer = add(scene, projector_type, "beamer");
    primitive* camera = add(scene, camera_type, "camera");
    primitive* plain = add(scene, null_primitive_type, "plain");
    auto& presets = scene.get_animation_key_interface();
    sg_animation_key_data* entry = presets.get_current_preset()->find_entry(beamer->id);
    ASSERT_NE(entry, nullptr);
    entry->bpd.black_level = 0.5;

    auto* key = get_current_projector_key(*beamer);
    key->add_fixture_preset()->bpd.black_level = 0.25;
    ASSERT_NE(presets.get_blending_parameters(beamer->id), nullptr);
    EXPECT_EQ(presets.get_blending_parameters(beamer->id)->black_level, 0.25);

    // No fixture preset and no view to fall back on: the scene preset's entry.
    key->cur_fd = -1;
    key->cur_vc = 5;
    ASSERT_NE(presets.get_blending_parameters(beamer->id), nullptr);
    EXPECT_EQ(presets.get_blending_parameters(beamer->id), &entry->bpd);

    EXPECT_EQ(presets.get_blending_parameters(camera->id), nullptr);
    EXPECT_EQ(presets.get_blending_parameters(plain->id), nullptr);
    EXPECT_EQ(presets.get_blending_parameters(-1), nullptr);
}

TEST(scene_graph, a_display_takes_a_reference_primitive_for_its_current_view)
{
    scene_graph scene;
    primitive* beamer = add(scene, projector_type, "beamer");
    primitive* target = add(scene, null_primitive_type, "target");
    auto& presets = scene.get_animation_key_interface();
    presets.set_view_reference(*beamer, target->id);
    const view_control* view = get_current_projector_key(*beamer)->get_current_view_control();
    EXPECT_EQ(view->prim_ref_id, target->id);
    EXPECT_EQ(view->get_visibility_ids(true), (std::vector<int32_t>{target->id}));
    presets.set_view_reference(*beamer, -1);
    presets.set_view_reference(*beamer, 77);
    EXPECT_EQ(view->prim_ref_id, target->id);
    presets.set_view_reference(*target, beamer->id);
}

TEST(scene_graph, clearing_removes_every_primitive_and_keeps_counter_root_and_presets)
{
    scene_graph scene;
    primitive* group = add(scene, null_primitive_type, "g");
    add(scene, null_primitive_type, "c", group);
    add(scene, projector_type, "p");
    scene.get_renderer().depth_maps_dirty = false;
    scene.clear();
    EXPECT_TRUE(scene.get_primitive_list().empty());
    EXPECT_EQ(scene.get_primitive(1), nullptr);
    EXPECT_EQ(scene.get_next_primitive_id(), 4);
    EXPECT_TRUE(scene.get_animation_key_interface().get_current_preset()->entries.empty());
    EXPECT_TRUE(scene.get_renderer().depth_maps_dirty);
    EXPECT_EQ(scene.get_animation_key_interface().get_preset_count(), 1);
    add(scene, null_primitive_type, "after");
    EXPECT_EQ(ids_of(scene.get_primitive_list()), (std::vector<int32_t>{4}));
}

TEST(scene_graph, the_structured_light_hook_sees_the_scene_come_and_go)
{
    std::vector<const scene_graph*> calls;
    scene_graph::set_structured_light_hook([&calls](scene_graph* scene) { calls.push_back(scene); });
    const scene_graph* address = nullptr;
    {
        scene_graph scene;
        address = &scene;
    }
    scene_graph::set_structured_light_hook(nullptr);
    EXPECT_EQ(calls, (std::vector<const scene_graph*>{address, nullptr}));
}

TEST(scene_graph, window_projection_and_its_inverse)
{
    // A perspective projection (fovy 90, aspect 2, near 1, far 11) and a model-view that moves the world by
    // -5 along z, both column-major; the expected window point is worked out by hand.
    const double f = 1.0; // cot(45 degrees)
    const double near_plane = 1.0, far_plane = 11.0;
    const double projection[16] = {f / 2.0,
                                   0,
                                   0,
                                   0,
                                   0,
                                   f,
                                   0,
                                   0,
                                   0,
                                   0,
                                   (far_plane + near_plane) / (near_plane - far_plane),
                                   -1,
                                   0,
                                   0,
                                   2 * far_plane * near_plane / (near_plane - far_plane),
                                   0};
    const double model_view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1};
    const int viewport[4] = {10, 20, 200, 100};
    double x = 0, y = 0, depth = 0;
    project_to_screen(2.0, 1.0, 0.0, model_view, projection, viewport, &x, &y, &depth);
    // Eye (2, 1, -5): clip x = 1, y = 1, w = 5; ndc (0.2, 0.2).
    EXPECT_DOUBLE_EQ(x, (0.2 + 1.0) * 100.0 + 10.0);
    EXPECT_DOUBLE_EQ(y, (0.2 + 1.0) * 50.0 + 20.0);
    const double z_ndc = ((far_plane + near_plane) / (near_plane - far_plane) * -5.0 +
                          2 * far_plane * near_plane / (near_plane - far_plane)) /
                         5.0;
    EXPECT_DOUBLE_EQ(depth, (z_ndc + 1.0) / 2.0);

    double back_x = 0, back_y = 0, back_z = 0;
    unproject_from_screen(x, y, depth, model_view, projection, viewport, &back_x, &back_y, &back_z);
    EXPECT_NEAR(back_x, 2.0, 1e-12);
    EXPECT_NEAR(back_y, 1.0, 1e-12);
    EXPECT_NEAR(back_z, 0.0, 1e-12);

    // Nothing is written for a missing output, w = 0 or an empty viewport.
    double untouched = 7.0;
    project_to_screen(1, 1, 1, model_view, projection, viewport, &untouched, nullptr, &untouched);
    EXPECT_EQ(untouched, 7.0);
    project_to_screen(0, 0, 5, model_view, projection, viewport, &untouched, &untouched, &untouched);
    EXPECT_EQ(untouched, 7.0);
    const int empty[4] = {0, 0, 0, 100};
    unproject_from_screen(1, 1, 0.5, model_view, projection, empty, &untouched, &untouched, &untouched);
    EXPECT_EQ(untouched, 7.0);
}

TEST(scene_graph, the_stage_automation_keeps_its_element_as_read)
{
    automation stage;
    EXPECT_EQ(stage.get_network_id(), 0);
    std::ostringstream empty;
    stage.write_xml(empty);
    EXPECT_EQ(empty.str(), "<automation>\n</automation>\n");

    const std::string element = "<automation>\n<port>\n9000\n</port>\n<multicast_enabled>\n1\n</multicast_enabled>\n"
                                "<network_id>\n12\n</network_id>\n<protocol_name>\nA & B <x>\n</protocol_name>\n"
                                "</automation>";
    std::istringstream in("<automation_x>");
    stage.read_xml(in);
    EXPECT_EQ(stage.get_network_id(), 0);
    std::istringstream text(element + "\n<after>\n");
    stage.read_xml(text);
    EXPECT_EQ(stage.get_network_id(), 12);
    EXPECT_TRUE(stage.is_multicast_enabled());
    EXPECT_EQ(get_network_id(stage), 12);
    std::string next;
    text >> next;
    EXPECT_EQ(next, "<after>");
    std::ostringstream out;
    stage.write_xml(out);
    EXPECT_EQ(out.str(), element + "\n");

    log_mark mark;
    automation cut;
    std::istringstream truncated("<automation>\n<network_id>\n3\n</network_id>\n");
    cut.read_xml(truncated);
    EXPECT_EQ(cut.get_network_id(), 3);
    EXPECT_TRUE(mark.any_containing("ends without </automation>"));
}

} // namespace
} // namespace vesk::sg
