#include "vesk/gl/ui/vglui/contextual_menu.h"

#include "tests/vesk/gl/ui/vglui/item_host_fixture.h"
#include "vesk/gl/ui/vglui/menu_button.h"
#include "vesk/gl/ui/vglui/menu_toggle.h"
#include "vesk/gl/ui/vglui/sub_contextual_menu_toggle.h"

#include <gtest/gtest.h>

#include <memory>

namespace vesk::vglui {
namespace {

class contextual_menu_test : public test::vglui_fixture {
protected:
    // The centre of an entry in the menu's coordinates.
    static point centre_of(const contextual_menu& m, const item* entry)
    {
        return m.items_widget()->position() + entry->position() + point{entry->width() / 2, entry->height() / 2};
    }
    static item* entry(const contextual_menu& m, int32_t index) { return m.items_widget()->items().at(index); }
};

menu_button sized_button(const std::string& name, int32_t id, int32_t width)
{
    menu_button b(name, id);
    b.set_size(width, 16);
    return b;
}

TEST_F(contextual_menu_test, entries_are_copies_widened_to_the_widest)
{
    contextual_menu m("m", 5);
    EXPECT_EQ(m.type(), 26);
    m.insert_separator();
    item* separator = entry(m, 0);
    EXPECT_EQ(separator->type(), type_line);
    EXPECT_EQ(separator->size(), (point{0, 6}));

    menu_button first = sized_button("first", 1, 150);
    m.insert_item(first);
    EXPECT_NE(entry(m, 1), &first);
    m.insert_item(sized_button("second", 2, 180));
    m.insert_item(sized_button("third", 3, 120));
    EXPECT_EQ(m.entry_width(), 180);
    for (int32_t i = 1; i <= 3; ++i)
        EXPECT_EQ(entry(m, i)->width(), 180) << i;
    EXPECT_EQ(separator->size(), (point{180, 6}));
    for (item* child : m.items_widget()->items())
        EXPECT_EQ(child->position_policy(), policy_layout);

    m.clear();
    ASSERT_NE(m.items_widget(), nullptr);
    EXPECT_EQ(m.items_widget()->item_count(), 0);
    EXPECT_EQ(m.entry_width(), 0);
    EXPECT_TRUE(m.sub_menus().empty());
}

TEST_F(contextual_menu_test, release_chooses_enabled_entries_with_the_caller_ids)
{
    contextual_menu m("m", 5);
    m.insert_item(menu_button("cut", 11));
    m.insert_item(menu_toggle("snap", 12, false));
    menu_button off("off", 13);
    off.set_enabled(false);
    m.insert_item(off);
    m.set_caller(42, "k");
    host_.surface_ = {800, 600};

    // A press is consumed and chooses nothing.
    EXPECT_TRUE(m.mouse_event(mouse(mouse_state::press, {}, centre_of(m, entry(m, 0)))));
    EXPECT_TRUE(host_.deliver().empty());

    EXPECT_TRUE(m.mouse_event(mouse(mouse_state::release, {}, centre_of(m, entry(m, 0)))));
    EXPECT_TRUE(m.mouse_event(mouse(mouse_state::release, {}, centre_of(m, entry(m, 1)))));
    EXPECT_TRUE(static_cast<menu_toggle*>(entry(m, 1))->checked());
    // A disabled entry chooses nothing: the menu stays open.
    EXPECT_FALSE(m.mouse_event(mouse(mouse_state::release, {}, centre_of(m, entry(m, 2)))));

    const std::vector<event> events = host_.deliver();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, type_menu_button);
    EXPECT_EQ(events[0].event_type, event_button_pressed);
    EXPECT_EQ(events[0].id, 11);
    EXPECT_EQ(events[0].event_name, "cut");
    EXPECT_EQ(events[0].i_value, 42);
    EXPECT_EQ(events[0].caller_id, 42);
    EXPECT_EQ(events[0].s_value, "k");
    EXPECT_EQ(events[0].caller_string_id, "k");
    EXPECT_EQ(events[1].type, type_menu_toggle);
    EXPECT_EQ(events[1].event_type, event_value_changed);
    EXPECT_TRUE(events[1].b_value);
    EXPECT_EQ(events[1].caller_id, 42);

    m.open_notification();
    const std::vector<event> opened = host_.deliver();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].event_type, event_menu_choice);
    EXPECT_EQ(opened[0].i_value, 42);
    EXPECT_EQ(opened[0].s_value, "k");
}

TEST_F(contextual_menu_test, hover_highlights_and_opens_sub_menus_beside_their_entry)
{
    host_.surface_ = {1000, 600};
    contextual_menu m("m", 5);
    m.insert_item(menu_button("cut", 11));
    auto* sub = new contextual_menu("more", 6);
    sub->insert_item(menu_button("deep", 21));
    ASSERT_TRUE(m.insert_item(sub));
    m.set_caller(7, "x");
    EXPECT_EQ(sub->caller_id(), 7);
    EXPECT_FALSE(sub->visible_flag());
    auto* opener = m.sub_menu_toggles().at(0);
    EXPECT_EQ(opener->type(), type_sub_contextual_menu_toggle);
    EXPECT_EQ(opener->label(), "more");

    m.mouse_enter(centre_of(m, entry(m, 0)));
    EXPECT_TRUE(static_cast<menu_button*>(entry(m, 0))->highlighted());

    m.mouse_enter(centre_of(m, opener));
    EXPECT_FALSE(static_cast<menu_button*>(entry(m, 0))->highlighted());
    EXPECT_TRUE(opener->checked());
    EXPECT_TRUE(sub->visible_flag());
    EXPECT_FALSE(m.opens_left());
    const int32_t margin = m.items_widget()->margin();
    const point expected = m.items_widget()->position() + opener->position() + point{opener->width() + margin, -margin};
    EXPECT_EQ(sub->position(), expected);
    const std::vector<event> opened = host_.deliver();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].id, 6);
    EXPECT_EQ(opened[0].caller_id, 7);
    // The open sub-menu counts as inside the menu.
    EXPECT_TRUE(m.is_inside(sub->position() + point{2, 2}));

    // Back onto another entry: the sub-menu closes.
    m.mouse_enter(centre_of(m, entry(m, 0)));
    EXPECT_FALSE(opener->checked());
    EXPECT_FALSE(sub->visible_flag());

    // Hiding the menu closes every sub-menu.
    m.mouse_enter(centre_of(m, opener));
    m.hide();
    EXPECT_FALSE(sub->visible_flag());
    EXPECT_FALSE(opener->checked());
}

