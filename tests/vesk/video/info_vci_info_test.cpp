#include "tests/support/test_support.h"
#include "vesk/color/chromaticities.h"
#include "vesk/core/log_manager.h"
#include "vesk/media/pixel_format.h"
#include "vesk/video/vci_info.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace vesk::video {
namespace {

// How many on-screen log entries contain the text.
int log_entries_with(const std::string& text)
{
    int count = 0;
    for (const auto& entry : log_manager::instance()->messages())
        if (entry.text.find(text) != std::string::npos)
            ++count;
    return count;
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

vci_info read_text(const std::string& text)
{
    std::istringstream in(text, std::ios::in | std::ios::binary);
    vci_info info;
    info.read(in);
    return info;
}

std::string written(const vci_info& info)
{
    std::ostringstream out(std::ios::out | std::ios::binary);
    info.write(out);
    return out.str();
}

TEST(vci_info, writes_an_uncompressed_recording_line_by_line)
{
    vci_info info;
    info.vcd_count = 4;
    info.video_format = static_cast<int32_t>(media::pixel_format::bgra);
    info.video_width = 1920;
    info.video_height = 1080;
    info.frame_count = 1000;
    info.video_max_block_length = 258;
    info.file_path = "content";
    info.base_name = "clip";
    info.frame_rate = 25.0;
    const std::vector<std::string> expected = {"<vci_info>",
                                               "<vci_type>",
                                               "uncompressed",
                                               "</vci_type>",
                                               "<vci_version>",
                                               "131072",
                                               "</vci_version>",
                                               "<color_info>",
                                               "<primaries>",
                                               "Rec-709",
                                               "</primaries>",
                                               "</color_info>",
                                               "<vcd_count>",
                                               "4",
                                               "</vcd_count>",
                                               "<video_format>",
                                               "8",
                                               "</video_format>",
                                               "<video_width>",
                                               "1920",
                                               "</video_width>",
                                               "<video_height>",
                                               "1080",
                                               "</video_height>",
                                               "<original_video_width>",
                                               "0",
                                               "</original_video_width>",
                                               "<original_video_height>",
                                               "0",
                                               "</original_video_height>",
                                               "<frame_count>",
                                               "1000",
                                               "</frame_count>",
                                               "<video_max_block_length>",
                                               "258",
                                               "</video_max_block_length>",
                                               "<file_path>",
                                               "content",
                                               "</file_path>",
                                               "<base_name>",
                                               "clip",
                                               "</base_name>",
                                               "<frame_rate>",
                                               "25",
                                               "</frame_rate>",
                                               "</vci_info>"};
    EXPECT_EQ(lines_of(written(info)), expected);
}

TEST(vci_info, what_is_written_reads_back)
{
    vci_info uncompressed;
    uncompressed.vcd_count = 2;
    uncompressed.video_format = static_cast<int32_t>(media::pixel_format::bgr);
    uncompressed.video_width = 640;
    uncompressed.video_height = 360;
    uncompressed.original_video_width = 1280;
    uncompressed.original_video_height = 720;
    uncompressed.frame_count = 77;
    uncompressed.video_max_block_length = 3106;
    uncompressed.frame_rate = 30000.0 / 1001.0;
    uncompressed.file_path = "/shows/opening night/content";
    uncompressed.base_name = "take 2";
    auto split = std::make_shared<vci_split_parameters>();
    *split = vci_split_parameters{};
    split->video_width = 3840;
    split->video_height = 1080;
    split->stream_width = 1920;
    split->stream_height = 1080;
    split->stream_start_x = 1920;
    split->stream_start_y = 7;
    uncompressed.set_split_parameters(split);
    uncompressed.color_info = color::chromaticities::from_primaries(color::primaries::aces_ap1);

    const std::string text = written(uncompressed);
    EXPECT_NE(text.find("<primaries>\nACES-AP1\n</primaries>"), std::string::npos);
    const vci_info back = read_text(text);
    EXPECT_EQ(back.vci_type, 1);
    EXPECT_EQ(back.vcd_count, 2);
    EXPECT_EQ(back.video_format, 1);
    EXPECT_EQ(back.get_video_width(), 640);
    EXPECT_EQ(back.get_video_height(), 360);
    EXPECT_EQ(back.original_video_width, 1280);
    EXPECT_EQ(back.original_video_height, 720);
    EXPECT_EQ(back.get_frame_count(), 77);
    EXPECT_EQ(back.get_video_max_block_length(), 3106);
    EXPECT_NEAR(back.get_frame_rate(), 29.97, 1e-9);
    EXPECT_EQ(back.file_path, "/shows/opening night/content");
    EXPECT_EQ(back.base_name, "take 2");
    ASSERT_TRUE(back.split_parameters);
    EXPECT_EQ(back.split_parameters->video_width, 3840);
    EXPECT_EQ(back.split_parameters->stream_width, 1920);
    EXPECT_EQ(back.split_parameters->stream_start_x, 1920);
    EXPECT_EQ(back.split_parameters->stream_start_y, 7);
    EXPECT_EQ(color::primaries_from_chromaticities(back.color_info), color::primaries::aces_ap1);

    vci_info h264;
    h264.vci_type = static_cast<int32_t>(vci_type::h264_alpha);
    h264.vcd_count = 1;
    h264.frame_rate = 50;
    auto record = std::make_shared<vci_h264_info>();
    record->set_display_area(0, 0, 1280, 720);
    record->format[0] = '\n'; // raw bytes that look like white space or tags stay raw
    record->format[1] = '<';
    record->frame_offsets = {0, 4096, 0x1'0000'0000ull, 10 + (0x0a0aull << 32)};
    h264.set_h264_info(record);
    const vci_info h264_back = read_text(written(h264));
    EXPECT_EQ(h264_back.vci_type, 3);
    ASSERT_TRUE(h264_back.h264_info);
    EXPECT_EQ(h264_back.h264_info->format, record->format);
    EXPECT_EQ(h264_back.h264_info->frame_offsets, record->frame_offsets);
    EXPECT_EQ(h264_back.get_video_width(), 1280);
    EXPECT_EQ(h264_back.get_video_height(), 720);
    EXPECT_EQ(h264_back.get_frame_count(), 4);
    EXPECT_EQ(h264_back.original_video_width, 1280);

    vci_info custom;
    custom.color_info = color::chromaticities({0.68f, 0.32f}, {0.265f, 0.69f}, {0.15f, 0.06f}, {0.314f, 0.351f});
    const std::string custom_text = written(custom);
    EXPECT_EQ(custom_text.find("<primaries>"), std::string::npos);
    const vci_info custom_back = read_text(custom_text);
    EXPECT_TRUE(custom_back.color_info.matches(custom.color_info));
    EXPECT_EQ(color::primaries_from_chromaticities(custom_back.color_info), color::primaries::unknown);
}

TEST(vci_info, reading_fills_what_the_file_leaves_out)
{
    // Current form without colour: Rec-601_525; original size missing: the effective size.
    const vci_info bare = read_text("<vci_info> <vci_type> uncompressed </vci_type> <video_width> 320 </video_width>"
                                    " <video_height> 200 </video_height> </vci_info>");
    EXPECT_EQ(color::primaries_from_chromaticities(bare.color_info), color::primaries::rec_601_525);
    EXPECT_EQ(bare.original_video_width, 320);
    EXPECT_EQ(bare.original_video_height, 200);

    const vci_info h264 = read_text("<vci_info> <vci_type> h264 </vci_type> </vci_info>");
    EXPECT_EQ(h264.vci_type, 2);
    EXPECT_EQ(h264.vcd_count, 1);

    const int unknown_before = log_entries_with("Unknown colorspace enum : 4294967295. Will use default instead");
    const vci_info unknown = read_text(
        "<vci_info> <color_info> <primaries> DCI-P3 </primaries> </color_info> <frame_count> 5 </frame_count> "
        "</vci_info>");
    EXPECT_EQ(color::primaries_from_chromaticities(unknown.color_info), color::primaries::rec_709);
    EXPECT_EQ(unknown.frame_count, 5);
    EXPECT_EQ(log_entries_with("Unknown colorspace enum : 4294967295. Will use default instead"), unknown_before + 1);

    // First version: values one after another, Rec-709.
    const vci_info first = read_text("<vci_type> uncompressed </vci_type>\n<vcd_count> 1 </vcd_count>\n"
                                     "9 64 48 12 100\nname\npath\n0\n<frame_rate> 24 </frame_rate>\n");
    EXPECT_EQ(first.video_format, 9);
    EXPECT_EQ(first.get_video_width(), 64);
    EXPECT_EQ(first.get_video_height(), 48);
    EXPECT_EQ(first.get_frame_count(), 12);
    EXPECT_EQ(first.get_video_max_block_length(), 100);
    EXPECT_DOUBLE_EQ(first.get_frame_rate(), 24.0);
    EXPECT_EQ(first.original_video_width, 64);
    EXPECT_EQ(color::primaries_from_chromaticities(first.color_info), color::primaries::rec_709);
}

std::string h264_clip_text(const std::string& h264_body)
{
    return "<vci_info>\n<vci_type>\nh264\n</vci_type>\n<codec_specific>\n" + h264_body +
           "\n</codec_specific>\n</vci_info>\n";
}

std::string format_block()
{
    vci_h264_info record;
    record.set_display_area(0, 0, 64, 32);
    return std::string(reinterpret_cast<const char*>(record.format.data()), record.format.size());
}

// A damaged or hostile information file must not size memory from its own counts, nor read offsets past its
// end: such a clip reads as one without frames and the failure is logged.
TEST(vci_info, counts_and_blocks_are_bounded_by_the_file)
{
    struct damaged_case {
        const char* name;
        std::string body;
        const char* logged;
    };
    const std::string offsets_of_two(16, '\x01');
    const std::string head = "<vci_info>\n<vci_type>\nh264\n</vci_type>\n<codec_specific>\n<h264_info>\n<format>\n" +
                             format_block() + "</format>\n";
    const std::vector<damaged_case> cases = {
        {"count far beyond the file",
         h264_clip_text("<h264_info>\n<format>\n" + format_block() +
                        "</format>\n<num_frames>\n1152921504606846976\n</num_frames>\n<frame_offsets>\n" +
                        offsets_of_two + "</frame_offsets>\n</h264_info>"),
         "frame offsets but only"},
        {"file ends inside the offsets", head + "<num_frames>\n3\n</num_frames>\n<frame_offsets>\n" + offsets_of_two,
         "frame offsets but only"},
        {"file ends inside the format block",
         "<vci_info>\n<vci_type>\nh264\n</vci_type>\n<codec_specific>\n<h264_info>\n<format>\n" +
             format_block().substr(0, 20),
         "the format block ends"},
    };
    for (const damaged_case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = log_entries_with(c.logged);
        // The same bytes from a real file, the way the decoders open it.
        test::temp_dir dir;
        const std::string path = dir.file("clip.vci");
        test::write_file(path, c.body);
        std::ifstream in(path, std::ios::in | std::ios::binary);
        vci_info info;
        info.read(in);
        ASSERT_TRUE(info.h264_info);
        EXPECT_TRUE(info.h264_info->frame_offsets.empty());
        EXPECT_EQ(info.get_frame_count(), 0);
        EXPECT_EQ(log_entries_with(c.logged), before + 1);
    }

    // The first version's offsets follow the bytes that are there; a partial tail is dropped.
    const std::string first = "<vci_type> h264 </vci_type>\n" + format_block() + std::string(8 * 3 + 5, '\x02');
    const vci_info old = read_text(first);
    ASSERT_TRUE(old.h264_info);
    EXPECT_EQ(old.h264_info->frame_offsets.size(), 3u);
    EXPECT_EQ(old.get_video_width(), 64);
    EXPECT_EQ(old.get_frame_count(), 3);
}

TEST(vci_info, data_file_layout)
{
    struct size_case {
        media::pixel_format format;
        int32_t width, height;
        uint64_t bytes;
        int32_t per_file;
    };
    const std::vector<size_case> cases = {
        {media::pixel_format::bgra, 1920, 1080, 8294400, 258},
        {media::pixel_format::bgr, 1920, 1080, 6220800, 345},
        {media::pixel_format::yv12, 1920, 1080, 3110400, 690},
        {media::pixel_format::ya14, 3, 3, 9 + 3, 178956970},
        {media::pixel_format::uyvyt, 2, 2, 8, 268435456},
        {media::pixel_format::rgba64f, 10, 10, 800, 2684354},
        {media::pixel_format::rgb48f, 10, 10, 600, 3579139},
        {media::pixel_format::argb, 1920, 1080, 0, 0},
        // 64-bit product: 8 x 32768 x 32768 does not fit 32 bits.
        {media::pixel_format::bgra64, 32768, 32768, 8589934592ull, 0},
    };
    for (const size_case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        const uint64_t bytes = vci_frame_size(static_cast<int32_t>(c.format), c.width, c.height);
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(vci_frames_per_data_file(bytes), c.per_file);
    }
    EXPECT_EQ(vci_data_file_path("/a/b.c/clip.vci", 3), "/a/b.c/clip3.vcd");
    EXPECT_EQ(vci_data_file_path("/a/b.c/clip", 0), "/a/b.c/clip0.vcd");
}

} // namespace
} // namespace vesk::video
