// The surfaces a display or an LED processor needs, as the application shell asks for them.

#include "vesk/sg/animation_key.h"
#include "vesk/sg/null_primitive.h"
#include "vesk/sg/object.h"
#include "vesk/sg/projector.h"

#include <gtest/gtest.h>

#include <memory>

namespace vesk::sg {
namespace {

template <class T>
std::shared_ptr<T> add(primitive& parent, int32_t id, const std::string& name)
{
    auto p = std::make_shared<T>(name);
    p->id = id;
    parent.add_child(p);
    return p;
}

TEST(projector_targets, displays_list_their_surfaces_and_the_parents_of_led_surfaces)
{
    null_primitive root("root");
    root.id = 0;
    auto pj = add<projector>(root, 1, "Projector");
    auto wall = add<object>(root, 2, "wall");
    auto led = add<object>(*wall, 3, "led tile");
    led->display_mode = 2;
    add<object>(root, 4, "blocker");
    auto camera = add<virtual_camera>(root, 5, "Virtual Camera");

    projector_animation_key& key = *get_current_projector_key(*pj);
    key.add_visibility_id(3);
    key.add_visibility_id(4);
    key.get_current_fixture_preset()->find_item(4)->blocker = true;
    key.add_view_control()->add_visibility_id(2);
    key.cur_vc = 0;
    ASSERT_EQ(key.cur_fd, -1);
    // No fixture preset index: the surfaces of every view, blockers left out, the LED tile's parent added.
    EXPECT_EQ(get_display_target_ids(root, 1), (std::vector<int32_t>{3, 2, 2}));

    key.add_fixture_preset(); // a copy of the current view's list, now current
    key.get_current_fixture_preset()->items = {{2, false}, {4, false}};
    EXPECT_EQ(get_display_target_ids(root, 1), (std::vector<int32_t>{2, 4}));

    EXPECT_TRUE(get_display_target_ids(root, 5).empty()); // a virtual camera only
    EXPECT_TRUE(get_display_target_ids(root, -1).empty());
    EXPECT_TRUE(get_display_target_ids(root, 77).empty());
    EXPECT_TRUE(get_display_target_ids(root, 2).empty()); // not a display
    (void)camera;
}

} // namespace
} // namespace vesk::sg
