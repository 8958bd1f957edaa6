#include "tests/vesk/gl/ui/vglui/item_host_fixture.h"

namespace vesk::vglui::test {
namespace {

using find_item_test = vglui_fixture;

TEST_F(find_item_test, lookups_across_the_interface)
{
    widget back("back", 1, true, false, true);
    widget front("front", 1, true, false, true);
    widget other("other", 2, true, false, true);
    auto* inside = new custom_item("inside", 50);
    other.insert_item(inside);
    auto* tagged = new custom_item("tagged", invalid_id);
    tagged->set_string_id("tag");
    other.insert_item(tagged);
    widget status("status", 3, true, false, true);
    auto* in_status = new custom_item("s", 60);
    status.insert_item(in_status);

    item_finder finder;
    item_finder::sources from;
    from.containers = {&back, &front, &other};
    from.status_bar = &status;

    EXPECT_EQ(finder.get_item(from, invalid_id, 0), nullptr);
    EXPECT_EQ(finder.find_container(from, 1, 0), &front);
    EXPECT_EQ(finder.get_item(from, 50, 0), inside);
    EXPECT_EQ(finder.cache().at(50), 2);
    EXPECT_EQ(finder.get_item(from, 50, 0), inside);
    EXPECT_EQ(finder.get_item(from, 50, type_slider), nullptr);
    EXPECT_EQ(finder.get_item(from, 60, 0), in_status);
    EXPECT_EQ(finder.get_item(from, invalid_id, "tag", 0), tagged);
    EXPECT_EQ(finder.container_id_of_item(from, 50), 2);
    EXPECT_EQ(finder.container_id_of_item(from, 999), -1);
    EXPECT_EQ(finder.get_item_in_container(from, 2, 50, 0), inside);

    // The cached container no longer holds the item: found the long way again.
    other.remove_item(inside, false);
    front.insert_item(inside);
    EXPECT_EQ(finder.get_item(from, 50, 0), inside);
    EXPECT_EQ(finder.cache().at(50), 1);
}

} // namespace
} // namespace vesk::vglui::test
