#include "vesk/color/lut_3d.h"

#include "vesk/color/cube_lut_data.h"
#include "vesk/core/log_manager.h"

#include "color_test_support.h"
#include "tests/support/test_support.h"
#include "tests/vesk/math/math_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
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
        {"CR LF, a blank line first", "\r\nLUT_3D_SIZE 2\r\n", '\n', "LUT_3D_SIZE 2", 1},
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

::testing::AssertionResult near(const lut_3d::rgb& actual, const lut_3d::rgb& expected)
{
    for (int c = 0; c < 3; ++c)
        if (!(std::abs(actual[c] - expected[c]) < 1e-6f))
            return ::testing::AssertionFailure()
                   << "channel " << c << " is " << actual[c] << ", expected " << expected[c];
    return ::testing::AssertionSuccess();
}

// n^3 table lines, red fastest, entry (r, g, b) = (r, g, b) * 0.1 + (0, 0.01, 0.02), so a line tells
// which entry it fills.
std::string table_lines(int n, int count = -1)
{
    std::string text;
    const int total = count < 0 ? n * n * n : count;
    for (int k = 0; k < total; ++k) {
        std::ostringstream line;
        line << 0.1 * (k % n) << " " << 0.1 * (k / n % n) + 0.01 << " " << 0.1 * (k / (n * n)) + 0.02 << "\n";
        text += line.str();
    }
    return text;
}

TEST(lut_3d, load_cube_file_status_of_each_kind_of_file)
{
    const std::string eight = table_lines(2);
    const std::string seven = table_lines(2, 7);
    const std::string seven_unterminated = seven.substr(0, seven.size() - 1);
    std::string crlf;
    for (char c : "TITLE \"crlf\"\n" + std::string("LUT_3D_SIZE 2\n") + eight)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::string crlf_blank_lines = "LUT_3D_SIZE 2\r\n\r\n";
    for (char c : table_lines(2, 4) + "\n# half\n\n" + table_lines(2).substr(table_lines(2, 4).size()))
        crlf_blank_lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::string bare_cr = crlf;
    std::erase(bare_cr, '\n');
    struct load_case {
        const char* name;
        std::string text;
        int32_t status;
    };
    const load_case cases[] = {
        {"comment, blank line, size, eight lines", "# graded by hand\n\nLUT_3D_SIZE 2\n" + eight, 0},
        {"comment and blank lines between table lines",
         "LUT_3D_SIZE 2\n" + table_lines(2, 4) + "\n# half\n" + eight.substr(table_lines(2, 4).size()), 0},
        {"title, domain, size", "TITLE \"warm\"\nDOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 2 1\nLUT_3D_SIZE 2\n" + eight, 0},
        {"lines end in CR LF", crlf, 0},
        {"lines end in bare CR", bare_cr, 0},
        {"blank and comment lines in a CR LF file", crlf_blank_lines, 0},
        {"a table line starting with a plus sign", "LUT_3D_SIZE 2\n+0.5 0 0\n" + table_lines(2, 7), 0},
        {"1D table", "LUT_1D_SIZE 3\n0 0 0\n0.5 0.5 0.5\n1 1 1 and a remark\n", 0},
        {"3D size 256 accepted (data missing)", "LUT_3D_SIZE 256\n", 10},
        {"3D size 257", "LUT_3D_SIZE 257\n" + eight, 23},
        {"1D size 65536 accepted (data missing)", "LUT_1D_SIZE 65536\n", 10},
        {"1D size 1", "LUT_1D_SIZE 1\n0 0 0\n", 23},
        {"size not a number", "LUT_3D_SIZE two\n" + eight, 23},
        {"no size keyword", "TITLE \"no size\"\n" + eight, 23},
        {"3D size then 1D size", "LUT_3D_SIZE 2\nLUT_1D_SIZE 2\n" + eight, 20},
        {"title twice", "TITLE \"a\"\nTITLE \"b\"\nLUT_3D_SIZE 2\n" + eight, 20},
        {"keyword in lower case", "lut_3d_size 2\n" + eight, 20},
        {"unknown keyword", "LUT_3D_INPUT_RANGE 0 1\nLUT_3D_SIZE 2\n" + eight, 20},
        {"title without a quote", "TITLE warm\nLUT_3D_SIZE 2\n" + eight, 21},
        {"domain minimum equal to its maximum", "DOMAIN_MIN 0 0 1\nLUT_3D_SIZE 2\n" + eight, 22},
        {"domain values that are not numbers", "DOMAIN_MAX 1 x 1\nLUT_3D_SIZE 2\n" + eight, 10},
        {"seventh of eight lines without a line break", "LUT_3D_SIZE 2\n" + seven_unterminated, 12},
        {"seventh of eight lines with a line break", "LUT_3D_SIZE 2\n" + seven, 10},
        {"a table line with two numbers", "LUT_3D_SIZE 2\n" + table_lines(2, 3) + "0.5 0.5\n" + eight, 24},
        {"first line longer than 251 characters", "# " + std::string(260, 'x') + "\nLUT_3D_SIZE 2\n" + eight, 13},
        {"empty file", "", 10},
    };
    vesk::test::temp_dir folder;
    for (const auto& c : cases) {
        const std::string path = folder.file("table.cube");
        vesk::test::write_file(path, c.text);
        lut_3d lut;
        EXPECT_EQ(lut.load_cube_file(path), c.status) << c.name;
        EXPECT_EQ(lut.status, c.status) << c.name;
    }
}

