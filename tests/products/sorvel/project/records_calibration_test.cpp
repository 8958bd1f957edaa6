// The calibration records of older project files: their older tag forms, the list and map rules, and
// damaged counts that must not make the reader allocate without bound.
#include "products/sorvel/project/sorvel_utils.h"
#include "tests/products/sorvel/project/records_test_support.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace sorvel {
namespace {

using records_test::log_since;
using vesk::calibration_tools::calibration_3d_interface;
using vesk::color::color_correction_data;

color_correction_data records_calibration_cc(const std::string& body)
{
    color_correction_data cc = default_preset_color_correction();
    std::istringstream in("<color_correction_data>\n" + body + "</color_correction_data>\n");
    read_color_correction_data(in, cc);
    return cc;
}

TEST(records_calibration, colour_values_in_current_and_older_forms)
{
    struct cc_case {
        const char* body;
        double color_correction_data::*field;
        double expected;
        size_t reports;
    };
    const cc_case cases[] = {
        {"<proj_gamma> 2 </proj_gamma>\n", &color_correction_data::proj_gamma, 0.5, 0},
        {"<proj_gamma> 0 </proj_gamma>\n", &color_correction_data::proj_gamma, 1.0, 0},
        {"<proj_gamma> -4 </proj_gamma>\n", &color_correction_data::proj_gamma, 1.0, 0},
        {"<proj_gamma_new> 2 </proj_gamma_new>\n", &color_correction_data::proj_gamma, 2.0, 0},
        {"<alpha_gamma> 4 </alpha_gamma>\n", &color_correction_data::alpha_gamma, 0.25, 0},
        {"<gamma> 4 </alpha_gamma>\n", &color_correction_data::alpha_gamma, 0.25, 0},
        {"<alpha_gamma> 5 </gamma>\n", &color_correction_data::alpha_gamma, 0.2, 0},
        {"<gamma> 0 </gamma>\n", &color_correction_data::alpha_gamma, 2.2, 0},
        {"<gamma> 2 </proj_gamma>\n", &color_correction_data::alpha_gamma, 0.5, 1},
        {"<alpha_gamma_new> 1.8 </alpha_gamma_new>\n", &color_correction_data::alpha_gamma, 1.8, 0},
        {"<brightness> 0.25 </brightness>\n", &color_correction_data::brightness, 0.25, 0},
        {"<contrast> 0.5 </contrast>\n", &color_correction_data::contrast, 0.5, 0},
        {"<alpha_brightness> 0.1 </alpha_brightness>\n", &color_correction_data::alpha_brightness, 0.1, 0},
        {"<alpha_contrast> 0.9 </alpha_contrast>\n", &color_correction_data::alpha_contrast, 0.9, 0},
        {"<alpha_blend_1> 0.3 </alpha_blend_1>\n", &color_correction_data::alpha_blend_1, 0.3, 0},
        {"<alpha_offset_x> -2 </alpha_offset_x>\n", &color_correction_data::alpha_offset_x, -2.0, 0},
        {"<alpha_offset_y> 3 </alpha_offset_y>\n", &color_correction_data::alpha_offset_y, 3.0, 0},
        {"<black_level> 0.02 </black_level>\n", &color_correction_data::black_level, 0.02, 0},
        {"<black_level_gamma> 1.5 </black_level_gamma>\n", &color_correction_data::black_level_gamma, 1.5, 0},
        {"<unknown> 7 </unknown>\n<contrast> 2 </contrast>\n", &color_correction_data::contrast, 2.0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const log_since log;
        const color_correction_data cc = records_calibration_cc(c.body);
        EXPECT_DOUBLE_EQ(cc.*c.field, c.expected);
        EXPECT_EQ(log.asserts(), c.reports);
    }

    const color_correction_data start = default_preset_color_correction();
    const double defaults[] = {start.brightness,     start.contrast,    start.proj_gamma,       start.alpha_brightness,
                               start.alpha_contrast, start.alpha_gamma, start.alpha_blend_1,    start.alpha_offset_x,
                               start.alpha_offset_y, start.black_level, start.black_level_gamma};
    const std::vector<double> expected = {0, 1, 1, 0, 1, 2.2, 1, 0, 0, 0, 2.2};
    EXPECT_EQ(std::vector<double>(std::begin(defaults), std::end(defaults)), expected);
}

std::string records_calibration_entry(int id, const std::string& extra = "")
{
    return "<calibration_preset_list_iter>\n<calibration_preset_data>\n<calibration_preset_data_name>\nentry " +
           std::to_string(id) + "\n</calibration_preset_data_name>\n<calibration_preset_data_id>\n" +
           std::to_string(id) + "\n</calibration_preset_data_id>\n" + extra +
           "</calibration_preset_data>\n</calibration_preset_list_iter>\n";
}

std::string records_calibration_preset(int size, int items, const std::string& extra = "")
{
    std::string text = "<calibration_preset>\n<calibration_preset_name>\nEvening show\n</calibration_preset_name>\n"
                       "<calibration_preset_id>\n4\n</calibration_preset_id>\n<calibration_preset_list_size>\n" +
                       std::to_string(size) + "\n</calibration_preset_list_size>\n<calibration_preset_list>\n";
    for (int i = 0; i < items; ++i)
        text += records_calibration_entry(i, extra);
    return text + "</calibration_preset_list>\n</calibration_preset>\n";
}

calibration_preset read_preset(const std::string& text, calibration_preset preset = calibration_preset())
{
    std::istringstream in(text);
    in >> preset;
    return preset;
}

TEST(records_calibration, preset_entries_follow_the_list_size)
{
    {
        const log_since log;
        const calibration_preset preset = read_preset(records_calibration_preset(2, 2));
        EXPECT_EQ(log.asserts(), 0u);
        EXPECT_EQ(preset.name, "Evening show");
        EXPECT_EQ(preset.id, 4);
        ASSERT_EQ(preset.preset_list.size(), 2u);
        EXPECT_EQ(preset.preset_list[1].name, "entry 1");
        EXPECT_EQ(preset.preset_list[1].id, 1);
        EXPECT_DOUBLE_EQ(preset.preset_list[1].cc_data.contrast, 1.0);
    }
    {
        // Size 2, three items: two entries kept, the third item's check and the count check report.
        const log_since log;
        const calibration_preset preset = read_preset(records_calibration_preset(2, 3));
        EXPECT_EQ(preset.preset_list.size(), 2u);
        EXPECT_EQ(log.asserts(), 2u);
    }
    {
        // A negative size empties the list and the size check reports it.
        const log_since log;
        calibration_preset before;
        before.preset_list.resize(3);
        const calibration_preset preset = read_preset(records_calibration_preset(-5, 0), before);
        EXPECT_TRUE(preset.preset_list.empty());
        EXPECT_GE(log.asserts(), 1u);
    }
    {
        // Entries start from defaults: a selected entry whose item leaves "selected" out reads back unselected.
        calibration_preset before;
        before.preset_list.resize(1);
        before.preset_list[0].selected = true;
        before.preset_list[0].cc_data.brightness = 0.7;
        const calibration_preset preset = read_preset(records_calibration_preset(1, 1), before);
        ASSERT_EQ(preset.preset_list.size(), 1u);
        EXPECT_FALSE(preset.preset_list[0].selected);
        EXPECT_DOUBLE_EQ(preset.preset_list[0].cc_data.brightness, 0.0);
    }
    {
        // An empty name line leaves the name; a full entry reads every field.
        calibration_preset before;
        before.name = "kept";
        const std::string entry_fields =
            "<calibration_preset_data_sorvel_id>\nstage left\n</calibration_preset_data_sorvel_id>\n"
            "<calibration_preset_data_projector_id>\n3\n</calibration_preset_data_projector_id>\n"
            "<calibration_preset_data_preset_id>\n8\n</calibration_preset_data_preset_id>\n"
            "<calibration_preset_data_selected>\n1\n</calibration_preset_data_selected>\n"
            "<calibration_preset_data_cc_data>\n<color_correction_data>\n<proj_gamma> 4 </proj_gamma>\n"
            "</color_correction_data>\n</calibration_preset_data_cc_data>\n";
        std::string text = records_calibration_preset(1, 1, entry_fields);
        text.replace(text.find("Evening show"), 12, "");
        const log_since log;
        const calibration_preset preset = read_preset(text, before);
        EXPECT_EQ(log.asserts(), 0u);
        EXPECT_EQ(preset.name, "kept");
        ASSERT_EQ(preset.preset_list.size(), 1u);
        const calibration_preset_data& e = preset.preset_list[0];
        EXPECT_EQ(e.sorvel_id, "stage left");
        EXPECT_EQ(e.projector_id, 3);
        EXPECT_EQ(e.preset_id, 8);
        EXPECT_TRUE(e.selected);
        EXPECT_DOUBLE_EQ(e.cc_data.proj_gamma, 0.25);
    }
}

TEST(records_calibration, a_damaged_list_size_is_bounded)
{
    // Read as it stands, this size would make the reader build two billion entries before any item.
    const log_since log;
    const calibration_preset preset = read_preset(records_calibration_preset(2000000000, 2));
    EXPECT_EQ(preset.preset_list.size(), static_cast<size_t>(calibration_preset::max_entries));
    EXPECT_EQ(preset.preset_list[1].name, "entry 1");
    EXPECT_EQ(log.count("holds more than 4096"), 1u);
    EXPECT_GE(log.asserts(), 1u);

    // A name with a control character is refused, the rest of the entry read.
    std::string text = records_calibration_preset(1, 1);
    text.replace(text.find("entry 0"), 7,
                 "entry\x07"
                 "0");
    const calibration_preset refused = read_preset(text);
    ASSERT_EQ(refused.preset_list.size(), 1u);
    EXPECT_EQ(refused.preset_list[0].name, "");
    EXPECT_EQ(refused.preset_list[0].id, 0);
}

std::string records_calibration_interface_text(int fixture)
{
    calibration_3d_interface calibration;
    calibration.set_linked_fixture_id(fixture);
    std::ostringstream out;
    calibration.write_xml(out);
    return out.str();
}

std::string records_calibration_map_item(int key, const std::string& value)
{
    return "<multi_calibration_data_map_list_iter>\n<key>\n" + std::to_string(key) + "\n</key>\n" + value +
           "</multi_calibration_data_map_list_iter>\n";
}

std::string records_calibration_wrapped(int fixture)
{
    return "<multi_calibration_data>\n<calibration_data>\n<calib_interface>\n" +
           records_calibration_interface_text(fixture) +
           "</calib_interface>\n</calibration_data>\n"
           "</multi_calibration_data>\n";
}

multi_calibration_data read_record(const std::string& text, multi_calibration_data record = multi_calibration_data())
{
    std::istringstream in(text);
    in >> record;
    std::string rest;
    in >> rest;
    EXPECT_EQ(rest, "<after>");
    return record;
}

TEST(records_calibration, calibration_map_holds_exactly_the_files_keys)
{
    multi_calibration_data before;
    before.calibrations[1].set_linked_fixture_id(11);
    before.calibrations[2].set_linked_fixture_id(22);
    const std::string text =
        "<multi_calibration_data>\n<multi_calibration_data_name>\nWest projector\n</multi_calibration_data_name>\n"
        "<multi_calibration_data_id>\n6\n</multi_calibration_data_id>\n<multi_calibration_data_map_size>\n3\n"
        "</multi_calibration_data_map_size>\n<multi_calibration_data_map_list>\n" +
        records_calibration_map_item(0, records_calibration_wrapped(100)) +
        records_calibration_map_item(2, records_calibration_wrapped(102)) +
        records_calibration_map_item(-1, records_calibration_wrapped(999)) +
        "</multi_calibration_data_map_list>\n<current_calibration_data_id>\n2\n</current_calibration_data_id>\n"
        "<multi_calibration_data_mode_flat>\n1\n</multi_calibration_data_mode_flat>\n"
        "<multi_calibration_data_video_render_bb>\n4 0 0 0 0.5 0.5 0.5 0.5 "
        "0\n</multi_calibration_data_video_render_bb>\n"
        "<mcd_view_rotation>\n2\n</mcd_view_rotation>\n<mcd_view_flip>\n1\n</mcd_view_flip>\n"
        "</multi_calibration_data>\n<after>";
    const log_since log;
    const multi_calibration_data record = read_record(text, before);
    EXPECT_EQ(log.asserts(), 0u);
    EXPECT_EQ(record.name, "West projector");
    EXPECT_EQ(record.id, 6);
    ASSERT_EQ(record.calibrations.size(), 2u);
    EXPECT_EQ(record.calibrations.at(0).get_linked_fixture_id(), 100);
    EXPECT_EQ(record.calibrations.at(2).get_linked_fixture_id(), 102);
    EXPECT_EQ(record.current_calibration_data_id, 2);
    EXPECT_TRUE(record.mode_flat);
    EXPECT_DOUBLE_EQ(record.video_render_bb.vertex(2)[0], 0.5);
    EXPECT_EQ(record.mcd_view_rotation, 2);
    EXPECT_EQ(record.mcd_view_flip, 1);

    // A value without its wrapper is not read: the key keeps its earlier value, and checks report.
    multi_calibration_data old;
    old.calibrations[0].set_linked_fixture_id(50);
    const std::string unwrapped = "<multi_calibration_data>\n<multi_calibration_data_map_size>\n2\n"
                                  "</multi_calibration_data_map_size>\n<multi_calibration_data_map_list>\n" +
                                  records_calibration_map_item(0, "<calibration_data>\n<calib_interface>\n" +
                                                                      records_calibration_interface_text(7) +
                                                                      "</calib_interface>\n</calibration_data>\n") +
                                  records_calibration_map_item(3, "<calibration_data>\n</calibration_data>\n") +
                                  "</multi_calibration_data_map_list>\n</multi_calibration_data>\n<after>";
    const log_since unwrapped_log;
    const multi_calibration_data kept = read_record(unwrapped, old);
    EXPECT_GE(unwrapped_log.asserts(), 2u);
    ASSERT_EQ(kept.calibrations.count(0), 1u);
    EXPECT_EQ(kept.calibrations.at(0).get_linked_fixture_id(), 50);
    ASSERT_EQ(kept.calibrations.count(3), 1u);
    EXPECT_EQ(kept.calibrations.at(3).get_linked_fixture_id(), calibration_3d_interface().get_linked_fixture_id());
}

TEST(records_calibration, a_damaged_calibration_map_is_bounded)
{
    std::string text = "<multi_calibration_data>\n<multi_calibration_data_map_list>\n";
    const size_t keys = multi_calibration_data::max_calibrations + 100;
    for (size_t key = 0; key < keys; ++key)
        text += records_calibration_map_item(static_cast<int>(key),
                                             "<multi_calibration_data>\n<calibration_data>\n</calibration_data>\n"
                                             "</multi_calibration_data>\n");
    text += "</multi_calibration_data_map_list>\n<mcd_view_flip>\n1\n</mcd_view_flip>\n"
            "</multi_calibration_data>\n<after>";
    const log_since log;
    const multi_calibration_data record = read_record(text);
    EXPECT_EQ(record.calibrations.size(), multi_calibration_data::max_calibrations);
    EXPECT_EQ(record.mcd_view_flip, 1);
    EXPECT_EQ(log.count("only the first ones are read"), 1u);
}

} // namespace
} // namespace sorvel
