#include "vesk/color/color_correction_xml.h"
#include "vesk/core/log_entry.h"
#include "vesk/core/log_manager.h"
#include "vesk/show/color_correction_interface.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

namespace vesk::show {
namespace {

using data_pointer = color_correction_interface::data_pointer;

int warnings(const std::string& text)
{
    log_manager::instance()->flush();
    int count = 0;
    for (const log_entry& entry : log_manager::instance()->messages())
        if (entry.text == text && entry.module.ends_with("color.correction") && entry.level == log_level::warning)
            ++count;
    return count;
}

TEST(ccolor_interface, records_register_copy_find_and_unregister_with_their_warnings)
{
    auto& cci = color_correction_interface::instance();
    const size_t before = cci.live_count();
    const data_pointer clip = cci.create_cc(1);
    EXPECT_EQ(clip->target, 1);
    EXPECT_EQ(clip->id, -1);
    EXPECT_TRUE(clip->curves.is_identity);
    clip->set_id(4001);
    clip->saturation = 1.4;

    // A copied clip state: a second live record under the same id; a change on the id reaches both.
    const data_pointer copy = cci.duplicate_clip_data(clip);
    ASSERT_NE(copy, clip);
    EXPECT_EQ(cci.live_count(), before + 2);
    EXPECT_EQ(cci.find_ccs(1, 4001).size(), 2u);
    EXPECT_TRUE(cci.find_ccs(0, 4001).empty());
    cc_parameter_event event;
    event.d_value = 0.3;
    cci.set_clip_parameter(4001, cc_channel::brightness, event, true, true);
    EXPECT_EQ(clip->brightness, 0.3);
    EXPECT_EQ(copy->brightness, 0.3);
    EXPECT_EQ(copy->saturation, 1.4);

    EXPECT_EQ(cci.create_cc(data_pointer()), nullptr);
    EXPECT_EQ(warnings("color_correction_interface::create_cc : Invalid CC."), 1);
    cci.destroy_cc(copy);
    cci.destroy_cc(copy);
    cci.destroy_cc(nullptr);
    EXPECT_EQ(warnings("color_correction_interface::destroy_cc : CC not found."), 1);
    cci.release_clip_data(clip);
    EXPECT_EQ(cci.live_count(), before);
}

TEST(ccolor_interface, each_channel_changes_its_values_and_only_those)
{
    auto& cci = color_correction_interface::instance();
    using record = color::color_correction_data;
    struct change {
        int channel;
        cc_parameter_event event;
        std::function<bool(const record&)> holds;
        bool redraw_curves;
    };
    cc_parameter_event number;
    number.d_value = 0.25;
    cc_parameter_event pair;
    pair.a_data = 120;
    pair.b_data = 0.5;
    cc_parameter_event flag;
    flag.b_value = true;
    cc_parameter_event network_level;
    network_level.network_event = true;
    cc_parameter_event curves;
    curves.s_value = "3 0 0 0.5 0.8 1 1 2 0 0.1 1 1";
    cc_parameter_event network_curves = curves;
    network_curves.network_event = true;
    cc_parameter_event damaged;
    damaged.s_value = "4000000000 0 0 0.5 0.9 1 1";
    const change changes[] = {
        {16, number, [](const record& r) { return r.shadows_gain == 0.25; }, false},
        {22, pair, [](const record& r) { return r.midtones_hue == 120 && r.midtones_gain == 0.5; }, false},
        {28, {}, [](const record& r) { return r.highlights_hue == 0 && r.highlights_gain == 0; }, false},
        {32, number, [](const record& r) { return r.contrast == 0.25; }, false},
        {36, number, [](const record& r) { return r.saturation == 0.25; }, false},
        {38, {}, [](const record& r) { return r.hue == 0 && r.saturation == 1 && r.lightness == 0; }, false},
        {42, number, [](const record& r) { return r.gamma_b == 0.25 && r.gamma_r == 2; }, false},
        {48, {}, [](const record& r) { return r.gain_r == 1 && r.gain_g == 1 && r.gain_b == 1; }, false},
        {50, flag, [](const record& r) { return r.invert_g && !r.invert_r; }, false},
        {55, number, [](const record& r) { return r.input_white_level == 0.25; }, false},
        {59, number, [](const record& r) { return r.output_black_level == 0.25; }, false},
        {56, network_level, [](const record& r) { return r.input_black_level == 0.1; }, false},
        {13,
         {},
         [](const record& r) { return !r.differs_from_neutral() && r.curves.is_identity && r.id == 4002; },
         true},
        {74, {}, [](const record& r) { return r.curves.is_identity && r.saturation == 1.7; }, true},
        {75, curves,
         [](const record& r) { return r.curves.curves[0].size() == 3 && r.curves.curves[1][0].second == 0.1; }, false},
        {75, network_curves, [](const record& r) { return !r.curves.is_identity; }, true},
        {75, damaged, [](const record& r) { return r.curves.curves[0].size() == 3; }, false},
        {99, number, [](const record& r) { return r.saturation == 1.7 && r.gamma_r == 2; }, false},
    };
    for (const change& c : changes) {
        const data_pointer data = cci.create_cc(1);
        data->set_id(4002);
        data->saturation = 1.7;
        data->gamma_r = 2;
        data->input_black_level = 0.1;
        data->highlights_gain = 0.7;
        data->curves.set_curves({{0, 0.2}, {1, 1}});
        EXPECT_EQ(cci.set_clip_parameter(4002, c.channel, c.event, true, true), c.redraw_curves) << c.channel;
        EXPECT_TRUE(c.holds(*data)) << "channel " << c.channel;
        cci.destroy_cc(data);
    }
}

TEST(ccolor_interface, gain_lock_moves_the_other_channels_only_for_a_notified_change)
{
    auto& cci = color_correction_interface::instance();
    const data_pointer data = cci.create_cc(1);
    data->set_id(4003);
    cc_parameter_event event;
    event.d_value = 0.4;
    cci.set_gain_lock(true);
    data->gain_r = 1.0, data->gain_g = 0.5, data->gain_b = 1.2;
    cci.set_clip_parameter(4003, cc_channel::gain_r, event, true, false);
    EXPECT_DOUBLE_EQ(data->gain_r, 0.4);
    EXPECT_DOUBLE_EQ(data->gain_g, 0.0); // 0.5 - 0.6 would go below zero
    EXPECT_DOUBLE_EQ(data->gain_b, 0.6);

    // A keyframe drives the value without notify: only its own channel, lock or not.
    data->gain_r = 1.0, data->gain_g = 0.5, data->gain_b = 1.2;
    cci.set_clip_parameter(4003, cc_channel::gain_r, event, false, false);
    EXPECT_DOUBLE_EQ(data->gain_r, 0.4);
    EXPECT_DOUBLE_EQ(data->gain_g, 0.5);
    EXPECT_DOUBLE_EQ(data->gain_b, 1.2);
    cci.set_gain_lock(false);
    cci.destroy_cc(data);
}

TEST(ccolor_interface, cci_layout_round_trip_and_probe)
{
    auto& cci = color_correction_interface::instance();
    const size_t before = cci.live_count();
    const data_pointer look = cci.create_cc(0);
    look->set_id(3);
    look->name = "Look #3";
    look->gain_g = 1.25;
    std::ostringstream ccd;
    color::write_color_correction_data(ccd, *look);
    cci.destroy_cc(look);

    // Looks 3 and 9 with a lower next id: the id rises to 9 and look 9, the last read, is selected.
    const std::string text = "<cci>\n<cc_iter>\n" + ccd.str() + "\n</cc_iter>\n<cc_iter>\n<ccd>\n<id>\n9\n</id>\n" +
                             "<name>\nnine\n</name>\n</ccd>\n</cc_iter>\n\n<cci_next_id>\n4\n</cci_next_id>" +
                             "\n<cc_ex_iter>\n\n<cc_ex_id>\n45\n</cc_ex_id>\n\n</cc_ex_iter>\n\n</cci> <after>";
    std::istringstream in(text);
    cci.read_xml(in);
    std::string after;
    in >> after;
    EXPECT_EQ(after, "<after>");
    ASSERT_EQ(cci.looks().size(), 2u);
    EXPECT_EQ(cci.last_look_id(), 9);
    EXPECT_TRUE(cci.looks().at(9).selected);
    EXPECT_FALSE(cci.looks().at(3).selected);
    EXPECT_EQ(cci.looks().at(3).data->gain_g, 1.25);
    EXPECT_EQ(cci.looks().at(3).data->target, 0);
    EXPECT_EQ(cci.exposed_ids(), std::vector<int>{45});
    EXPECT_EQ(cci.live_count(), before + 2);

    std::ostringstream written;
    cci.write_xml(written);
    std::ostringstream nine;
    color::write_color_correction_data(nine, *cci.looks().at(9).data);
    EXPECT_EQ(written.str(), "<cci>\n<cc_iter>\n" + ccd.str() + "\n</cc_iter>\n<cc_iter>\n" + nine.str() +
                                 "\n</cc_iter>\n\n<cci_next_id>\n9\n</cci_next_id>"
                                 "\n<cc_ex_iter>\n\n<cc_ex_id>\n45\n</cc_ex_id>\n\n</cc_ex_iter>\n\n</cci>");
    std::istringstream again(written.str());
    cci.read_xml(again);
    std::ostringstream rewritten;
    cci.write_xml(rewritten);
    EXPECT_EQ(rewritten.str(), written.str());
    EXPECT_EQ(cci.live_count(), before + 2); // the looks read before are unregistered, not leaked

    // A project without <cci>: nothing changes and the stream stays where it was.
    std::istringstream other("<show> 1");
    cci.read_xml(other);
    other >> after;
    EXPECT_EQ(after, "<show>");
    EXPECT_EQ(cci.looks().size(), 2u);

    cci.reset();
    EXPECT_TRUE(cci.looks().empty());
    EXPECT_TRUE(cci.exposed_ids().empty());
    EXPECT_EQ(cci.last_look_id(), 9);
    EXPECT_EQ(cci.live_count(), before);
}

} // namespace
} // namespace vesk::show
