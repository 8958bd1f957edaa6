// The clip's and key's text forms: exact layouts, write -> read -> write, the older layouts, the peek, and
// damaged text.

#include "tests/support/test_support.h"
#include "tests/vesk/show/state_test_support.h"
#include "vesk/show/composer.h"
#include "vesk/show/container_keyframe.h"
#include "vesk/show/container_state.h"
#include "vesk/show/layer_container.h"
#include "vesk/show/layer_container_xml.h"
#include "vesk/timing/frame_rate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <tuple>

namespace vesk::show {
namespace {

timing::time frames(int64_t count)
{
    timing::time t;
    t.set_frames(count);
    return t;
}

std::string key_text(const container_keyframe& key)
{
    std::ostringstream out;
    write_container_keyframe(out, key);
    return out.str();
}

std::string clip_text(const layer_container& clip)
{
    std::ostringstream out;
    write_layer_container(out, clip);
    return out.str();
}

// 25 frames per second: every frame time is a whole number of microseconds.
class ClipXml : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_rate_ = timing::get_frame_rate_or_default();
        timing::set_frame_rate(25000);
    }
    void TearDown() override { timing::set_frame_rate(saved_rate_); }

    // A Media clip with a name, keys on three parameters, enabled flags and animation settings.
    static void fill(layer_container& clip)
    {
        clip.start = frames(100);
        clip.duration = frames(250);
        clip.set_clip_type(clip_type_media);
        clip.name = "two  inner  blanks";
        clip.set_container_id(7);
        clip.selected = true;
        clip.set_default_keyframe_value(5, 0.75);
        clip.set_default_keyframe_value(15, -2.5);
        for (const auto& [id, frame, value] : {std::tuple{5, 10, 0.25}, {5, 40, 0.5}, {0, 20, 1.125}, {15, 30, 3.0}}) {
            auto* key = clip.add_keyframe(clip.start + frames(frame), id);
            ASSERT_NE(key, nullptr);
            key->set_value(value);
        }
        clip.keyframes[5][1]->set_interpolation(interpolation_hold);
        clip.keyframes[5][0]->set_string_value("words of a key ");
        clip.set_keyframe_parameter_enabled(5, true);
        clip.set_keyframe_parameter_enabled(15, true);
        clip.set_animation_setting(5, 2, false);
        clip.set_animation_setting(0, -1, true);
        clip.composer.width = 640;
    }

    int64_t saved_rate_ = 0;
};

TEST_F(ClipXml, KeyWriterProducesTheExactLayout)
{
    container_keyframe key;
    key.set_time(frames(12));
    key.set_value(0.123456789012345);
    key.set_string_value("a b ");
    key.set_parameter_id(5);
    key.set_ease_in({-2, 0.5});
    key.set_ease_out({3, -0.25});
    key.set_interpolation(interpolation_hold);
    EXPECT_EQ(key_text(key), "<ck2>\n<ti> 12 </ti> <dv> 0.123456789012 </dv> \n<sv>\na b \n</sv>\n<pn>\n5\n</pn>\n"
                             "\n<ei>\n-2 0.5\n</ei>\n\n<eo>\n3 -0.25\n</eo>\n\n<it>\n2\n</it>\n</ck2>\n");
    // The precision stays set on the stream.
    std::ostringstream out;
    write_container_keyframe(out, key);
    EXPECT_EQ(out.precision(), 12);

    // Non-finite handles are written as 0.
    container_keyframe odd;
    odd.set_ease_in({std::numeric_limits<double>::infinity(), std::nan("")});
    EXPECT_NE(key_text(odd).find("\n<ei>\n0 0\n</ei>\n"), std::string::npos);
}

