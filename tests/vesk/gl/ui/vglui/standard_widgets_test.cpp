#include "tests/vesk/gl/ui/vglui/vglui_interface_fixture.h"
#include "vesk/gl/ui/vglui/vglui.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

namespace vesk::vglui::test {
namespace {

class standard_widgets_test : public interface_fixture {};

// The child at an index as a class; fails the test (and answers null) when it is another class.
template <typename T>
T* child_as(const container& box, int32_t index)
{
    T* found = dynamic_cast<T*>(box.item_at(index));
    EXPECT_NE(found, nullptr) << "child " << index;
    return found;
}

TEST_F(standard_widgets_test, every_standard_tag_builds_its_class)
{
    // Already done by the interface; a second call must leave the factory as it is.
    register_standard_widgets();
    const struct {
        const char* tag;
        int32_t type;
    } cases[] = {
        {"<button>", type_button},
        {"<label>", type_label},
        {"<line>", type_line},
        {"<icon>", type_icon},
        {"<toggle>", type_toggle},
        {"<list_item>", type_list_item},
        {"<list>", type_list},
        {"<combo>", type_combo},
        {"<slider>", type_slider},
        {"<slider_2d>", type_slider_2d},
        {"<slider_ltc>", type_slider_ltc},
        {"<pan_zoom_slider>", type_pan_zoom_slider},
        {"<color_picker>", type_color_picker},
        {"<time_bar_widget>", type_time_bar},
        {"<tab_widget>", type_tab_widget},
    };
    for (const auto& c : cases) {
        std::unique_ptr<item> made(create_item_for_tag(c.tag));
        ASSERT_NE(made, nullptr) << c.tag;
        EXPECT_EQ(made->type(), c.type) << c.tag;
    }
}

TEST_F(standard_widgets_test, a_container_of_every_widget_reads_back_the_same)
{
    widget source("source", 1, true, false, true, {0, 0});
    source.insert_item(new button("press", 10));
    auto* caption = new label("caption", 11);
    caption->set_text("hello there");
    source.insert_item(caption);
    auto* rule = new line("rule", 12);
    rule->set_vertical(true);
    rule->set_line_width(3.0f);
    source.insert_item(rule);
    source.insert_item(new icon("picture", 13));
    source.insert_item(new toggle("switch", 14, true));
    auto* rows = new list("rows", 15, true, false, true);
    rows->insert_item(new list_item("first", 1));
    rows->insert_item(new list_item("second", 2));
    source.insert_item(rows);
    auto* choice = new combo("choice", 16);
    choice->insert_item(combo::entry{"one", 1});
    choice->insert_item(combo::entry{"two", 2});
    choice->set_selected_index(1);
    source.insert_item(choice);
    source.insert_item(new slider("level", 17, 0.25, 0.0, 1.0));
    source.insert_item(new slider_2d("pad", 18, {0.3, 0.7}, {0.0, 0.0}, {1.0, 1.0}));
    source.insert_item(new slider_ltc("frames", 19, 100.0, 0.0, 1000.0));
    source.insert_item(new pan_zoom_slider(20, 0.2, 0.6, 0.0, 1.0));
    auto* picker = new color_picker("colour", 21);
    picker->set_target(77, "swatch");
    source.insert_item(picker);
    source.insert_item(new time_bar_widget(22));
    source.insert_item(new tab_widget("tabs", 23, true, false, true, {0, 0}, false));

    std::ostringstream out;
    source.save(out);
    widget copy("copy", 2, true, false, true, {0, 0});
    std::istringstream in(out.str());
    copy.load(in);
    ASSERT_FALSE(in.fail());

    ASSERT_EQ(copy.item_count(), source.item_count());
    for (int32_t i = 0; i < source.item_count(); ++i) {
        EXPECT_EQ(copy.item_at(i)->type(), source.item_at(i)->type()) << "child " << i;
        EXPECT_EQ(copy.item_at(i)->id(), source.item_at(i)->id()) << "child " << i;
        EXPECT_EQ(copy.item_at(i)->label(), source.item_at(i)->label()) << "child " << i;
    }
    EXPECT_EQ(child_as<label>(copy, 1)->text(), "hello there");
    EXPECT_TRUE(child_as<line>(copy, 2)->vertical());
    EXPECT_FLOAT_EQ(child_as<line>(copy, 2)->line_width(), 3.0f);
    EXPECT_TRUE(child_as<toggle>(copy, 4)->value());
    list* read_rows = child_as<list>(copy, 5);
    ASSERT_EQ(read_rows->row_count(), 2);
    EXPECT_EQ(read_rows->row_item(1)->label(), "second");
    EXPECT_EQ(child_as<combo>(copy, 6)->get_selected_value(), 2);
    EXPECT_DOUBLE_EQ(child_as<slider>(copy, 7)->value(), 0.25);
    EXPECT_EQ(child_as<slider_2d>(copy, 8)->value(), (slider_2d::point_value{0.3, 0.7}));
    EXPECT_DOUBLE_EQ(child_as<slider_ltc>(copy, 9)->value(), 100.0);
    EXPECT_DOUBLE_EQ(child_as<pan_zoom_slider>(copy, 10)->low_value(), 0.2);
    EXPECT_DOUBLE_EQ(child_as<pan_zoom_slider>(copy, 10)->high_value(), 0.6);
    EXPECT_EQ(child_as<color_picker>(copy, 11)->target_id(), 77);
    EXPECT_EQ(child_as<color_picker>(copy, 11)->target_string_id(), "swatch");
}

} // namespace
} // namespace vesk::vglui::test