TEST(lut_3d, loaded_tables_hold_the_file_in_red_fastest_order)
{
    vesk::test::temp_dir folder;
    const std::string path = folder.file("grade.cube");
    vesk::test::write_file(path, "TITLE \"warm grade\"\nDOMAIN_MAX 1 2 4\nLUT_3D_SIZE 3\n" + table_lines(3));
    lut_3d lut;
    ASSERT_EQ(lut.load_cube_file(path), lut_3d::status_loaded);
    EXPECT_EQ(lut.title, "warm grade");
    EXPECT_EQ(lut.domain_min, (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(lut.domain_max, (std::vector<float>{1, 2, 4}));
    ASSERT_EQ(lut.get_size(), 3);
    EXPECT_TRUE(lut.table_1d.empty());
    for (int r = 0; r < 3; ++r)
        for (int g = 0; g < 3; ++g)
            for (int b = 0; b < 3; ++b)
                EXPECT_TRUE(near(lut.table_3d[r][g][b], {{0.1f * r, 0.1f * g + 0.01f, 0.1f * b + 0.02f}}))
                    << r << g << b;

    // The fifth line of a size-2 file fills [0][0][1]; a failed load keeps what it read.
    vesk::test::write_file(path, "LUT_3D_SIZE 2\n" + table_lines(2, 5) + "0.5\n");
    EXPECT_EQ(lut.load_cube_file(path), lut_3d::status_table_line_error);
    EXPECT_TRUE(near(lut.table_3d[0][0][1], {{0.0f, 0.01f, 0.12f}}));
    EXPECT_TRUE(near(lut.table_3d[1][1][0], {{0.1f, 0.11f, 0.02f}}));
    EXPECT_EQ(lut.table_3d[1][0][1], (lut_3d::rgb{}));

    vesk::test::write_file(path, "LUT_1D_SIZE 2\n0 0 0\n1 0.5 0.25\n");
    ASSERT_EQ(lut.load_cube_file(path), lut_3d::status_loaded);
    EXPECT_EQ(lut.get_size(), 0);
    EXPECT_TRUE(lut.title.empty());
    EXPECT_EQ(lut.table_1d, (std::vector<lut_3d::rgb>{{{0, 0, 0}}, {{1, 0.5f, 0.25f}}}));
}

TEST(lut_3d, a_file_that_cannot_be_opened_is_logged_with_its_path)
{
    vesk::test::temp_dir folder;
    for (const std::string& path : {folder.file("missing.cube"), folder.path().string()}) {
        lut_3d lut;
        lut.title = "kept";
        EXPECT_EQ(lut.load_cube_file(path), lut_3d::status_read_error) << path;
        bool logged = false;
        for (const auto& entry : log_manager::instance()->messages())
            logged = logged || entry.text.find("Failed to open LUT file : " + path) != std::string::npos;
        EXPECT_TRUE(logged) << path;
    }
}

// ffmpeg's lut3d filter (trilinear) and our reader feeding the calibration lattice's trilinear sample
// must agree on the same file: the reader's [r][g][b] order, flattened blue fastest, is the node order
// of cube_lut_data::sample.
TEST(lut_3d, the_loaded_table_interpolates_like_ffmpeg_lut3d)
{
    VESK_REQUIRE_TOOL(vesk::test::missing_program("ffmpeg", "ffmpeg"));
    vesk::test::temp_dir folder;
    const int n = 5;
    // A table whose channels each depend on another input channel, so a swapped axis shows.
    const auto mapping = [](double r, double g, double b) {
        return cube_lut_data::rgb{{g * g, std::sqrt(b), 0.2 + 0.6 * r * (1 - g)}};
    };
    std::ostringstream cube;
    cube << "TITLE \"cross\"\nLUT_3D_SIZE " << n << "\n";
    for (int k = 0; k < n * n * n; ++k) {
        const auto out = mapping((k % n) / (n - 1.0), (k / n % n) / (n - 1.0), (k / (n * n)) / (n - 1.0));
        cube << out[0] << " " << out[1] << " " << out[2] << "\n";
    }
    const std::string cube_path = folder.file("cross.cube");
    vesk::test::write_file(cube_path, cube.str());

    // 64 colours off the lattice, as 16-bit RGB.
    std::vector<uint16_t> colours;
    uint32_t seed = 12345;
    for (int i = 0; i < 64 * 3; ++i) {
        seed = seed * 1664525u + 1013904223u;
        colours.push_back(static_cast<uint16_t>(seed >> 16));
    }
    vesk::test::write_file(folder.file("in.raw"), std::string(reinterpret_cast<const char*>(colours.data()),
                                                              colours.size() * sizeof(uint16_t)));
    ASSERT_EQ(vesk::test::run_command("ffmpeg -v error -y -f rawvideo -pix_fmt rgb48le -s 64x1 -i " +
                                      folder.file("in.raw") + " -vf lut3d=file=" + cube_path +
                                      ":interp=trilinear -f rawvideo -pix_fmt rgb48le " + folder.file("out.raw")),
              0);
    const std::string out_bytes = vesk::test::read_file(folder.file("out.raw"));
    ASSERT_EQ(out_bytes.size(), colours.size() * sizeof(uint16_t));
    std::vector<uint16_t> expected(colours.size());
    std::memcpy(expected.data(), out_bytes.data(), out_bytes.size());

    lut_3d lut;
    ASSERT_EQ(lut.load_cube_file(cube_path), lut_3d::status_loaded);
    const std::vector<float> flat = lut.flatten();
    const std::vector<double> nodes(flat.begin(), flat.end());
    cube_lut_data lattice;
    lattice.lut_res_ = lut.get_size();
    for (size_t i = 0; i < 64; ++i) {
        const cube_lut_data::rgb colour{
            {colours[3 * i] / 65535.0, colours[3 * i + 1] / 65535.0, colours[3 * i + 2] / 65535.0}};
        const cube_lut_data::rgb ours = lattice.sample(nodes, colour);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(ours[c], expected[3 * i + c] / 65535.0, 3.0 / 65535) << "colour " << i << " channel " << c;
    }
}

} // namespace
} // namespace vesk::color