TEST_F(ClipXml, KeyTextsAndTheOlderKeyElement)
{
    const struct {
        const char* name;
        std::string text;
        int64_t frame;
        double value;
        std::string string_value;
        int64_t id;
        int32_t interpolation;
    } rows[] = {
        {"empty text", "<ck2> <ti> 3 </ti> <dv> 1.5 </dv> \n<sv>\n\n</sv> <pn> 4 </pn> </ck2>", 3, 1.5, "", 4, 1},
        {"blanks and line breaks become single blanks",
         "<ck2> <sv>\ntwo     words\nthree\n</sv> <it> 0 </it> <pv> 1 </pv> </ck2>", 0, 0, "two words three ", 19, 0},
        {"older element, parameter by name",
         "<container_keyframe> <time> 8 </time> <d_value> 0.5 </d_value> <s_value> x </s_value> <parameter_name>\n"
         "crop soft edge\n</parameter_name> <ease_in> -4 0.5 </ease_in> <interpolation_type> 2 "
         "</interpolation_type> <parameter_visible> 1 </parameter_visible> </container_keyframe>",
         8, 0.5, "x ", 138, 2},
        {"older element, unknown name gives 19",
         "<container_keyframe> <parameter_name_i> 5 </parameter_name_i> <parameter_name>\nnot a parameter\n"
         "</parameter_name> </container_keyframe>",
         0, 0, "", 19, 1},
    };
    for (const auto& row : rows) {
        container_keyframe key;
        std::istringstream in(row.text + " next");
        read_container_keyframe(in, key);
        EXPECT_EQ(key.get_time(), frames(row.frame)) << row.name;
        EXPECT_EQ(key.get_value(), row.value) << row.name;
        EXPECT_EQ(key.get_string_value(), row.string_value) << row.name;
        EXPECT_EQ(key.get_parameter_id(), row.id) << row.name;
        EXPECT_EQ(key.get_interpolation(), row.interpolation) << row.name;
        std::string rest;
        in >> rest;
        EXPECT_EQ(rest, "next") << row.name;
    }
    container_keyframe old;
    std::istringstream in("<container_keyframe> <ease_in> -4 0.5 </ease_in> </container_keyframe>");
    read_container_keyframe(in, old);
    EXPECT_EQ(old.get_ease_in(), (key_handle{-4, 0.5}));
    EXPECT_TRUE(old.changed);
}

TEST_F(ClipXml, ClipWriterProducesTheExactLayout)
{
    layer_container clip;
    fill(clip);
    std::ostringstream state;
    write_container_state(state, clip.state);
    std::ostringstream composer_out;
    composer_out.precision(12); // the keys leave the stream so
    write_composer(composer_out, clip.composer);
    std::string keys;
    for (const auto& [id, parameter] : clip.parameters)
        keys += "<dk>\n" + key_text(parameter.default_key) + "\n</dk>\n";
    for (const auto& [id, list] : clip.keyframes)
        for (const auto& key : list)
            keys += "<ki>\n" + key_text(*key) + "\n</ki>\n";
    EXPECT_EQ(clip_text(clip), "<lc_v4>\n<ti> 100 </ti> <du> 250 </du> \n<cs>\n" + state.str() +
                                   "\n</cs>\n\n<na>\ntwo  inner  blanks\n</na>\n\n<id>\n7\n</id>\n\n<se>\n1\n</se>\n"
                                   "<kl>\n" +
                                   keys + "<epn>\n<pn> 5 </pn>\n<pn> 15 </pn>\n\n</epn>\n</kl>\n<co>\n" +
                                   composer_out.str() +
                                   "</co>\n<adi>\n0 -1 1\n</adi>\n<adi>\n5 2 0\n</adi>\n</lc_v4>\n");
    // Keys in ascending parameter order, each list in time order.
    const auto first_ki = clip_text(clip).find("<ki>");
    EXPECT_NE(clip_text(clip).find("<pn>\n0\n</pn>", first_ki), std::string::npos);
    EXPECT_LT(clip_text(clip).find("<pn>\n0\n</pn>", first_ki), clip_text(clip).find("<pn>\n5\n</pn>", first_ki));
}