TEST_F(contextual_menu_test, sub_menus_open_left_near_the_right_edge_and_move_up_at_the_bottom)
{
    contextual_menu m("m", 5);
    m.insert_item(menu_button("a", 1));
    auto* sub = new contextual_menu("sub", 6);
    for (int32_t i = 0; i < 6; ++i)
        sub->insert_item(menu_button("entry", 100 + i));
    auto* subsub = new contextual_menu("subsub", 7);
    subsub->insert_item(menu_button("z", 200));
    ASSERT_TRUE(sub->insert_item(subsub));
    ASSERT_TRUE(m.insert_item(sub));
    m.set_position(m.width() * 2 > 300 ? 300 - m.width() : 150, 550);
    host_.surface_ = {300 + m.width() / 2, 600};

    auto* opener = m.sub_menu_toggles().at(0);
    m.mouse_enter(centre_of(m, opener));
    ASSERT_TRUE(sub->visible_flag());
    EXPECT_TRUE(m.opens_left());
    const point at = m.items_widget()->position() + opener->position();
    EXPECT_EQ(sub->position().x, at.x - m.items_widget()->margin() - sub->width());
    // Bottom edge on the bottom of the surface.
    EXPECT_EQ(sub->position().y + m.global_position().y + sub->height(), host_.surface_.y);

    // Its own sub-menu opens to the left without testing the room.
    host_.surface_ = {5000, 5000};
    auto* inner_opener = sub->sub_menu_toggles().at(0);
    sub->mouse_enter(centre_of(*sub, inner_opener));
    ASSERT_TRUE(subsub->visible_flag());
    EXPECT_TRUE(sub->opens_left());
    EXPECT_LT(subsub->position().x, 0);
}

TEST_F(contextual_menu_test, a_sub_menu_that_already_has_a_parent_is_refused)
{
    contextual_menu a("a", 1);
    contextual_menu b("b", 2);
    auto* sub = new contextual_menu("sub", 3);
    ASSERT_TRUE(a.insert_item(sub));
    // Taking it again would leave it in two menus and destroy it twice.
    EXPECT_FALSE(b.insert_item(sub));
    EXPECT_FALSE(a.insert_item(sub));
    EXPECT_TRUE(b.sub_menus().empty());
    EXPECT_EQ(a.sub_menus().size(), 1u);
    EXPECT_EQ(b.items_widget()->item_count(), 0);
    EXPECT_EQ(sub->get_parent(), &a);
    EXPECT_FALSE(a.insert_item(static_cast<contextual_menu*>(nullptr)));
}

TEST_F(contextual_menu_test, a_pop_up_passes_focus_loss_to_its_owner)
{
    struct owner_item : public custom_item {
        using custom_item::custom_item;
        void focus_lost(item* new_focus) override
        {
            ++lost;
            custom_item::focus_lost(new_focus);
        }
        int lost = 0;
    };
    owner_item owner("owner", 3);
    pop_up_widget pop(&owner);
    EXPECT_EQ(pop.type(), type_pop_up_widget);
    EXPECT_EQ(pop.id(), invalid_id);
    EXPECT_TRUE(pop.fixed());
    EXPECT_FALSE(pop.bar_visible());
    pop.set_close_on_focus_loss(true);
    pop.focus_lost(nullptr);
    EXPECT_EQ(owner.lost, 1);
    EXPECT_FALSE(pop.visible_flag());
    const std::vector<event> events = host_.deliver();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event_type, event_hide);
}

TEST_F(contextual_menu_test, draws_its_entries_with_alternating_rows)
{
    contextual_menu m("m", 5);
    m.insert_item(menu_button("one", 1));
    m.insert_separator();
    m.insert_item(menu_button("two", 2));
    m.insert_item(menu_button("three", 3));
    EXPECT_EQ(alternate_row_color(*entry(m, 0))[0], 0.1176);
    EXPECT_EQ(alternate_row_color(*entry(m, 2))[0], 0.1764);
    EXPECT_EQ(alternate_row_color(*entry(m, 3))[0], 0.1176);

    ::vesk::test::gl_test_target target(300, 200);
    target.bind();
    begin_ui_drawing(300, 200);
    m.set_position(10, 10);
    m.draw({10, 10}, 1.0f);
    end_ui_drawing();
    // Right end of the second entry (no text there): the lighter row grey.
    const point p = point{10, 10} + m.items_widget()->position() + entry(m, 2)->position() +
                    point{entry(m, 2)->width() - 3, entry(m, 2)->height() / 2};
    const auto pixel = ::vesk::test::read_pixel(p.x, 200 - 1 - p.y);
    EXPECT_NEAR(pixel.r, 45, 3);
}

} // namespace
} // namespace vesk::vglui
