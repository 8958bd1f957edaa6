#include "tests/vesk/gl/ui/vglui/item_host_fixture.h"
#include "vesk/gl/ui/vglui/button.h"
#include "vesk/gl/ui/vglui/standard_widgets.h"

#include <sstream>

namespace vesk::vglui::test {
namespace {

using container_test = vglui_fixture;

custom_item* sized(int32_t id, int32_t w, int32_t h)
{
    auto* it = new custom_item("", id);
    it->set_size(w, h);
    return it;
}

TEST_F(container_test, stacked_row_and_grid_layouts)
{
    widget vertical("", 1, true, false, true);
    auto* a = sized(10, 100, 20);
    auto* b = sized(11, 50, 10);
    vertical.insert_item(a);
    vertical.insert_item(b);
    EXPECT_EQ(vertical.content_size(), point(104, 36));
    EXPECT_EQ(a->position(), point(2, 2));
    EXPECT_EQ(b->position(), point(27, 24));
    vertical.set_items_alignment(align_left, 1);
    EXPECT_EQ(b->position(), point(2, 24));

    vertical.set_layout(layout_horizontal);
    EXPECT_EQ(vertical.content_size(), point(156, 24));
    EXPECT_EQ(b->position(), point(104, 2));

    widget grid("", 2, true, false, true);
    grid.set_size(200, 300);
    grid.set_scroll_bar_modes(scroll_bar_never, scroll_bar_never);
    grid.set_layout(layout_grid);
    std::vector<custom_item*> cells;
    for (int i = 0; i < 5; ++i) {
        cells.push_back(sized(20 + i, 30, 30));
        grid.insert_item(cells.back());
    }
    EXPECT_EQ(cells[0]->position(), point(2, 2));
    EXPECT_EQ(cells[1]->position(), point(34, 2));
    EXPECT_EQ(cells[2]->position(), point(2, 34));
    EXPECT_EQ(cells[4]->position(), point(2, 66));
}

TEST_F(container_test, hidden_children_take_no_room_and_anchors_stay_in_place)
{
    widget box("", 1, true, false, true);
    auto* a = sized(10, 100, 20);
    auto* b = sized(11, 50, 10);
    box.insert_item(a);
    box.insert_item(b);
    b->set_visible(false);
    EXPECT_EQ(box.content_size(), point(104, 24));
    b->set_visible(true);
    EXPECT_EQ(box.content_size(), point(104, 36));

    widget fixed_box("", 2, true, false, true);
    fixed_box.set_size(200, 100);
    auto* anchored = sized(12, 20, 10);
    fixed_box.insert_item(anchored);
    anchored->set_position_policy(policy_bottom_right);
    fixed_box.compute_size();
    EXPECT_EQ(anchored->position(), point(200 - 2 - 20, 100 - 2 - 10));
    EXPECT_EQ(anchored->position_policy(), policy_bottom_right);
}

TEST_F(container_test, scroll_bars_and_offsets)
{
    widget box("", 1, true, false, true);
    box.set_size(100, 100);
    auto* tall = sized(10, 50, 196);
    box.insert_item(tall);
    ASSERT_TRUE(box.vertical_bar_shown());
    EXPECT_FALSE(box.horizontal_bar_shown());
    EXPECT_EQ(box.content_size().y, 200);
    box.set_vertical_scroll(0.5);
    EXPECT_EQ(tall->scroll_offset(), point(0, -50));
    box.set_vertical_scroll(2.0);
    EXPECT_EQ(box.vertical_scroll(), 1.0);
    EXPECT_EQ(tall->scroll_offset(), point(0, -100));
    box.set_horizontal_scroll(0.5);
    EXPECT_EQ(box.horizontal_scroll(), 0.0);

    box.set_scroll_bar_modes(scroll_bar_always, scroll_bar_never);
    EXPECT_TRUE(box.horizontal_bar_shown());
    EXPECT_FALSE(box.vertical_bar_shown());
    EXPECT_EQ(tall->scroll_offset(), point(0, 0));

    update_scroll_position(&box, 3, 1);
}

TEST_F(container_test, insertion_removal_and_the_id_index)
{
    widget top("top", 1, true, false, true);
    top.insert_item(sized(10, 5, 5));
    top.insert_item(sized(11, 5, 5));
    auto* third = sized(12, 5, 5);
    top.insert_item(5, third);
    EXPECT_EQ(top.item_at(2), third);
    auto* first = sized(13, 5, 5);
    top.insert_item(0, first);
    EXPECT_EQ(top.item_at(0), first);

    auto* inner = new widget("inner", 20, true, false, true);
    top.insert_item(inner);
    auto* grandchild = sized(21, 5, 5);
    inner->insert_item(grandchild);
    EXPECT_EQ(top.get_item(21, 0), grandchild);
    EXPECT_EQ(top.find_items(1, 0).front(), &top);
    EXPECT_EQ(top.get_item(1, type_slider), &top);
    EXPECT_EQ(top.get_item(21, type_slider), nullptr);
    EXPECT_TRUE(top.contains(grandchild));

    top.remove_item(inner, true);
    EXPECT_EQ(top.get_item(21, 0), nullptr);
    EXPECT_EQ(top.get_item(20, 0), nullptr);

    top.remove_items(std::vector<int32_t>{7, 0}, false);
    EXPECT_EQ(top.item_count(), 3);
    EXPECT_EQ(top.get_item(13, 0), nullptr);
    EXPECT_EQ(first->get_parent(), nullptr);
    delete first;

    top.remove_item_range(1, 100);
    EXPECT_EQ(top.item_count(), 1);

    top.insert_item(nullptr);
    EXPECT_EQ(top.item_count(), 1);
    top.insert_item(&top);
    EXPECT_EQ(top.item_count(), 1);
}

TEST_F(container_test, moving_a_child_to_another_container_moves_its_ids)
{
    widget a("a", 1, true, false, true);
    widget b("b", 2, true, false, true);
    auto* child = sized(10, 5, 5);
    a.insert_item(child);
    b.insert_item(child);
    EXPECT_EQ(a.item_count(), 0);
    EXPECT_EQ(a.get_item(10, 0), nullptr);
    EXPECT_EQ(b.get_item(10, 0), child);
}

TEST_F(container_test, string_ids_spread_to_children)
{
    widget top("top", 1, true, false, true);
    auto* named = sized(10, 5, 5);
    named->set_string_id("own");
    auto* plain = sized(11, 5, 5);
    top.insert_item(named);
    top.insert_item(plain);
    top.set_string_id("panel", true, false);
    EXPECT_EQ(top.string_id(), "panel");
    EXPECT_EQ(named->string_id(), "own");
    EXPECT_EQ(plain->string_id(), "panel");
    top.set_string_id("other", true, false);
    EXPECT_EQ(top.string_id(), "panel");
    EXPECT_EQ(top.get_item(11, "panel", 0), plain);
}

TEST_F(container_test, minimise_restore_and_replayed_events)
{
    widget box("box", 5, true, true, false);
    box.set_size(200, 100);
    box.minimize();
    EXPECT_EQ(box.size(), box.bar_size());
    box.set_minimizable(false);
    EXPECT_FALSE(box.is_minimized());

    event rename;
    rename.id = 5;
    rename.event_type = event_rename;
    rename.s_value = "renamed";
    box.process_event(rename);
    EXPECT_EQ(box.label(), "renamed");
    event resize;
    resize.id = 5;
    resize.event_type = event_resize;
    resize.a_data = 150;
    resize.b_data = 90;
    box.process_event(resize);
    EXPECT_EQ(box.size(), point(150, 90));
    resize.id = 6;
    resize.a_data = 300;
    box.process_event(resize);
    EXPECT_EQ(box.width(), 150);
}

TEST_F(container_test, widget_minimum_size_keeps_the_title_bar)
{
    widget titled("", 1, true, true, false);
    EXPECT_EQ(titled.min_size(), point(40, 32));
    widget bare("", 2, true, false, true);
    EXPECT_EQ(bare.min_size(), point(0, 16));
}

TEST_F(container_test, title_is_shortened_to_the_room_left_by_the_buttons)
{
    widget box(std::string(40, 'W'), 1, true, true, false);
    box.set_min_size(0, 0);
    box.set_size(100, 50);
    const std::string shown = box.display_label();
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    EXPECT_LE(text_width(shown.substr(0, shown.size() - 3)) + text_width("..."), 100 - 32 - 10);
}

std::string save_text(const item& it)
{
    std::stringstream out;
    it.save(out);
    return out.str();
}

TEST_F(container_test, a_tree_written_and_read_back_is_identical)
{
    // With the standard widgets registered (as in the running program) a leaf's "<item>" reads back as a
    // button, so the tree is made of buttons, which write and read their whole form.
    register_standard_widgets();
    const auto leaf = [](int32_t id, int32_t w, int32_t h) {
        auto* it = new button("", id);
        it->set_size(w, h);
        return it;
    };
    widget original("Panel\nwith lines", 100, true, true, false, {10, 20});
    original.set_string_id("panel");
    original.set_size(300, 120);
    original.set_resizable(true);
    auto* inner = new widget("inner", 101, true, false, true);
    inner->set_layout(layout_horizontal);
    inner->insert_item(leaf(102, 40, 40));
    inner->insert_item(leaf(103, 40, 400));
    original.insert_item(inner);
    auto* tip = leaf(104, 10, 10);
    tip->set_tooltip("a\n\nb\n");
    original.insert_item(tip);
    original.set_vertical_scroll(0.25);
    const std::string text = save_text(original);

    widget copy("", invalid_id, true, false, true);
    copy.insert_item(sized(1, 1, 1));
    std::stringstream in(text);
    copy.load(in);
    ASSERT_FALSE(in.fail());
    EXPECT_EQ(save_text(copy), text);
    ASSERT_EQ(copy.item_count(), 2);
    EXPECT_EQ(copy.item_at(0)->type(), type_widget);
    EXPECT_EQ(copy.get_item(103, 0)->height(), 400);
    EXPECT_EQ(copy.get_item(104, 0)->tooltip(), "a\n\nb\n");
    EXPECT_EQ(copy.vertical_scroll(), 0.25);
}

TEST_F(container_test, malformed_or_truncated_elements_are_refused_whole)
{
    widget source("source", 100, true, false, true);
    source.insert_item(sized(102, 40, 40));
    source.insert_item(new widget("inner", 103, true, false, true));
    const std::string text = save_text(source);
    const size_t open = text.find("<container>");
    ASSERT_NE(open, std::string::npos);
    const std::string body = text.substr(open);

    std::vector<std::pair<std::string, std::string>> broken = {
        {"truncated", body.substr(0, body.size() / 2)},
        {"truncated before the end tag", body.substr(0, body.rfind("</container>"))},
        {"bad number", std::string(body).replace(body.find("<eo> 2"), 6, "<eo> x")},
        {"wrong closing tag", std::string(body).replace(body.find("</io>"), 5, "</oi>")},
        {"bad child", std::string(body).replace(body.rfind("</ii>"), 5, "</jj>")},
    };
    for (const auto& [name, bad] : broken) {
        widget target("target", 7, true, false, true);
        auto* keep = sized(55, 9, 9);
        target.insert_item(keep);
        target.set_margin(6);
        std::stringstream in(bad);
        target.container::load(in);
        EXPECT_TRUE(in.fail()) << name;
        EXPECT_EQ(target.item_count(), 1) << name;
        EXPECT_EQ(target.item_at(0), keep) << name;
        EXPECT_EQ(target.margin(), 6) << name;
        EXPECT_EQ(target.id(), 7) << name;
        EXPECT_EQ(target.label(), "target") << name;
    }
}

TEST_F(container_test, unknown_children_are_skipped_and_list_rows_dropped)
{
    const std::string text = "<container>\n<ii> <mystery> <mystery> <a> 1 </a> </mystery> </mystery> </ii>\n"
                             "<ii> <list_item> <x> 1 </x> </list_item> </ii>\n"
                             "<ii> <item>\n<id> 9 </id> </item>\n </ii>\n</container>\n";
    widget target("t", 1, true, false, true);
    std::stringstream in(text);
    target.load(in);
    ASSERT_FALSE(in.fail());
    ASSERT_EQ(target.item_count(), 1);
    EXPECT_EQ(target.item_at(0)->id(), 9);
}

} // namespace
} // namespace vesk::vglui::test