TEST_F(ClipXml, WriteReadWriteIsIdentical)
{
    layer_container clip;
    fill(clip);
    const std::string first = clip_text(clip);
    layer_container back;
    std::istringstream in(first + "next");
    read_layer_container(in, back);
    EXPECT_EQ(test::rest_of(in), "\nnext");
    EXPECT_EQ(clip_text(back), first);
    EXPECT_EQ(back.start, clip.start);
    EXPECT_EQ(back.duration, clip.duration);
    EXPECT_EQ(back.name, "two  inner  blanks");
    EXPECT_EQ(back.id, 7);
    EXPECT_EQ(back.state.color_correction->id, 7);
    EXPECT_TRUE(back.selected);
    EXPECT_EQ(back.get_clip_type(), clip_type_media);
    EXPECT_EQ(back.get_default_keyframe_value(15), -2.5);
    EXPECT_EQ(back.get_enabled_parameter_ids(), (std::vector<int64_t>{5, 15}));
    ASSERT_EQ(back.keyframes[5].size(), 2u);
    EXPECT_EQ(back.keyframes[5][0]->get_time(), frames(10));
    EXPECT_EQ(back.keyframes[5][0]->get_string_value(), "words of a key ");
    EXPECT_EQ(back.keyframes[5][1]->get_interpolation(), interpolation_hold);
    EXPECT_EQ(back.animation_settings, clip.animation_settings);
    EXPECT_EQ(back.composer.width, 640);
}

// The writer stores whole frames as time::total_frames counts them; a key between frames comes back on the
// frame it was written as.
TEST_F(ClipXml, KeyTimesAreStoredAsWholeFrames)
{
    layer_container clip;
    clip.start = frames(100);
    auto* key = clip.add_keyframe(clip.start + timing::time(1.5 * 40000.0 + 40000.0 * 10), 5);
    ASSERT_NE(key, nullptr);
    const int64_t written = key->get_time().total_frames();
    EXPECT_NE(key_text(*key).find("<ti> " + std::to_string(written) + " </ti>"), std::string::npos);
    layer_container back;
    std::istringstream in(clip_text(clip));
    read_layer_container(in, back);
    ASSERT_EQ(back.keyframes[5].size(), 1u);
    EXPECT_EQ(back.keyframes[5][0]->get_time(), frames(written));
}

TEST_F(ClipXml, AForeignElementIsLeftUnread)
{
    layer_container clip;
    fill(clip);
    const std::string before = clip_text(clip);
    for (const std::string text : {"<sequence> <ti> 5 </ti> </sequence>", "<cs2> </cs2>", "", "  "}) {
        std::istringstream in(text);
        read_layer_container(in, clip);
        EXPECT_EQ(test::rest_of(in), text);
        EXPECT_EQ(clip_text(clip), before) << text;
    }
    container_keyframe key;
    std::istringstream in("<ki> <ck2> </ck2> </ki>");
    read_container_keyframe(in, key);
    EXPECT_EQ(test::rest_of(in), "<ki> <ck2> </ck2> </ki>");
}

// A python tokenizer that knows nothing of our reader finds the element balanced and its children in order.
TEST_F(ClipXml, TokenizerSeesTheChildrenInOrder)
{
    vesk::test::temp_dir folder;
    layer_container clip;
    fill(clip);
    clip.name = "plain";
    vesk::test::write_file(folder.file("lc.txt"), clip_text(clip));
    const char* source = std::getenv("VESK_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string children = vesk::test::command_output(
        std::string("python3 ") + source + "/tests/vesk/show/state_tokenize.py " + folder.file("lc.txt"));
    EXPECT_EQ(children, "ti\ndu\ncs\nna\nid\nse\nkl\nco\nadi\nadi\n");
}

