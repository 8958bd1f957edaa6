#include "vesk/media/conversion_params.h"

#include "tests/vesk/media/media_test_log.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vesk::media {
namespace {

conversion_params read_params(const std::string& text, conversion_params start = {})
{
    std::istringstream in(text);
    EXPECT_TRUE(start.read_xml(in)) << text;
    return start;
}

conversion_params changed_params()
{
    conversion_params p;
    p.lb_frame_idx = 12;
    p.ub_frame_idx = 3456;
    p.vep.codec = 10;
    p.vep.max_mega_pixels = 33.333333333;
    p.vep.preview_max_mega_pixels = 0.05;
    p.vep.gpu_conversion = false;
    p.vep.hdr_conversion = true;
    p.vep.resize_quality = 3;
    p.vep.split_bb.set_vertex(0, {{0.1234567891, 0.25}});
    p.vep.split_bb.set_vertex(2, {{0.75, 1.0 / 3.0}});
    p.vep.default_frame_rate = 59940;
    p.vep.vci_pixel_format = 2;
    p.vep.h264_codec = 2;
    p.vep.h264_key_frame_interval = 300;
    p.vep.h264_quality = 0.55;
    p.vep.h264_alpha_resolution = 4;
    p.vep.vc4_mipmap_levels = 5;
    p.vep.vc4_block_size = 64;
    p.vep.vc4_pixel_format = 1;
    p.vep.mp4_mbps = 100000000;
    p.vep.mp4_quality = 12;
    p.vep.mp4_gop = 120;
    p.vdp.decode_sw = true;
    p.aep.codec = 6;
    p.aep.is_audio_track_converted = false;
    return p;
}

TEST(conversion_params, default_text)
{
    const std::string text = conversion_params().to_xml();
    EXPECT_EQ(
        text.rfind("<conversion_params>\n<lb_frame_idx>\n0\n</lb_frame_idx>\n<ub_frame_idx>\n-1\n</ub_frame_idx>\n"
                   "<vep>\n<video_encoding_params>\n<codec>\n1\n</codec>\n<max_mega_pixels>\n20\n</max_mega_pixels>\n",
                   0),
        0u);
    for (const char* fragment :
         {"<split_bb>\n4 0 0 0 1 1 1 1 0 \n\n</split_bb>\n", "<vci_pixel_format>\n16\n</vci_pixel_format>\n",
          "<default_frame_rate>\n-1\n</default_frame_rate>\n", "<h264_quality>\n0.8\n</h264_quality>\n",
          "<mp4_gop>\n1\n</mp4_gop>\n<mp4_quality>\n80\n</mp4_quality>\n<mp4_mbps>\n8000000\n</mp4_mbps>\n"
          "</video_encoding_params>\n\n</vep>\n",
          "<vdp>\n<video_decoding_params>\n<decode_sw>\n0\n</decode_sw>\n</video_decoding_params>\n\n</vdp>\n",
          "<aep>\n<audio_encoding_params>\n<codec>\n1\n</codec>\n<is_audio_track_converted>\n1\n"
          "</is_audio_track_converted>\n</audio_encoding_params>\n\n</aep>\n\n</conversion_params>\n"})
        EXPECT_NE(text.find(fragment), std::string::npos) << fragment;
}

TEST(conversion_params, round_trip_keeps_every_member_exactly)
{
    const conversion_params written = changed_params();
    EXPECT_EQ(read_params(written.to_xml()), written);
    EXPECT_EQ(read_params(conversion_params().to_xml(), written), conversion_params());
}

TEST(conversion_params, older_names_and_partial_blocks)
{
    const conversion_params read = read_params(
        "<conversion_params>\n<vcp>\n<video_conversion_params>\n<codec>\n2\n</codec>\n</video_conversion_params>\n"
        "</vcp>\n<acp>\n<audio_conversion_params>\n<is_audio_track_converted>\n0\n</is_audio_track_converted>\n"
        "</audio_encoding_params>\n</aep>\n<future_field>\n7 8 9\n</future_field>\n</conversion_params>\n");
    conversion_params expected;
    expected.vep.codec = 2;
    expected.aep.is_audio_track_converted = false;
    EXPECT_EQ(read, expected);
}

TEST(conversion_params, a_missing_block_leaves_the_stream_where_it_was)
{
    conversion_params p = changed_params();
    std::istringstream in("<video_encoding_params>\n</video_encoding_params>\n");
    EXPECT_FALSE(p.read_xml(in));
    EXPECT_TRUE(in.good());
    EXPECT_EQ(p, changed_params());
    EXPECT_EQ(in.tellg(), 0);
}

TEST(conversion_params, damaged_blocks_are_refused_whole)
{
    const std::string vep_start =
        "<conversion_params>\n<lb_frame_idx>\n5\n</lb_frame_idx>\n<vep>\n<video_encoding_params>\n";
    const struct {
        const char* what;
        std::string text;
        const char* logged;
    } cases[] = {
        {"wrong element close", "<conversion_params>\n<lb_frame_idx>\n5\n</ub_frame_idx>\n</conversion_params>\n",
         "Incorrect closing tag : </ub_frame_idx>"},
        {"value not a number", "<conversion_params>\n<ub_frame_idx>\nall\n</ub_frame_idx>\n</conversion_params>\n",
         "<ub_frame_idx> does not hold a valid value"},
        {"int out of range", "<conversion_params>\n<ub_frame_idx>\n4294967296\n</ub_frame_idx>\n</conversion_params>\n",
         "<ub_frame_idx> does not hold a valid value"},
        {"three corners",
         vep_start + "<split_bb>\n3 0 0 0 1 1 1 \n\n</split_bb>\n</video_encoding_params>\n</vep>\n"
                     "</conversion_params>\n",
         "size == 4"},
        {"wrapper closed wrongly", vep_start + "</video_encoding_params>\n</aep>\n</conversion_params>\n",
         "Incorrect closing tag : </aep>"},
        {"inner block never closed", vep_start + "<codec>\n2\n</codec>\n", "the text ends before its closing tag"},
        {"truncated", "<conversion_params>\n<lb_frame_idx>\n5\n</lb_frame_idx>\n", "the text ends before"},
    };
    for (const auto& c : cases) {
        conversion_params p = changed_params();
        std::istringstream in(c.text);
        const test::error_log log;
        EXPECT_FALSE(p.read_xml(in)) << c.what;
        EXPECT_TRUE(in.fail()) << c.what;
        EXPECT_EQ(p, changed_params()) << c.what;
        EXPECT_GE(log.count(c.logged), 1u) << c.what;
        EXPECT_GE(log.count("Cannot read the conversion parameters"), 1u) << c.what;
    }
}

TEST(conversion_params, converted_extension_by_codec)
{
    EXPECT_EQ(get_converted_extension(1), ".vci");
    EXPECT_EQ(get_converted_extension(3), ".vci");
    EXPECT_EQ(get_converted_extension(6), ".aci");
    EXPECT_EQ(get_converted_extension(7), ".mov");
    EXPECT_EQ(get_converted_extension(8), ".vc4");
    EXPECT_EQ(get_converted_extension(10), ".mp4");
    EXPECT_EQ(get_converted_extension(4), "");
}

} // namespace
} // namespace vesk::media
