#include "vesk/gl/ui/vglui/ui_records.h"
#include "vesk/gl/ui/vglui/vglui_types.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace vesk::vglui {
namespace {

TEST(ui_records, button_definitions)
{
    const button_definition unused;
    EXPECT_TRUE(unused.caption.empty());
    EXPECT_EQ(unused.value, 0);
    EXPECT_EQ(unused.key, -1);
    EXPECT_FALSE(unused.has_event());

    const button_definition ok("OK", 1, event(2, 55), 13);
    EXPECT_EQ(ok.caption, "OK");
    EXPECT_EQ(ok.value, 1);
    EXPECT_EQ(ok.key, 13);
    EXPECT_TRUE(ok.has_event());
    EXPECT_EQ(ok.event.id, 55);

    event kind_only;
    kind_only.event_type = event_message_box_answer;
    EXPECT_TRUE(button_definition("Cancel", 0, kind_only, 27).has_event());
}

TEST(ui_records, a_cell_access_releases_its_cell_once)
{
    std::vector<table_cell*> released;
    auto* cell = reinterpret_cast<table_cell*>(&released); // any address stands for a cell here
    {
        table_cell_access access([&released](table_cell* c) { released.push_back(c); }, cell);
        table_cell_access moved(std::move(access));
        EXPECT_EQ(access.cell, nullptr);
        EXPECT_TRUE(released.empty());
        table_cell_access other([&released](table_cell* c) { released.push_back(c); }, nullptr);
        other = std::move(moved);
        EXPECT_TRUE(released.empty());
    }
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0], cell);
}

} // namespace
} // namespace vesk::vglui