TEST_F(ClipXml, OlderLayouts)
{
    test::log_mark mark;
    // <lc2>: effect ids 20 to 119 move up by 500; a key enables its parameter and takes the interpolation of
    // the default key.
    {
        layer_container clip;
        clip.set_clip_type(clip_type_fx_stack);
        clip.parameters.insert_or_assign(525, keyframe_parameter(525, "fx_amount", 0, 1, 0));
        clip.find_keyframe_parameter(525)->default_key.set_interpolation(interpolation_hold);
        std::istringstream in("<lc2> <kl> <ki> <ck2> <ti> 10 </ti> <dv> 0.7 </dv> <pn> 25 </pn> <it> 0 </it> </ck2> "
                              "</ki> </kl> </lc2>");
        read_layer_container(in, clip);
        ASSERT_EQ(clip.keyframes[525].size(), 1u);
        EXPECT_EQ(clip.keyframes[525][0]->get_value(), 0.7);
        EXPECT_EQ(clip.keyframes[525][0]->get_interpolation(), interpolation_hold);
        EXPECT_TRUE(clip.is_keyframe_parameter_enabled(525));
        EXPECT_TRUE(clip.keyframes[25].empty());
    }
    // <lc_v3>: colour adjustments kept as parameter defaults move into the colour correction (contrast minus
    // 1); <lc_v4> leaves them.
    const std::string colours = " <kl> <dk> <ck2> <pn> 127 </pn> <dv> 0.6 </dv> </ck2> </dk> <dk> <ck2> <pn> 131 "
                                "</pn> <dv> 1.5 </dv> </ck2> </dk> <dk> <ck2> <pn> 126 </pn> <dv> 0.2 </dv> </ck2> "
                                "</dk> </kl> ";
    {
        layer_container clip;
        std::istringstream in("<lc_v3>" + colours + "</lc_v3>");
        read_layer_container(in, clip);
        EXPECT_DOUBLE_EQ(clip.state.color_correction->contrast, -0.4);
        EXPECT_EQ(clip.state.color_correction->gain_r, 1.5);
        EXPECT_EQ(clip.state.color_correction->brightness, 0.2);
        EXPECT_EQ(clip.state.color_correction->saturation, 1.0);
        layer_container current;
        std::istringstream in4("<lc_v4>" + colours + "</lc_v4>");
        read_layer_container(in4, current);
        EXPECT_EQ(current.get_default_keyframe_value(127), 0.6);
        EXPECT_EQ(current.state.color_correction->contrast, 0.0);
        EXPECT_EQ(current.state.color_correction->gain_r, 1.0);
    }
    // The oldest layout: long tags, its own state element, keys naming their parameter, either closing tag.
    {
        layer_container clip;
        std::istringstream in(
            "<layer_container> <time> 100 </time> <duration> 25 </duration> <container_state> <media_mode> 1 "
            "</media_mode> </container_state> <name>\nOld  clip\n</name> <id> 9 </id> <container_keyframes_list> "
            "<container_keyframes_list_iter> <container_keyframe> <time> 5 </time> <d_value> 0.25 </d_value> "
            "<parameter_name>\nopacity\n</parameter_name> </container_keyframe> </container_keyframes_list_iter> "
            "</container_keyframes_list> </layer_keyframe> next");
        read_layer_container(in, clip);
        EXPECT_EQ(clip.start, frames(100));
        EXPECT_EQ(clip.duration, frames(25));
        EXPECT_EQ(clip.get_clip_type(), clip_type_media);
        EXPECT_NE(clip.find_keyframe_parameter(15), nullptr);
        EXPECT_EQ(clip.name, "Old  clip");
        EXPECT_EQ(clip.id, 9);
        ASSERT_EQ(clip.keyframes[5].size(), 1u);
        EXPECT_EQ(clip.keyframes[5][0]->get_value(), 0.25);
        EXPECT_TRUE(clip.is_keyframe_parameter_enabled(5));
        EXPECT_EQ(test::rest_of(in), " next");
    }
    EXPECT_EQ(mark.count_containing("VESK_ASSERT"), 0u) << mark.lines().back();
}

