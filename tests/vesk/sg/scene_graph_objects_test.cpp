// The scene graph's operations on objects: the per-frame post-update, splitting objects and the
// mask-blending targets of a display's current key.

#include "vesk/sg/animation_key.h"
#include "vesk/sg/fixture_preset.h"
#include "vesk/sg/object.h"
#include "vesk/sg/primitive_factory.h"
#include "vesk/sg/projector.h"
#include "vesk/sg/scene_graph.h"
#include "vesk/sg/view_control.h"

#include <gtest/gtest.h>

namespace vesk::sg {
namespace {

object* add_object(scene_graph& scene, const std::string& name, int blend_mode = 0)
{
    auto prim = primitive_factory::create(default_object_type, name);
    EXPECT_NE(prim, nullptr);
    scene.add_primitive(prim, false);
    auto* surface = dynamic_cast<object*>(prim.get());
    surface->blend_mode = blend_mode;
    return surface;
}

TEST(scene_graph_objects, post_update_clears_render_callbacks_and_requests_post_fx_content)
{
    scene_graph scene;
    object* plain = add_object(scene, "plain");
    object* post = add_object(scene, "post");
    post->display_mode = 4;
    int calls = 0;
    plain->draw_callback = [&calls](int) { ++calls; };
    post->draw_callback = [&calls](int) { ++calls; };
    scene.post_update();
    EXPECT_FALSE(plain->draw_callback);
    EXPECT_FALSE(post->draw_callback);
    EXPECT_EQ(scene.show_request_ids, (std::set<int32_t>{post->id}));
    EXPECT_EQ(calls, 0);

    plain->splitting = true;
    EXPECT_EQ(scene.get_splitting_object_ids(), (std::vector<int32_t>{plain->id}));
    EXPECT_EQ(scene.get_splitting_object_names(), (std::vector<std::string>{"plain"}));
}

TEST(scene_graph_objects, mask_blending_targets_follow_blend_modes_and_blockers)
{
    scene_graph scene;
    auto beamer = primitive_factory::create(projector_type, "beamer");
    scene.add_primitive(beamer, false);
    auto* key = get_current_projector_key(*beamer);
    ASSERT_NE(key, nullptr);
    const animation_key_list& keys = beamer->get_keys();

    // Only roles that never blend: no target.
    for (const int mode : {1, 3, 5})
        key->add_visibility_id(add_object(scene, "no" + std::to_string(mode), mode)->id);
    EXPECT_FALSE(scene_graph::has_mask_blending_targets(&scene, &keys));
    // One "Dynamic" object that no item marks as a blocker is enough.
    object* dynamic = add_object(scene, "dynamic", 6);
    key->add_visibility_id(dynamic->id);
    EXPECT_TRUE(scene_graph::has_mask_blending_targets(&scene, &keys));
    // Marked as a blocker by the current fixture preset it does not count.
    key->add_fixture_preset();
    key->get_current_fixture_preset()->find_item(dynamic->id)->blocker = true;
    EXPECT_FALSE(scene_graph::has_mask_blending_targets(&scene, &keys));
    key->get_current_fixture_preset()->find_item(dynamic->id)->blocker = false;
    EXPECT_TRUE(scene_graph::has_mask_blending_targets(&scene, &keys));
    // A current fixture preset but no view controls: no target.
    key->view_controls.clear();
    EXPECT_FALSE(scene_graph::has_mask_blending_targets(&scene, &keys));

    EXPECT_FALSE(scene_graph::has_mask_blending_targets(nullptr, &keys));
    EXPECT_FALSE(scene_graph::has_mask_blending_targets(&scene, nullptr));
    EXPECT_FALSE(scene_graph::has_mask_blending_targets(&scene, &dynamic->get_keys()));
}

} // namespace
} // namespace vesk::sg
