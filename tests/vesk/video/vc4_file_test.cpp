#include "vesk/video/vc4_file.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesk::video {
namespace {

// A ".vc4" file written by python3 struct: `overrides` is python that changes the header fields (a dict `h`)
// before packing; `frames` frames of zeros follow unless `frame_bytes` says how many bytes of them to write.
std::vector<uint8_t> make_vc4(const test::temp_dir& dir, const std::string& overrides, long long frame_bytes = -1)
{
    const std::string path = dir.file("clip.vc4");
    const std::string script = R"(import struct
h = dict(first=1, B=256, L=2, w=[1024,512]+[0]*6, h=[768,384]+[0]*6, pw=[1024,512]+[0]*6, ph=[768,512]+[0]*6,
         fmt=9, bpp=24, rate=25000, count=3, offset=4096)
h['fs'] = sum(h['pw'][i]*h['ph'][i]*h['bpp']//8 for i in range(h['L']))
)" + overrides + R"(
head = struct.pack('<III8I8I8I8IIIIQIIQ', h['first'], h['B'], h['L'], *h['w'], *h['h'], *h['pw'], *h['ph'],
                   h['fmt'], h['bpp'], 0, h['fs'], h['rate'], 0, h['count'])
assert len(head) == 176
data = b'VC4 MEDIA FILE' + struct.pack('<I', h['offset']) + head
data += b'\0' * (h['offset'] - len(data))
n = )" + (frame_bytes >= 0 ? std::to_string(frame_bytes) : std::string("h['fs'] * h['count']")) +
                               R"(
with open(')" + path + R"(', 'wb') as f:
    f.write(data)
    f.write(b'\0' * n)
)";
    test::write_file(dir.file("make.py"), script);
    EXPECT_EQ(test::run_command("python3 " + dir.file("make.py")), 0);
    const std::string bytes = test::read_file(path);
    return {bytes.begin(), bytes.end()};
}

TEST(vc4_file, headers_whose_sizes_disagree_or_pass_the_file_end_are_refused)
{
    struct row {
        const char* what;
        std::string overrides;
        long long frame_bytes;
        bool valid;
    };
    const row rows[] = {
        {"a well-formed clip", "", -1, true},
        {"tile size 127", "h['B'] = 127", -1, false},
        {"nine levels", "h['L'] = 9", -1, false},
        {"bits per pixel not the format's", "h['bpp'] = 32", -1, false},
        {"padded width not a multiple of B", "h['pw'][0] = 1100", -1, false},
        {"frame size not the sum of the levels", "h['fs'] += 4096", -1, false},
        {"frame count 0", "h['count'] = 0", -1, false},
        // The file ends inside the last frame: reading it would run past the end.
        {"frames beyond the file end", "", 2 * (1024 * 768 + 512 * 512) * 3, false},
        // A frame count whose product with the frame size wraps 64 bits.
        {"frame count that overflows", "h['count'] = 2**63", 3 * 3145728, false},
        {"data offset inside the file header", "h['offset'] = 100", -1, false},
        {"huge levels announced by a small file",
         "h['w'][0]=h['pw'][0]=2**20; h['h'][0]=h['ph'][0]=2**20; "
         "h['fs'] = sum(h['pw'][i]*h['ph'][i]*3 for i in range(2))",
         1 << 20, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        test::temp_dir dir;
        const auto bytes = make_vc4(dir, r.overrides, r.frame_bytes);
        vc4_header h;
        ASSERT_TRUE(parse_vc4_file_header(bytes.data(), bytes.size(), h));
        std::string reason;
        EXPECT_EQ(validate_vc4_header(h, bytes.size(), reason), r.valid) << reason;
    }
    test::temp_dir dir;
    auto bytes = make_vc4(dir, "");
    vc4_header h;
    EXPECT_FALSE(parse_vc4_file_header(bytes.data(), 193, h));
    bytes[0] = 'X';
    EXPECT_FALSE(parse_vc4_file_header(bytes.data(), bytes.size(), h));
}

TEST(vc4_file, a_window_reads_only_the_tile_rows_that_cover_it)
{
    vc4_header h;
    h.tile_size = 256;
    h.level_count = 1;
    h.widths[0] = h.heights[0] = h.padded_widths[0] = h.padded_heights[0] = 4096;
    h.video_format = 9;
    h.bits_per_pixel = 24;
    h.frame_size = h.level_bytes(0);
    h.data_offset = 4096;
    const uint64_t t = h.tile_bytes();
    ASSERT_EQ(t, 196608u);

    const auto w = plan_vc4_window(h, 0, 0.25, 0.25, 0.75, 0.75);
    EXPECT_EQ(w.first_column, 4u);
    EXPECT_EQ(w.first_row, 4u);
    EXPECT_EQ(w.columns, 9u);
    EXPECT_EQ(w.rows, 9u);
    EXPECT_EQ(w.output_width, 2048);
    EXPECT_EQ(w.output_height, 2048);
    std::vector<vc4_tile_read> reads(16);
    ASSERT_EQ(plan_vc4_reads(h, w, 2, reads.data(), 16), 9u);
    EXPECT_EQ(reads[0].position, 4096 + 2 * h.frame_size + t * (4 + 16 * 4));
    EXPECT_EQ(reads[0].length, 9 * t);
    EXPECT_EQ(reads[8].buffer_offset, 8 * 9 * t);

    // Whole tile rows: one read.
    const auto band = plan_vc4_window(h, 0, 0, 0.5, 1, 0.6);
    ASSERT_EQ(plan_vc4_reads(h, band, 0, reads.data(), 16), 1u);
    EXPECT_EQ(reads[0].position, 4096 + t * 16 * 8);
    EXPECT_EQ(reads[0].length, static_cast<uint64_t>(band.rows) * 16 * t);

    // An area outside the picture is held to it: no tile beyond the edges, no negative output.
    for (const auto& area : std::vector<std::vector<double>>{{-0.5, -2, 0.5, 0.5}, {0.5, 0.5, 3, 7}, {2, 2, 3, 3}}) {
        const auto c = plan_vc4_window(h, 0, area[0], area[1], area[2], area[3]);
        EXPECT_LE(c.first_column + c.columns, 16u);
        EXPECT_LE(c.first_row + c.rows, 16u);
        EXPECT_GE(c.output_width, 0);
        EXPECT_GE(c.output_height, 0);
        EXPECT_LE(c.output_width, 4096);
    }
    const auto left = plan_vc4_window(h, 0, -0.5, 0, 0.5, 1);
    EXPECT_EQ(left.first_column, 0u);
    EXPECT_EQ(left.output_width, 2048);
}

} // namespace
} // namespace vesk::video