TEST_F(ClipXml, KeyListCases)
{
    layer_container clip;
    fill(clip);
    // A key at time 0 overwrites the default key.
    {
        std::istringstream in("<lc_v4> <kl> <ki> <ck2> <ti> 0 </ti> <dv> 0.3 </dv> <pn> 5 </pn> </ck2> </ki> </kl> "
                              "</lc_v4>");
        read_layer_container(in, clip);
        EXPECT_EQ(clip.get_default_keyframe_value(5), 0.3);
        EXPECT_TRUE(clip.keyframes[5].empty());
        // Without <epn> the enabled flags stay as they were.
        EXPECT_EQ(clip.get_enabled_parameter_ids(), (std::vector<int64_t>{5, 15}));
    }
    // An empty list keeps every default key and deletes every key.
    fill(clip);
    {
        std::istringstream in("<lc_v4> <kl> </kl> </lc_v4>");
        read_layer_container(in, clip);
        EXPECT_EQ(clip.get_default_keyframe_value(5), 0.75);
        EXPECT_EQ(clip.get_default_keyframe_value(15), -2.5);
        for (const auto& [id, list] : clip.keyframes)
            EXPECT_TRUE(list.empty()) << id;
    }
    // Keys of a missing parameter, or inside the start's frame, are dropped; the scratch key carries fields
    // from one key to the next.
    {
        std::istringstream in("<lc_v4> <kl> <ki> <ck2> <ti> 4 </ti> <dv> 0.1 </dv> <pn> 77 </pn> </ck2> </ki> <ki> "
                              "<ck2> <pn> 2 </pn> </ck2> </ki> </kl> </lc_v4>");
        read_layer_container(in, clip);
        EXPECT_TRUE(clip.keyframes[77].empty());
        ASSERT_EQ(clip.keyframes[2].size(), 1u);
        EXPECT_EQ(clip.keyframes[2][0]->get_time(), frames(4));
        EXPECT_EQ(clip.keyframes[2][0]->get_value(), 0.1);
    }
}

TEST_F(ClipXml, LegacyEffectKeys)
{
    test::log_mark mark;
    const std::string key = " <kl> <dk> <ck2> <pn> 6 </pn> <sv> <stack_fx> </stack_fx> </sv> </ck2> </dk> </kl> ";
    layer_container current;
    std::istringstream in("<lc_v4>" + key + "</lc_v4>");
    read_layer_container(in, current);
    EXPECT_TRUE(mark.any_containing("0"));
    EXPECT_EQ(current.state.media_name, "");

    layer_container older;
    older.state.media_name = "Blur";
    std::istringstream in2("<lc2>" + key + "</lc2>");
    read_layer_container(in2, older);
    EXPECT_EQ(older.state.media_name, "stack fx");
}

// Damaged text: wrong closing tags are reported and reading goes on; numbers at the ends of their range,
// missing values and every cut of a written clip neither crash nor hang.
TEST_F(ClipXml, DamagedText)
{
    {
        test::log_mark mark;
        layer_container clip;
        std::istringstream in("<lc_v4> <id> 5 </lc_v4> next");
        read_layer_container(in, clip);
        EXPECT_EQ(clip.id, 5);
        EXPECT_TRUE(mark.any_containing("token == ::std::string( \"</id>\" )"));
        EXPECT_EQ(test::rest_of(in), " next");
    }
    {
        layer_container clip;
        std::istringstream in("<lc_v4> <adi> 7 </adi> <adi> </adi> <adi> 8 3 1 9 9 </adi> </lc_v4>");
        read_layer_container(in, clip);
        EXPECT_EQ(clip.get_animation_setting(7), std::make_pair(-1, false));
        EXPECT_EQ(clip.get_animation_setting(-1), std::make_pair(-1, false));
        EXPECT_EQ(clip.get_animation_setting(8), std::make_pair(3, true));
    }
    for (const std::string text :
         {"<lc_v4> <ti> 9223372036854775807 </ti> <du> -9223372036854775808 </du> <kl> <ki> <ck2> <ti> "
          "9223372036854775807 </ti> <pn> 5 </pn> </ck2> </ki> <ki> <ck2> <ti> -9223372036854775808 </ti> </ck2> "
          "</ki> </kl> </lc_v4>",
          "<lc_v4> <ti> 99999999999999999999 </ti> </lc_v4>", "<lc_v4> <kl> <ki> <ck2> <dv> nan </dv>",
          "<lc_v4> <kl> <epn> <pn> x </pn> <pn> 5", "<lc2> <kl> <ki> <ck2> <pn> 99 </pn> </ck2> </ki>",
          "<layer_container> <container_state> <container_keyframes_list>", "<lc_v4> <na>"}) {
        layer_container clip;
        std::istringstream in(text);
        read_layer_container(in, clip);
        clip_text(clip);
    }
    layer_container full;
    fill(full);
    const std::string whole = clip_text(full);
    for (size_t cut = 0; cut < whole.size(); cut += 7) {
        layer_container clip;
        std::istringstream in(whole.substr(0, cut));
        read_layer_container(in, clip);
    }
}

} // namespace
} // namespace vesk::show
