#include "tests/support/test_support.h"
#include "tests/vesk/color/color_test_support.h"
#include "vesk/color/color_correction_data.h"
#include "vesk/color/color_correction_xml.h"
#include "vesk/color/color_curves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace vesk::color {
namespace {

using points = std::vector<color_curves::point>;

std::string reference_script()
{
    if (const char* source = std::getenv("VESK_SOURCE_DIR"))
        return std::string(source) + "/tests/vesk/color/curves_reference.py";
    return (std::filesystem::path(__FILE__).parent_path() / "curves_reference.py").string();
}

std::string ccc_text(const color_curves& curves)
{
    std::ostringstream out;
    write_color_curves_ccc(out, curves);
    return out.str();
}

TEST(color_curves, look_up_picture_matches_the_numpy_reference)
{
    VESK_REQUIRE_TOOL(vesk::test::missing_python_module("numpy", "python3-numpy"));
    color_curves curves;
    curves.curves = {
        points{{0, 0}, {0.5, 0.8}, {1, 1}},
        points{{0, 0.1}, {0.2, 0.6}, {0.3, 0.2}, {0.9, 0.95}, {1, 0.4}}, // uneven intervals, re-aimed ends
        points{{0.2, 0.1}, {0.8, 0.9}},                                  // outside the points x stays
        points{{0, 1}, {1, 0}},                                          // straight inverse
    };
    curves.update();
    EXPECT_FALSE(curves.is_identity);
    ASSERT_EQ(curves.lut.size(), 256u * 4);

    vesk::test::temp_dir folder;
    std::ostringstream input;
    input << std::setprecision(17);
    for (const auto& curve : curves.curves) {
        input << curve.size();
        for (const auto& [x, y] : curve)
            input << ' ' << x << ' ' << y;
        input << '\n';
    }
    vesk::test::write_file(folder.file("in.txt"), input.str());
    ASSERT_EQ(vesk::test::run_command("/usr/bin/python3 " + reference_script() + " " + folder.file("in.txt") + " " +
                                      folder.file("out.txt")),
              0);
    std::istringstream reference(vesk::test::read_file(folder.file("out.txt")));
    std::vector<double> expected;
    for (double v = 0; reference >> v;)
        expected.push_back(v);
    ASSERT_EQ(expected.size(), curves.lut.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(curves.lut[i], expected[i], 1e-6) << "pixel " << i / 4 << " channel " << i % 4;
    // Sample 255 is x = 1 exactly: the last node pair's end.
    EXPECT_FLOAT_EQ(curves.lut[255 * 4 + 0], 1.0f);
    EXPECT_FLOAT_EQ(curves.lut[255 * 4 + 3], 0.0f);
}

TEST(color_curves, identity_set_curves_and_copies)
{
    const color_curves identity;
    EXPECT_TRUE(identity.is_identity);
    for (int i = 0; i < 256; ++i)
        for (int k = 0; k < 4; ++k)
            ASSERT_FLOAT_EQ(identity.lut[i * 4 + k], static_cast<float>(i / 255.0));

    color_curves one;
    one.curves[3] = {{0, 0}, {0.5, 0.8}, {1, 1}};
    one.update();
    EXPECT_FALSE(one.is_identity);
    // Only the master channel moves.
    EXPECT_FLOAT_EQ(one.lut[128 * 4 + 0], static_cast<float>(128 / 255.0));
    EXPECT_GT(one.lut[128 * 4 + 3], 0.8f);

    color_curves same;
    same.set_curves({{0, 0.2}, {1, 0.7}});
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(same.curves[k], (points{{0, 0.2}, {1, 0.7}}));
    EXPECT_FLOAT_EQ(same.lut[0], 0.2f);
    same.set_curves({});
    EXPECT_TRUE(same.is_identity);

    // A copy renders as its source without an update.
    color_correction_data data;
    data.curves = one;
    const color_correction_data copy = data;
    EXPECT_EQ(copy.curves.lut, one.lut);
    EXPECT_FALSE(copy.curves.is_identity);
}

TEST(color_curves, text_layout_and_write_read_write)
{
    color_curves curves;
    curves.curves[0] = {{0, 0}, {0.25, 0.5}, {1, 1}};
    curves.curves[2] = {{0, std::numeric_limits<double>::quiet_NaN()}, {1, 0.75}};
    curves.update();
    const std::string text = ccc_text(curves);
    EXPECT_EQ(text, "<ccc>\n<ctrl_pts>\n3 0 0 0.25 0.5 1 1 2 0 0 1 1 2 0 0 1 0.75 2 0 0 1 1 \n</ctrl_pts>\n\n</ccc>\n");

    color_curves back;
    std::istringstream in(text + "<next>");
    read_color_curves_ccc(in, back);
    EXPECT_EQ(ccc_text(back), text);
    std::string next;
    in >> next;
    EXPECT_EQ(next, "<next>");

    // A stream not at <ccc> is not consumed and the curves keep their points.
    std::istringstream other("<ccd> 1");
    read_color_curves_ccc(other, back);
    EXPECT_EQ(ccc_text(back), text);
    other >> next;
    EXPECT_EQ(next, "<ccd>");
}

TEST(color_curves, older_and_short_forms_read_as_identity_where_missing)
{
    struct form {
        const char* text;
        points red;
        bool identity;
    };
    const form forms[] = {
        {"<ccc>\n<ctrl_pts>\n2 0 0 1 1 2 0 0.2 1 1 \n</ctrl_pts>\n\n</ccc>\n", {{0, 0}, {1, 1}}, false},
        {"<ccc>\n<ctrl_pts>\n1 0.5 0.5 \n</ctrl_pts>\n\n</ccc>\n", {{0, 0}, {1, 1}}, true},
        {"<ccc>\n<ctrl_pts>\n</ctrl_pts>\n\n</ccc>\n", {{0, 0}, {1, 1}}, true},
        {"<ccc>\n<old_field> 3 </old_field>\n</ccc>\n", {{0, 0}, {1, 1}}, true},
    };
    for (const form& f : forms) {
        color_curves curves;
        curves.set_curves({{0, 1}, {1, 0}});
        std::istringstream in(f.text);
        read_color_curves_ccc(in, curves);
        EXPECT_TRUE(in.good() || in.eof()) << f.text;
        EXPECT_EQ(curves.curves[0], f.red) << f.text;
        EXPECT_EQ(curves.curves[3], (points{{0, 0}, {1, 1}})) << f.text;
        EXPECT_EQ(curves.is_identity, f.identity) << f.text;
    }
}

// A damaged point count takes no more pairs than the limit and the text hold; the closing tags after it still
// read, so the element and what follows it stay whole.
TEST(color_curves, damaged_counts_are_bounded_by_the_limit_and_the_points_present)
{
    std::ostringstream many;
    many << color_curves::max_points + 6;
    for (size_t i = 0; i < color_curves::max_points + 6; ++i)
        many << ' ' << i / 2048.0 << ' ' << i / 2048.0;
    struct damaged {
        std::string counts;
        size_t red_points;
    };
    const damaged cases[] = {
        {"99999999999999 0 0 0.5 0.7 1 1", 3},
        {"5 0 0 0.5 0.7", 2},
        {"3 0 0 0.5", 2},                       // half a pair: dropped
        {"x 0 0", 2},                           // not a count: nothing, then the numbers count as curves' counts
        {"-4 0 0 1 1", 2},                      // a negative count reads nothing
        {many.str(), color_curves::max_points}, // more than the limit: the first max_points kept
    };
    for (const damaged& c : cases) {
        const std::string text = "<ccd>\n<id>\n3\n</id>\n<curve>\n<ccc>\n<ctrl_pts>\n" + c.counts +
                                 " \n</ctrl_pts>\n\n</ccc>\n\n</curve>\n</ccd> <after>";
        const int reports = test::assertion_reports("token == ::std::string( \"</ccd>\" )");
        color_correction_data data;
        std::istringstream in(text);
        read_color_correction_data(in, data);
        ASSERT_TRUE(in.good()) << c.counts.substr(0, 40);
        EXPECT_EQ(data.id, 3);
        EXPECT_EQ(data.curves.curves[0].size(), c.red_points) << c.counts.substr(0, 40);
        EXPECT_EQ(test::assertion_reports("token == ::std::string( \"</ccd>\" )"), reports);
        std::string after;
        in >> after;
        EXPECT_EQ(after, "<after>");
    }
}

TEST(color_correction_data, defaults_reset_and_record_round_trip)
{
    color_correction_data fresh;
    EXPECT_EQ(fresh.id, -1);

    color_correction_data data;
    data.name = "two  words ";
    data.target = 1;
    data.set_id(17);
    data.contrast = 0.25;
    data.gain_b = 1.5;
    data.invert_r = true;
    data.input_white_level = 0.9;
    data.curves.curves[1] = {{0, 0}, {0.3, 0.6}, {1, 1}};
    data.curves.update();

    std::ostringstream first;
    write_color_correction_data(first, data);
    color_correction_data back;
    std::istringstream in(first.str());
    read_color_correction_data(in, back);
    std::ostringstream second;
    write_color_correction_data(second, back);
    EXPECT_EQ(second.str(), first.str());
    EXPECT_EQ(back.name, "two  words ");
    EXPECT_EQ(back.curves.lut, data.curves.lut);

    // An older record: fields it lacks keep their values, unknown words are skipped, no curve is identity.
    color_correction_data older;
    older.contrast = 0.5;
    std::istringstream old_text("<ccd>\n<id>\n5\n</id>\n<retired_field>\n<saturation>\n2\n</saturation>\n"
                                "<invert_b>\n1\n</invert_b>\n</ccd> <after>");
    read_color_correction_data(old_text, older);
    EXPECT_EQ(older.id, 5);
    EXPECT_EQ(older.saturation, 2.0);
    EXPECT_EQ(older.contrast, 0.5);
    EXPECT_TRUE(older.invert_b);
    EXPECT_TRUE(older.curves.is_identity);
    std::string after;
    old_text >> after;
    EXPECT_EQ(after, "<after>");

    back.reset_values();
    EXPECT_FALSE(back.differs_from_neutral());
    EXPECT_TRUE(back.curves.is_identity);
    EXPECT_EQ(back.name, "two  words ");
    EXPECT_EQ(back.target, 1);
    EXPECT_EQ(back.id, 17);
}

} // namespace
} // namespace vesk::color
