#include "vesk/gl/ui/vglui/tab_widget.h"

#include "tests/vesk/gl/ui/vglui/item_host_fixture.h"
#include "vesk/gl/ui/vglui/button.h"
#include "vesk/gl/ui/vglui/combo.h"
#include "vesk/gl/ui/vglui/item_factory.h"
#include "vesk/gl/ui/vglui/list.h"
#include "vesk/gl/ui/vglui/list_item.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace vesk::vglui {
namespace {

class tab_widget_test : public test::vglui_fixture {
protected:
    static std::unique_ptr<tab_widget> make(int32_t pages)
    {
        auto tabs = std::make_unique<tab_widget>("My tabs", 50, true, false, false, point{}, false);
        for (int32_t i = 0; i < pages; ++i) {
            widget* page = tabs->add_tab(std::string(1, char('A' + i)));
            page->set_size(200, 100);
        }
        return tabs;
    }
};

TEST_F(tab_widget_test, first_page_becomes_current_and_only_it_is_shown)
{
    auto tabs = make(3);
    EXPECT_EQ(tabs->type(), 10);
    EXPECT_EQ(tabs->page_count(), 3);
    EXPECT_EQ(tabs->current_tab_id(), 0);
    EXPECT_EQ(tabs->current_page(), tabs->get_tab(0));
    EXPECT_EQ(tabs->get_tab(3), nullptr);
    EXPECT_TRUE(tabs->get_tab(0)->visible_flag());
    EXPECT_FALSE(tabs->get_tab(1)->visible_flag());
    ASSERT_NE(tabs->tab_list(), nullptr);
    EXPECT_EQ(tabs->tab_list()->row_count(), 3);
    EXPECT_EQ(tabs->page_combo()->item_count(), 3);
    // Pages sit under the tab bar.
    EXPECT_GE(tabs->get_tab(0)->position().y, tabs->tab_bar()->height());

    tabs->set_current_tab(2);
    EXPECT_EQ(tabs->current_tab_id(), 2);
    EXPECT_FALSE(tabs->get_tab(0)->visible_flag());
    EXPECT_TRUE(tabs->get_tab(2)->visible_flag());
    EXPECT_EQ(tabs->page_combo()->get_selected_value(), 2);
    tabs->set_current_tab(7); // ignored
    EXPECT_EQ(tabs->current_tab_id(), 2);

    // A disabled page has no tab and no combo entry but keeps its index.
    tabs->get_tab(1)->set_enabled(false);
    tabs->compute_size();
    EXPECT_EQ(tabs->tab_list()->row_count(), 2);
    EXPECT_EQ(tabs->tab_list()->row_item(1)->custom_id(), 2);
    EXPECT_EQ(tabs->page_combo()->item_count(), 2);
}

TEST_F(tab_widget_test, items_that_are_not_widgets_are_destroyed_not_leaked)
{
    auto tabs = make(1);
    // ASan reports a leak if any of these is neither a page nor destroyed.
    tabs->insert_items({new button("b", 1), new widget("W", 2, true, false, true), new button("c", 3)});
    tabs->insert_item(new button("d", 4));
    EXPECT_EQ(tabs->page_count(), 2);
    EXPECT_EQ(tabs->get_tab(1)->label(), "W");
}

TEST_F(tab_widget_test, arrows_scroll_the_tabs_when_they_do_not_fit)
{
    auto tabs = make(3);
    // The arrows take their skin pictures' size; the tests have no skin.
    tabs->scroll_left_button()->set_size(12, 16);
    tabs->scroll_right_button()->set_size(12, 16);
    tabs->set_fit_all_tabs(false);
    tabs->set_show_page_combo(false);
    tabs->set_auto_size(false);
    tabs->set_size(250, 150);
    EXPECT_TRUE(tabs->scroll_left_button()->visible_flag());
    EXPECT_TRUE(tabs->scroll_right_button()->visible_flag());
    const int32_t list_width = tabs->tab_list()->width();
    const int32_t viewport = tabs->tab_viewport()->width();
    ASSERT_GT(list_width, viewport);
    tabs->scroll_right();
    EXPECT_EQ(tabs->scroll_offset(), std::min(120, list_width - viewport));
    for (int i = 0; i < 5; ++i)
        tabs->scroll_right();
    EXPECT_EQ(tabs->scroll_offset(), list_width - viewport);
    EXPECT_EQ(tabs->tab_list()->position().x, -(list_width - viewport));
    for (int i = 0; i < 5; ++i)
        tabs->scroll_left();
    EXPECT_EQ(tabs->scroll_offset(), 0);
}

TEST_F(tab_widget_test, collapsible_current_tab_folds_its_page)
{
    auto tabs = make(2);
    tabs->set_collapsible(true);
    tabs->compute_size();
    const int32_t open_height = tabs->height();
    tabs->set_current_tab(0);
    EXPECT_FALSE(tabs->get_tab(0)->visible_flag());
    EXPECT_LT(tabs->height(), open_height);
    tabs->set_current_tab(0);
    EXPECT_TRUE(tabs->get_tab(0)->visible_flag());
    EXPECT_EQ(tabs->height(), open_height);
}

TEST_F(tab_widget_test, pages_float_and_dock_back)
{
    auto tabs = make(2);
    tabs->set_page_detached(0, true);
    container* page = tabs->get_tab(0);
    EXPECT_EQ(page->get_parent(), nullptr);
    EXPECT_TRUE(page->bar_visible());
    EXPECT_TRUE(page->closable());
    EXPECT_EQ(page->string_id(), "0");
    EXPECT_EQ(tabs->current_tab_id(), 0);
    ASSERT_EQ(host_.containers_.size(), 1u);
    EXPECT_EQ(host_.containers_[0], page);

    // Its close event docks it back and makes it current.
    tabs->set_current_tab(1);
    event closed(type_widget, invalid_id);
    closed.event_type = event_close;
    closed.string_id = "0";
    tabs->on_floating_page_event(closed);
    EXPECT_EQ(page->get_parent(), tabs.get());
    EXPECT_FALSE(page->bar_visible());
    EXPECT_TRUE(host_.containers_.empty());
    EXPECT_EQ(tabs->current_tab_id(), 0);

    // A floating page is destroyed with the tab widget (ASan checks).
    tabs->set_page_detached(1, true);
    host_.containers_.clear();
}

TEST_F(tab_widget_test, events_choose_and_rename_pages)
{
    auto tabs = make(3);
    event choose;
    choose.event_type = event_selection_changed;
    choose.i_value = 2;
    tabs->process_event(choose);
    EXPECT_EQ(tabs->current_tab_id(), 2);
    event rename;
    rename.event_type = event_rename;
    rename.i_value = 1;
    rename.s_value = "Renamed";
    tabs->process_event(rename);
    EXPECT_EQ(tabs->get_tab(1)->label(), "Renamed");

    event from_list;
    from_list.event_type = event_selection_changed;
    from_list.caller_id = 1;
    tabs->on_tab_list_event(from_list);
    EXPECT_EQ(tabs->current_tab_id(), 1);
    const std::vector<event> raised = host_.deliver();
    ASSERT_FALSE(raised.empty());
    EXPECT_EQ(raised.back().type, type_tab_widget);
    EXPECT_EQ(raised.back().id, 50);
    EXPECT_EQ(raised.back().i_value, 1);
    EXPECT_EQ(raised.back().caller_string_id, "1");
}

TEST_F(tab_widget_test, text_form_keeps_pages_and_the_current_tab)
{
    auto tabs = make(3);
    tabs->set_current_tab(1);
    std::ostringstream out;
    tabs->save(out);
    EXPECT_NE(out.str().find("<current_tab_id> 1 </current_tab_id>"), std::string::npos);

    tab_widget copy("", 0, true, false, false, point{}, false);
    std::istringstream in(out.str());
    copy.load(in);
    EXPECT_FALSE(in.fail());
    ASSERT_EQ(copy.page_count(), 3);
    EXPECT_EQ(copy.get_tab(2)->label(), "C");
    EXPECT_EQ(copy.current_tab_id(), 1);
    EXPECT_EQ(copy.label(), "My tabs");
    EXPECT_EQ(copy.tab_list()->row_count(), 3);

    tab_widget::register_tags();
    std::unique_ptr<item> made(create_item_for_tag("<tab_widget>"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->type(), type_tab_widget);

    copy.clear_items(true);
    EXPECT_EQ(copy.page_count(), 0);
    EXPECT_EQ(copy.current_page(), nullptr);
    EXPECT_NE(copy.tab_bar(), nullptr);
}

} // namespace
} // namespace vesk::vglui
