#include "vesk/color/lut_3d.h"

#include "color_test_support.h"
#include "tests/vesk/math/math_test_support.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vesk::color {
namespace {

TEST(lut_3d, read_line_skips_comments_and_blank_lines)
{
    struct line_case {
        const char* name;
        std::string text;
        char delimiter;
        std::string line; // what the call returns
        int32_t status;   // the record's status afterwards (1: untouched)
    };
    const line_case cases[] = {
        {"comment, blank, title", "# made by hand\n\nTITLE \"grade\"\nLUT_3D_SIZE 2\n", '\n', "TITLE \"grade\"", 1},
        {"bare carriage returns", "#c\r\rLUT_3D_SIZE 2\r", '\r', "LUT_3D_SIZE 2", 1},
        {"hash after data is not a comment", "0 0 0 # black\n", '\n', "0 0 0 # black", 1},
        {"last line without a break", "0.5 0.5 0.5", '\n', "0.5 0.5 0.5", 1},
        {"only a comment with a line break", "# nothing\n", '\n', "", 10},
        {"only a comment, no line break", "# nothing", '\n', "# nothing", 12},
        {"empty stream", "", '\n', "", 10},
    };
    for (const auto& c : cases) {
        lut_3d lut;
        std::istringstream stream(c.text);
        std::string line = "stale";
        const std::string& returned = lut.read_line(line, stream, c.delimiter);
        EXPECT_EQ(&returned, &line) << c.name;
        EXPECT_EQ(line, c.line) << c.name;
        EXPECT_EQ(lut.status, c.status) << c.name;
    }
}

TEST(lut_3d, read_line_walks_a_whole_file_and_then_reports_the_end)
{
    lut_3d lut;
    lut.status = lut_3d::status_loaded;
    std::istringstream stream("LUT_3D_SIZE 2\n# between table lines\n0 0 0\n\n1 1 1\n");
    std::string line;
    EXPECT_EQ(lut.read_line(line, stream, '\n'), "LUT_3D_SIZE 2");
    EXPECT_EQ(lut.read_line(line, stream, '\n'), "0 0 0");
    EXPECT_EQ(lut.read_line(line, stream, '\n'), "1 1 1");
    EXPECT_EQ(lut.status, lut_3d::status_loaded);
    lut.read_line(line, stream, '\n');
    EXPECT_EQ(lut.status, lut_3d::status_read_error);
    lut.read_line(line, stream, '\n');
    EXPECT_EQ(lut.status, lut_3d::status_end_of_file);
}

lut_3d counting_table(size_t n)
{
    lut_3d lut;
    float next = 0;
    lut.table_3d.assign(n, std::vector<std::vector<lut_3d::rgb>>(n, std::vector<lut_3d::rgb>(n)));
    for (auto& plane : lut.table_3d)
        for (auto& row : plane)
            for (auto& entry : row) {
                entry = {{next, next + 0.25f, next + 0.5f}};
                next += 1;
            }
    return lut;
}

TEST(lut_3d, flatten_orders_outer_middle_inner)
{
    const std::vector<float> values = counting_table(2).flatten();
    ASSERT_EQ(values.size(), 24u);
    EXPECT_EQ(std::vector<float>(values.begin() + 3, values.begin() + 6), (std::vector<float>{1, 1.25f, 1.5f}));
    EXPECT_EQ(std::vector<float>(values.begin() + 21, values.end()), (std::vector<float>{7, 7.25f, 7.5f}));

    EXPECT_EQ(counting_table(17).flatten().size(), 3u * 17 * 17 * 17);
    EXPECT_TRUE(lut_3d().flatten().empty());
}

TEST(lut_3d, ragged_table_is_reported_and_still_fills_the_texture)
{
    lut_3d lut = counting_table(3);
    lut.table_3d[1][2].pop_back();
    lut.table_3d[2].pop_back();
    const int before = test::assertion_reports("cubic");
    const std::vector<float> values = lut.flatten();
    EXPECT_EQ(test::assertion_reports("cubic"), before + 1);
    ASSERT_EQ(values.size(), 81u);
    const size_t missing = 3 * (1 * 9 + 2 * 3 + 2);
    EXPECT_EQ(values[missing], 0.0f);
    EXPECT_EQ(values[missing - 3], 16.0f);
}

TEST(lut_3d, clear_returns_to_not_loaded)
{
    lut_3d lut = counting_table(4);
    lut.status = lut_3d::status_loaded;
    lut.title = "grade";
    lut.domain_min = {0, 0, 0};
    lut.domain_max = {1, 1, 1};
    lut.table_1d.resize(5);
    const size_t capacity = lut.table_3d.capacity();
    lut.clear();
    EXPECT_EQ(lut.status, lut_3d::status_not_loaded);
    EXPECT_TRUE(lut.title.empty());
    EXPECT_TRUE(lut.domain_min.empty());
    EXPECT_TRUE(lut.domain_max.empty());
    EXPECT_TRUE(lut.table_1d.empty());
    EXPECT_TRUE(lut.table_3d.empty());
    EXPECT_EQ(lut.table_3d.capacity(), capacity);
}

} // namespace
} // namespace vesk::color
