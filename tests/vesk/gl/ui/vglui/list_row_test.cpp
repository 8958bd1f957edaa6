#include "tests/vesk/gl/ui/vglui/item_host_fixture.h"

namespace vesk::vglui::test {
namespace {

class test_row : public item, public list_row_item {
public:
    test_row(int32_t value, int32_t level)
        : item("row " + std::to_string(value), invalid_id), value_(value), level_(level)
    {
    }
    int32_t type() const override { return type_list_item; }
    int32_t row_index() const override { return -1; }
    int32_t custom_id() const override { return value_; }
    int32_t level() const override { return level_; }
    bool collapsed() const override { return collapsed_; }
    void set_collapsed(bool value) override { collapsed_ = value; }

    int32_t value_;
    int32_t level_;
    bool collapsed_ = true;
};

class test_list : public widget {
public:
    test_list() : widget("list", 70, true, false, true)
    {
        set_item_spacing(2);
        set_margin(0);
    }
    int32_t type() const override { return type_list; }
    test_row* add(int32_t value, int32_t level)
    {
        auto* row = new widget("", invalid_id, true, false, true);
        row->set_margin(0);
        row->set_layout(layout_horizontal);
        auto* button = new custom_item("", invalid_id);
        button->set_size(4, 20);
        row->insert_item(button);
        auto* row_item = new test_row(value, level);
        row_item->set_size(60, 20);
        row->insert_item(row_item);
        insert_item(row);
        return row_item;
    }
};

using list_row_test = vglui_fixture;

TEST_F(list_row_test, tree_of_rows)
{
    test_list list;
    test_row* root = list.add(1, 0);
    test_row* a = list.add(2, 1);
    list.add(3, 2);
    test_row* b = list.add(4, 1);
    list.add(5, 0);
    EXPECT_EQ(list.get_list_items().size(), 5u);
    EXPECT_EQ(list_rows::child_rows(list, root), (std::vector<item*>{a, b}));
    EXPECT_EQ(list.parent_list_item(b), root);
    EXPECT_EQ(list.parent_list_item(root), nullptr);
    EXPECT_EQ(list.find_list_item(3), list.get_cell_item(2));
    EXPECT_EQ(list_rows::row_index_of_value(list, 4), 3);
    EXPECT_EQ(list_rows::row_index_of_value(list, 9), -1);

    // Expanding the ancestors of value 3 sends one event per collapsed ancestor; a second time none.
    list_rows::fold_ancestors(list, 3, false);
    EXPECT_FALSE(root->collapsed());
    EXPECT_FALSE(a->collapsed());
    EXPECT_EQ(host_.deliver().size(), 2u);
    list_rows::fold_ancestors(list, 3, false);
    EXPECT_TRUE(host_.deliver().empty());
    list_rows::collapse_row(list, 0);
    const std::vector<event> events = host_.deliver();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event_type, event_restore);
    EXPECT_EQ(events[0].caller_id, 1);
    EXPECT_EQ(events[0].type, type_list);

    list_rows::remove_child_rows(list, root);
    EXPECT_EQ(list.get_list_items().size(), 3u);

    list_row_state state;
    state.current_row = 2;
    state.selection = {1};
    list_rows::clear(list, state);
    EXPECT_EQ(list.item_count(), 0);
    EXPECT_EQ(state.current_row, -1);
    EXPECT_TRUE(state.selection.empty());
}

TEST_F(list_row_test, drop_positions)
{
    test_list list;
    list.add(1, 0);
    list.add(2, 0);
    list.add(3, 0);
    ASSERT_EQ(list.item_at(1)->position().y, 22);
    struct drop_case {
        int32_t y;
        int32_t index;
        bool after;
    };
    const drop_case cases[] = {{9, 0, false}, {12, 1, false}, {60, 2, true}};
    for (const drop_case& c : cases) {
        int32_t index = -2;
        bool after = false;
        list_rows::drop_index(list, {5, c.y}, index, after);
        EXPECT_EQ(index, c.index) << c.y;
        EXPECT_EQ(after, c.after) << c.y;
    }
    test_list empty;
    int32_t index = 5;
    bool after = true;
    list_rows::drop_index(empty, {0, 0}, index, after);
    EXPECT_EQ(index, -1);
    EXPECT_FALSE(after);
}

TEST_F(list_row_test, dropping_below_a_sub_tree_goes_after_its_last_child)
{
    test_list list;
    list.add(1, 0);
    list.add(2, 1);
    list.add(3, 0);
    list.add(4, 0);
    int32_t index = -1;
    bool after = false;
    // Row 1 (level 1) ends at 42; row 2 (level 0) has its middle at 54.
    list_rows::drop_index(list, {5, 41}, index, after);
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(after);
}

} // namespace
} // namespace vesk::vglui::test
