// The clip state's sub-records: exact written text, write -> read -> write, the edge cases of their readers,
// and the colour-correction record's <ccd> and <ccc> text they wrap.

#include "tests/vesk/show/state_test_support.h"
#include "vesk/color/color_correction_xml.h"
#include "vesk/show/alpha_transfer_settings.h"
#include "vesk/show/audio_playback_settings.h"
#include "vesk/show/composition_settings.h"
#include "vesk/show/fx_graph_source.h"
#include "vesk/show/particle_system_settings.h"
#include "vesk/show/shadow_session_settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace vesk::show {
namespace {

template <class T>
std::string written(const T& value, std::ostream& (*write)(std::ostream&, const T&))
{
    std::ostringstream out;
    write(out, value);
    return out.str();
}

TEST(StateRecords, WritersProduceTheExactLayouts)
{
    fx_graph_source graph;
    graph.graph_id = 4;
    graph.sources = {{2, 7}, {-1, 3}};
    graph.unlinked_sources = {20000257, 5};
    EXPECT_EQ(written(graph, write_fx_graph_source),
              "<fxts>\n<fxtid>\n4\n</fxtid>\n<fxtsrcs>\n<fxtsrc_iter>\n-1 3</fxtsrc_iter>\n<fxtsrc_iter>\n2 "
              "7</fxtsrc_iter>\n\n</fxtsrcs>\n<unlinked_sources>\n<unlinked_source>\n5\n</unlinked_source>\n"
              "<unlinked_source>\n20000257\n</unlinked_source>\n\n</unlinked_sources>\n\n</fxts>\n");

    particle_system_settings particles;
    particles.particle_system_id = 3;
    particles.texture_sources = {{1, 9}};
    particles.primitive_sources = {{0, 4}};
    EXPECT_EQ(written(particles, write_particle_system_settings),
              "<pss>\n<psid>\n3\n</psid>\n<vcid>\n-1\n</vcid>\n<tsid>\n1 9\n</tsid>\n<prim_src_id>\n0 "
              "4\n</prim_src_id>\n\n</pss>\n");

    alpha_transfer_settings alpha;
    alpha.brightness = 0.25;
    alpha.source_layer = 12;
    alpha.invert = true;
    EXPECT_EQ(written(alpha, write_alpha_transfer_settings),
              "<ats>\n<ab>\n0.25\n</ab>\n<ac>\n1\n</ac>\n<ag>\n1\n</ag>\n<lsi>\n12\n</lsi>\n<da>\n0\n</da>\n"
              "<afi>\n0\n</afi>\n<aiv>\n1\n</aiv>\n<sa>\n0\n</sa>\n\n</ats>\n");

    composition_settings composition;
    composition.id = 8;
    composition.tc_enable = true;
    EXPECT_EQ(written(composition, write_composition_settings),
              "<com_st>\n<id>\n8\n</id>\n<custom>\n0\n</custom>\n<w>\n1280\n</w>\n<h>\n720\n</h>\n<region>\n-1\n"
              "</region>\n<tc_id>\n-1\n</tc_id>\n<tc_enable>\n1\n</tc_enable>\n\n</com_st>\n");

    EXPECT_EQ(written(audio_playback_settings{}, write_audio_playback_settings),
              "<ap_st>\n<auto_chan>\n1\n</auto_chan>\n<device_idx>\n0\n</device_idx>\n<map_it>\n-1 1\n</map_it>\n\n"
              "</ap_st>\n");

    shadow_session_settings shadow;
    shadow.session_id = 2;
    shadow.session_end = timing::time(1500000.0);
    EXPECT_EQ(written(shadow, write_shadow_session_settings),
              "<s_st>\n<s_id>\n2\n</s_id>\n<s_se>\n<shadow_engine>\n<pt>\n88\n</pt>\n<rt>\n6\n</rt>\n<pio>\n0\n</pio>\n"
              "<daf>\n\n</daf>\n\n</shadow_engine>\n\n</s_se>\n<s_os>\n<time>\n<usec> 0 </usec>\n</time>\n\n</s_os>\n"
              "<s_oe>\n<time>\n<usec> 1500000 </usec>\n</time>\n\n</s_oe>\n\n</s_st>\n");
}

// Each record: a filled value is written, read into a default one, and written again to the same text.
TEST(StateRecords, WriteReadWriteIsIdentical)
{
    const auto round_trip = [](const auto& value, auto write, auto read) {
        std::ostringstream first;
        write(first, value);
        std::remove_cvref_t<decltype(value)> copy;
        std::istringstream in(first.str());
        read(in, copy);
        EXPECT_EQ(copy, value) << first.str();
        std::ostringstream second;
        write(second, copy);
        EXPECT_EQ(second.str(), first.str());
    };
    fx_graph_source graph;
    graph.graph_id = 1;
    graph.sources = {{3, -1}, {4, 5}};
    graph.unlinked_sources = {20000000 + 256 + 1}; // parameter 1 of graph module 1
    round_trip(graph, write_fx_graph_source, read_fx_graph_source);

    particle_system_settings particles;
    particles.virtual_camera_id = 2;
    particles.texture_sources = {{0, 1}, {5, 6}};
    round_trip(particles, write_particle_system_settings, read_particle_system_settings);

    alpha_transfer_settings alpha;
    alpha.gamma = 2.5;
    alpha.disable = alpha.from_intensity = alpha.show_alpha = true;
    round_trip(alpha, write_alpha_transfer_settings, read_alpha_transfer_settings);

    composition_settings composition;
    composition.custom = true;
    composition.width = 640;
    composition.region = 3;
    composition.tc_id = 1;
    round_trip(composition, write_composition_settings, read_composition_settings);

    audio_playback_settings audio;
    audio.auto_channels = false;
    audio.device_index = 2;
    audio.channel_map = {{0, 1}, {1, -1}};
    round_trip(audio, write_audio_playback_settings, read_audio_playback_settings);

    shadow_session_settings shadow;
    shadow.session_start = timing::time(250000.0);
    shadow.engine.set_rt(1, true, true);
    shadow.engine.set_pio(3);
    shadow.engine.set_dmx_address_filter("[1,3.22-5.12,8]");
    round_trip(shadow, write_shadow_session_settings, read_shadow_session_settings);
}

// Reader edge cases, each from its text: what the record holds afterwards.
TEST(StateRecords, ReadersFollowTheirRules)
{
    {
        // An <ap_st> without <map_it> leaves the map empty, not with the default entry.
        audio_playback_settings audio;
        std::istringstream in("<ap_st>\n<auto_chan>\n0\n</auto_chan>\n\n</ap_st>\n");
        read_audio_playback_settings(in, audio);
        EXPECT_TRUE(audio.channel_map.empty());
        EXPECT_FALSE(audio.auto_channels);
    }
    {
        // A repeated source key: the later value wins.
        fx_graph_source graph;
        std::istringstream in("<fxts> <fxtsrcs> <fxtsrc_iter> 4 1 </fxtsrc_iter> <fxtsrc_iter> 4 9 </fxtsrc_iter> "
                              "</fxtsrcs> </fxts>");
        read_fx_graph_source(in, graph);
        EXPECT_EQ(graph.sources, (std::map<int32_t, int32_t>{{4, 9}}));
    }
    {
        // <pt> replaces the flag set, whatever bits it had; an empty filter reads back empty.
        shadow_engine engine;
        engine.set_pt(0xff0, true, false);
        engine.set_dmx_address_filter("[1]");
        std::istringstream in("<shadow_engine>\n<pt>\n1\n</pt>\n<daf>\n\n</daf>\n\n</shadow_engine>\n");
        read_shadow_engine(in, engine);
        EXPECT_EQ(engine.get_pt(), 1);
        EXPECT_EQ(engine.get_dmx_address_filter(), "");
        EXPECT_TRUE(engine.get_dmx_address_ranges().empty());
    }
    {
        // A filter line with blanks is kept as written.
        shadow_engine engine;
        std::istringstream in("<shadow_engine> <daf>\n [2.1-2.10, 7] \n</daf> </shadow_engine>");
        read_shadow_engine(in, engine);
        EXPECT_EQ(engine.get_dmx_address_filter(), " [2.1-2.10, 7] ");
        ASSERT_EQ(engine.get_dmx_address_ranges().size(), 2u);
        EXPECT_EQ(engine.get_dmx_address_ranges()[0].last.parts, (std::vector<int32_t>{2, 10}));
        EXPECT_EQ(engine.get_dmx_address_ranges()[1].first.parts, (std::vector<int32_t>{7}));
    }
    {
        // Unknown tokens inside are skipped; members absent keep their values.
        alpha_transfer_settings alpha;
        alpha.contrast = 3;
        std::istringstream in("<ats> <zz> 5 </zz> <ab> 0.5 </ab> </ats> tail");
        read_alpha_transfer_settings(in, alpha);
        EXPECT_EQ(alpha.brightness, 0.5);
        EXPECT_EQ(alpha.contrast, 3);
        EXPECT_EQ(test::rest_of(in), " tail");
    }
}

TEST(StateRecords, FilterParsingTable)
{
    const struct {
        const char* text;
        size_t ranges;
    } rows[] = {
        {"[1,3.22-5.12,8]", 3}, {"no brackets", 0}, {"[", 0},    {"]1[", 0},       {"[]", 0},
        {"[x,1.y,2]", 1},       {"[1-]", 0},        {"[-1]", 0}, {"[1.2.3-4]", 1}, {"[99999999999]", 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(parse_dmx_address_filter(row.text).size(), row.ranges) << row.text;
    std::string many = "[";
    for (int i = 0; i < 10000; ++i)
        many += "1,";
    many += "]";
    EXPECT_EQ(parse_dmx_address_filter(many).size(), shadow_engine::max_filter_ranges);
}

// A peek-reader leaves a foreign token (and everything after it) unread and its record as it was.
TEST(StateRecords, PeekReadersLeaveAForeignTokenUnread)
{
    const std::string text = "  <foreign> 1 </foreign>";
    const std::vector<std::function<void(std::istream&)>> readers = {
        [](std::istream& in) {
            fx_graph_source r;
            read_fx_graph_source(in, r);
            EXPECT_EQ(r, fx_graph_source{});
        },
        [](std::istream& in) {
            particle_system_settings r;
            read_particle_system_settings(in, r);
            EXPECT_EQ(r, particle_system_settings{});
        },
        [](std::istream& in) {
            alpha_transfer_settings r;
            read_alpha_transfer_settings(in, r);
            EXPECT_EQ(r, alpha_transfer_settings{});
        },
        [](std::istream& in) {
            composition_settings r;
            read_composition_settings(in, r);
            EXPECT_EQ(r, composition_settings{});
        },
        [](std::istream& in) {
            audio_playback_settings r;
            read_audio_playback_settings(in, r);
            EXPECT_EQ(r, audio_playback_settings{});
        },
        [](std::istream& in) {
            shadow_session_settings r;
            read_shadow_session_settings(in, r);
            EXPECT_EQ(r, shadow_session_settings{});
        },
        [](std::istream& in) {
            shadow_engine r;
            read_shadow_engine(in, r);
            EXPECT_EQ(r, shadow_engine{});
        },
        [](std::istream& in) {
            color::color_correction_data r;
            r.id = 5;
            color::read_color_correction_data(in, r);
            EXPECT_EQ(r.id, 5);
        },
    };
    for (size_t i = 0; i < readers.size(); ++i) {
        std::istringstream in(text);
        readers[i](in);
        EXPECT_TRUE(in.good()) << i;
        EXPECT_EQ(test::rest_of(in), text) << i;
    }
}

TEST(StateRecords, ColourRecordTextHasTheLayoutAndReadsBack)
{
    color::color_correction_data data;
    data.id = 7;
    data.name = "warm look";
    data.target = 1;
    data.saturation = 1.5;
    data.invert_g = true;
    data.curves.curves[3] = {{0, 0}, {0.5, 0.8}, {1, 1}};
    data.curves.update();
    std::ostringstream out;
    color::write_color_correction_data(out, data);
    EXPECT_EQ(out.str(),
              "<ccd>\n\n<id>\n7\n</id>\n<name>\nwarm look\n</name>\n<target>\n1\n</target>\n<shadows_hue>\n0\n"
              "</shadows_hue>\n<shadows_gain>\n0\n</shadows_gain>\n<midtones_hue>\n0\n</midtones_hue>\n"
              "<midtones_gain>\n0\n</midtones_gain>\n<highlights_hue>\n0\n</highlights_hue>\n<highlights_gain>\n0\n"
              "</highlights_gain>\n<hue>\n0\n</hue>\n<saturation>\n1.5\n</saturation>\n<lightness>\n0\n</lightness>\n"
              "<brightness>\n0\n</brightness>\n<contrast>\n0\n</contrast>\n<gamma_r>\n1\n</gamma_r>\n<gamma_g>\n1\n"
              "</gamma_g>\n<gamma_b>\n1\n</gamma_b>\n<gain_r>\n1\n</gain_r>\n<gain_g>\n1\n</gain_g>\n<gain_b>\n1\n"
              "</gain_b>\n<invert_r>\n0\n</invert_r>\n<invert_g>\n1\n</invert_g>\n<invert_b>\n0\n</invert_b>\n"
              "<output_black_level>\n0\n</output_black_level>\n<output_white_level>\n1\n</output_white_level>\n"
              "<input_black_level>\n0\n</input_black_level>\n<input_white_level>\n1\n</input_white_level>\n<curve>\n"
              "<ccc>\n<ctrl_pts>\n2 0 0 1 1 2 0 0 1 1 2 0 0 1 1 3 0 0 0.5 0.8 1 1 \n</ctrl_pts>\n\n</ccc>\n\n</curve>\n"
              "</ccd>");

    color::color_correction_data back;
    back.name = "old";
    std::istringstream in(out.str());
    color::read_color_correction_data(in, back);
    EXPECT_EQ(back.id, 7);
    EXPECT_EQ(back.name, "warm look");
    EXPECT_TRUE(back.invert_g);
    EXPECT_EQ(back.curves, data.curves);
    EXPECT_FALSE(back.curves.is_identity);

    // Without <id> the record's id becomes -1; an empty name reads back empty.
    color::color_correction_data other;
    other.id = 4;
    other.name = "x";
    std::istringstream no_id("<ccd>\n<name>\n\n</name>\n</ccd>");
    color::read_color_correction_data(no_id, other);
    EXPECT_EQ(other.id, -1);
    EXPECT_EQ(other.name, "");
}

} // namespace
} // namespace vesk::show
