#include "vesk/gl/ui/vglui/menu.h"

#include "tests/vesk/gl/ui/vglui/item_host_fixture.h"
#include "vesk/gl/ui/vglui/contextual_menu.h"
#include "vesk/gl/ui/vglui/menu_button.h"
#include "vesk/gl/ui/vglui/menu_open_state.h"
#include "vesk/gl/ui/vglui/menu_toggle.h"
#include "vesk/gl/ui/vglui/sub_menu_toggle.h"

#include <gtest/gtest.h>

namespace vesk::vglui {
namespace {

class menu_test : public test::vglui_fixture {
protected:
    void TearDown() override
    {
        menu_open_state::set(false, nullptr);
        test::vglui_fixture::TearDown();
    }
    // A bar with three drop-downs of one entry each.
    static void fill(menu& bar)
    {
        for (int32_t i = 0; i < 3; ++i) {
            auto* drop_down = new contextual_menu("title" + std::to_string(i), 10 + i);
            drop_down->insert_item(menu_button("entry" + std::to_string(i), 100 + i));
            bar.insert_item(drop_down);
        }
    }
    static point centre_of(const item* it) { return it->position() + point{it->width() / 2, it->height() / 2}; }
};

TEST_F(menu_test, is_a_fixed_horizontal_strip_of_titles)
{
    menu bar("bar", 1);
    EXPECT_EQ(bar.type(), 24);
    EXPECT_EQ(bar.height(), 14);
    EXPECT_EQ(bar.layout(), layout_horizontal);
    EXPECT_EQ(bar.margin(), 1);
    EXPECT_TRUE(bar.fixed());
    bar.insert_item(static_cast<vglui::contextual_menu*>(nullptr));
    fill(bar);
    ASSERT_EQ(bar.titles().size(), 3u);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(bar.titles()[i]->menu_index(), i);
        EXPECT_EQ(bar.titles()[i]->label(), "title" + std::to_string(i));
        EXPECT_EQ(bar.titles()[i]->type(), type_sub_menu_toggle);
        EXPECT_FALSE(bar.menus()[i]->visible_flag());
    }
    // Children then drop-downs; lookups reach inside the drop-downs.
    EXPECT_EQ(bar.items().size(), 6u);
    EXPECT_EQ(bar.find_items(101, 0).size(), 1u);
    EXPECT_NE(bar.get_item(101, type_menu_button), nullptr);
    EXPECT_EQ(bar.get_item(101, type_slider), nullptr);
    EXPECT_TRUE(bar.contains(bar.menus()[2]->items_widget()->items()[0]));
    bar.set_string_id("s", true, true);
    EXPECT_EQ(bar.menus()[1]->string_id(), "s");
    bar.clear();
    EXPECT_TRUE(bar.titles().empty());
    EXPECT_TRUE(bar.menus().empty());
    EXPECT_EQ(bar.item_count(), 0);
}

TEST_F(menu_test, a_press_opens_the_drop_down_under_its_title_and_a_second_press_closes_it)
{
    menu bar("bar", 1);
    fill(bar);
    bar.set_position(20, 5);
    bar.set_size(600, 14);
    sub_menu_toggle* second = bar.titles()[1];
    EXPECT_TRUE(bar.mouse_event(mouse(mouse_state::press, {}, centre_of(second))));
    vglui::contextual_menu* drop_down = bar.menus()[1];
    EXPECT_TRUE(second->checked());
    EXPECT_TRUE(drop_down->visible_flag());
    EXPECT_EQ(drop_down->position(),
              (point{20 + second->position().x - 1, 5 + second->position().y + second->height() + 1}));
    EXPECT_EQ(host_.pop_up_, drop_down);
    EXPECT_TRUE(menu_open_state::is_open());
    EXPECT_EQ(menu_open_state::open_bar(), &bar);
    const std::vector<event> events = host_.deliver();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event_type, event_menu_choice);
    EXPECT_EQ(events[0].caller_id, invalid_id);

    // Releases over a title keep the menu open; elsewhere they are taken.
    EXPECT_FALSE(bar.mouse_event(mouse(mouse_state::release, {}, centre_of(second))));
    EXPECT_TRUE(bar.mouse_event(mouse(mouse_state::release, {}, {bar.width() - 2, 5})));

    EXPECT_TRUE(bar.mouse_event(mouse(mouse_state::press, {}, {bar.width() - 2, 5})));
    EXPECT_FALSE(second->checked());
    EXPECT_FALSE(drop_down->visible_flag());
    EXPECT_FALSE(menu_open_state::is_open());
}

TEST_F(menu_test, sliding_along_the_bar_switches_drop_downs_and_skips_disabled_titles)
{
    menu bar("bar", 1);
    fill(bar);
    // Without an open menu, hovering only highlights.
    bar.mouse_enter(centre_of(bar.titles()[0]));
    EXPECT_TRUE(bar.titles()[0]->hovered());
    EXPECT_FALSE(bar.menus()[0]->visible_flag());

    ASSERT_TRUE(bar.mouse_event(mouse(mouse_state::press, {}, centre_of(bar.titles()[1]))));
    bar.mouse_enter(centre_of(bar.titles()[2]));
    EXPECT_TRUE(bar.menus()[2]->visible_flag());
    EXPECT_FALSE(bar.menus()[1]->visible_flag());
    EXPECT_FALSE(bar.titles()[1]->checked());
    EXPECT_TRUE(bar.titles()[2]->checked());
    EXPECT_EQ(host_.pop_up_, bar.menus()[2]);

    bar.titles()[0]->set_enabled(false);
    bar.mouse_enter(centre_of(bar.titles()[0]));
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_FALSE(bar.menus()[i]->visible_flag()) << i;

    bar.mouse_leave();
    for (sub_menu_toggle* title : bar.titles())
        EXPECT_FALSE(title->hovered());
}

TEST_F(menu_test, entries_size_from_label_and_shortcut_and_shorten_long_labels)
{
    menu_button plain("Open", 1);
    plain.compute_size();
    EXPECT_EQ(plain.width(), 120);
    EXPECT_FALSE(plain.accept_focus());

    menu_toggle letter("Grid", 2, false);
    letter.set_shortcut_text("G");
    EXPECT_EQ(letter.width(), text_width("Grid") + text_width("G") + 40);
    EXPECT_LT(letter.width(), 120);

    menu_toggle narrow("A rather long label for a narrow entry", 3, false);
    narrow.set_size(50, 16);
    const std::string shown = narrow.display_label();
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    EXPECT_LT(text_width(shown), 46);
    EXPECT_EQ(narrow.label_size().x, text_width(shown.substr(0, shown.size() - 3)) + text_width("..."));
}

TEST_F(menu_test, open_state_events_of_title_entries)
{
    sub_menu_toggle title("File");
    title.set_menu_index(2);
    title.set_checked(true);
    title.notify_open_state();
    const std::vector<event> events = host_.deliver();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, type_sub_menu_toggle);
    EXPECT_EQ(events[0].id, 2);
    EXPECT_TRUE(events[0].b_value);
}

TEST_F(menu_test, draws_its_background_and_the_open_title)
{
    menu bar("bar", 1);
    fill(bar);
    bar.set_size(400, 14);
    ::vesk::test::gl_test_target target(400, 40);
    target.bind();
    begin_ui_drawing(400, 40);
    bar.draw({0, 0}, 1.0f);
    end_ui_drawing();
    // Far right, past the titles: the bar's grey (0.55 of the colour factors).
    const auto background = target.pixel(395, 40 - 1 - 7);
    EXPECT_NEAR(background.r, 140, 3);
    // Below the bar: untouched.
    EXPECT_EQ(target.pixel(395, 40 - 1 - 30).r, 0);
}

} // namespace
} // namespace vesk::vglui
