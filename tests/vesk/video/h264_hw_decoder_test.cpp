#include "vesk/video/h264_hw_decoder.h"

#include "tests/support/gl_test_support.h"
#include "tests/support/test_support.h"
#include "tests/vesk/gl/cuda/cuda_test_support.h"
#include "vesk/gl/cuda/cuvid_decoder_manager.h"
#include "vesk/gl/framebuffer.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using vesk::gl::cuda::cuvid_decoder_manager;
using vesk::video::h264_frame_record;
using vesk::video::h264_hw_decoder;
using vesk::video::h264_record_status;
using vesk::video::read_h264_frame_record;

// A real libx264 stream, intra only, 320x200 (coded 320x208, so the decoder crops), 25 frames: red with a
// blue upper-right block over a black band (rows 140 to 199) in which an 8-pixel white bar moves 6
// pixels right per frame (at x 6 in the first frame). Turned into frame records by h264_record_writer.py; the alpha
// clip has 4 slices a picture and each of its records carries a 32x24 alpha plane whose upper half is opaque.
constexpr int width = 320;
constexpr int height = 200;
constexpr int coded_height = 208;
constexpr int frame_count = 25;
constexpr int bar_step = 6;
constexpr int bar_row_from_top = 170;

struct record_clip {
    std::string path;
    std::vector<uint64_t> offsets;
    std::string bytes;
};

std::string writer_script()
{
    const char* root = std::getenv("VESK_SOURCE_DIR");
    return std::string(root != nullptr ? root : ".") + "/tests/vesk/video/h264_record_writer.py";
}

const record_clip& clip(bool alpha)
{
    static vesk::test::temp_dir folder;
    static record_clip clips[2];
    record_clip& made = clips[alpha ? 1 : 0];
    if (!made.path.empty())
        return made;
    const std::string stream = folder.file(alpha ? "alpha.h264" : "clip.h264");
    const std::string command =
        "ffmpeg -hide_banner -loglevel error -y -f lavfi -i \"color=c=red:s=320x200:r=25:d=1,"
        "drawbox=x=160:y=0:w=160:h=140:color=blue:t=fill,drawbox=x=0:y=140:w=320:h=60:color=black:t=fill[a];"
        "color=c=white:s=8x60:r=25:d=1[bar];[a][bar]overlay=x='n*6':y=140\" "
        "-c:v libx264 -pix_fmt yuv420p -x264-params keyint=1:scenecut=0" +
        std::string(alpha ? ":slices=4" : "") + " -bf 0 -f h264 \"" + stream + "\"";
    if (vesk::test::run_command(command) != 0)
        return made;
    const std::string path = folder.file(alpha ? "alpha.vcd" : "clip.vcd");
    const std::string listing = folder.file(alpha ? "alpha.txt" : "clip.txt");
    if (vesk::test::run_command("python3 \"" + writer_script() + "\" \"" + stream + "\" \"" + path + "\" \"" + listing +
                                "\"" + (alpha ? " 32 24" : "")) != 0)
        return made;
    std::istringstream lines(vesk::test::read_file(listing));
    for (uint64_t offset = 0; lines >> offset;)
        made.offsets.push_back(offset);
    made.bytes = vesk::test::read_file(path);
    made.path = path;
    return made;
}

h264_hw_decoder::parameters key(bool alpha)
{
    return {width, coded_height, width, height, 4, alpha};
}

// The picture of a texture, RGBA8, bottom row first.
std::vector<uint8_t> read_back(const vesk::gl::texture_rectangle& texture)
{
    vesk::gl::framebuffer target(0, false);
    target.bind();
    target.attach(texture, 0);
    std::vector<uint8_t> pixels = vesk::test::read_pixels(0, 0, texture.width(), texture.height());
    target.unbind();
    return pixels;
}

vesk::test::rgba8 at(const std::vector<uint8_t>& pixels, int x, int y_from_top)
{
    const size_t i = (static_cast<size_t>(height - 1 - y_from_top) * width + static_cast<size_t>(x)) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

bool near(const vesk::test::rgba8& p, int r, int g, int b, int tolerance = 40)
{
    return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}

// The frame a picture shows, from the bar's left edge; -1 when the picture is not one of the clip's.
int shown_frame(const std::vector<uint8_t>& pixels)
{
    if (pixels.size() != static_cast<size_t>(width) * height * 4 || !near(at(pixels, 20, 20), 255, 0, 0) ||
        !near(at(pixels, 300, 20), 0, 0, 255))
        return -1;
    for (int x = 0; x < width; ++x)
        if (near(at(pixels, x, bar_row_from_top), 255, 255, 255, 60))
            return x % bar_step == 0 ? x / bar_step - 1 : -1;
    return -1;
}

class h264_hw_decoder_test : public vesk::test::gl_test {
protected:
    void SetUp() override
    {
        gl_test::SetUp();
        if (IsSkipped())
            return;
        VESK_REQUIRE_TOOL(vesk::test::missing_ffmpeg_encoder("libx264", "ffmpeg"));
        VESK_REQUIRE_TOOL(vesk::test::missing_program("python3", "python3"));
        ASSERT_FALSE(clip(false).path.empty()) << "the record clip could not be made";
    }
    void TearDown() override
    {
        if (cuvid_decoder_manager::exists())
            cuvid_decoder_manager::destroy();
        gl_test::TearDown();
    }
};

TEST_F(h264_hw_decoder_test, playing_forward_delivers_each_frame_and_decodes_the_next_one_ahead)
{
    const record_clip& c = clip(false);
    ASSERT_EQ(c.offsets.size(), static_cast<size_t>(frame_count));
    std::ifstream stream(c.path, std::ios::binary);
    h264_hw_decoder decoder(key(false));
    ASSERT_TRUE(decoder.is_valid());
    vesk::gl::texture_rectangle out;
    for (int frame = 0; frame < frame_count; ++frame) {
        const uint64_t next = frame + 1 < frame_count ? c.offsets[frame + 1] : h264_hw_decoder::no_position;
        ASSERT_TRUE(decoder.get_texture(out, &stream, c.offsets[frame], next)) << "frame " << frame;
        // The coded padding (208 rows) is cropped to the shown 200.
        ASSERT_EQ(out.width(), width);
        ASSERT_EQ(out.height(), height);
        EXPECT_EQ(shown_frame(read_back(out)), frame);
        EXPECT_EQ(decoder.position_in_flight(), next);
    }
    EXPECT_EQ(vesk::test::take_gl_errors(), "");
}

TEST_F(h264_hw_decoder_test, jumps_repeats_and_wrong_guesses_still_deliver_the_asked_frame)
{
    const record_clip& c = clip(false);
    std::ifstream stream(c.path, std::ios::binary);
    h264_hw_decoder decoder(key(false));
    vesk::gl::texture_rectangle out;
    // asked frame, guessed next frame
    const int plays[][2] = {{10, 11}, {3, 3}, {3, 2}, {2, 1}, {20, 21}, {0, 24}, {24, 0}, {0, 1}};
    for (const auto& play : plays) {
        ASSERT_TRUE(decoder.get_texture(out, &stream, c.offsets[play[0]], c.offsets[play[1]]));
        EXPECT_EQ(shown_frame(read_back(out)), play[0]) << "asked " << play[0] << " after guessing";
    }
}

TEST_F(h264_hw_decoder_test, an_alpha_plane_is_stretched_over_the_picture_upright)
{
    const record_clip& c = clip(true);
    ASSERT_FALSE(c.path.empty());
    std::ifstream stream(c.path, std::ios::binary);
    h264_hw_decoder decoder(key(true));
    vesk::gl::texture_rectangle out;
    ASSERT_TRUE(decoder.get_texture(out, &stream, c.offsets[4], c.offsets[5]));
    EXPECT_EQ(out.get_internal_format(), GL_RGBA);
    const std::vector<uint8_t> pixels = read_back(out);
    EXPECT_EQ(shown_frame(pixels), 4);
    EXPECT_EQ(at(pixels, 20, 10).a, 255);  // upper half of the plane
    EXPECT_EQ(at(pixels, 20, 190).a, 0);   // lower half
    EXPECT_EQ(at(pixels, 300, 90).a, 255); // row 11 of 24 in the plane
}

// Hostile records: each case changes one field of a good record and names the status the reader must give.
TEST(h264_frame_record_test, lengths_and_counts_are_bounded_by_the_file_and_reads_are_checked)
{
    VESK_REQUIRE_TOOL(vesk::test::missing_ffmpeg_encoder("libx264", "ffmpeg"));
    VESK_REQUIRE_TOOL(vesk::test::missing_program("python3", "python3"));
    const record_clip& c = clip(true);
    ASSERT_FALSE(c.path.empty());
    const std::string first = c.bytes.substr(0, c.offsets[1]);
    const auto put = [](std::string bytes, size_t at, uint32_t value) {
        std::memcpy(bytes.data() + at, &value, 4);
        return bytes;
    };
    uint32_t length = 0;
    uint32_t slices = 0;
    std::memcpy(&length, first.data() + 24, 4);
    std::memcpy(&slices, first.data() + 28, 4);
    ASSERT_EQ(slices, 4u);
    const size_t alpha_at = h264_frame_record::header_bytes + length + 4 * slices;
    struct hostile {
        const char* what;
        std::string bytes;
        h264_record_status status;
    };
    const hostile cases[] = {
        {"good record", first, h264_record_status::ok},
        {"empty file", "", h264_record_status::truncated},
        {"header cut", first.substr(0, 4000), h264_record_status::truncated},
        {"slice data cut", first.substr(0, h264_frame_record::header_bytes + length / 2),
         h264_record_status::truncated},
        {"slice length of 4 GiB", put(first, 24, 0xFFFFFFF0u), h264_record_status::truncated},
        {"slice count of 1 G", put(first, 28, 0x40000000u), h264_record_status::bad_field},
        {"slice count within length but past the file",
         put(first, 28, length).substr(0, h264_frame_record::header_bytes + length + 8), h264_record_status::truncated},
        {"no slice", put(first, 28, 0), h264_record_status::bad_field},
        {"slice offset outside the slice data", put(first, h264_frame_record::header_bytes + length + 8, length),
         h264_record_status::bad_field},
        {"parameter sets longer than their block", put(first, 160, 4093), h264_record_status::bad_field},
        {"alpha plane of 2^31 pixels", put(put(first, alpha_at, 65536), alpha_at + 4, 32768),
         h264_record_status::bad_field},
        {"alpha plane past the file", put(first, alpha_at + 4, 16000), h264_record_status::truncated},
        {"alpha size cut", first.substr(0, alpha_at + 4), h264_record_status::truncated},
        {"no alpha plane", put(first, alpha_at, 0).substr(0, alpha_at + 8), h264_record_status::ok},
    };
    for (const hostile& h : cases) {
        std::istringstream stream(h.bytes);
        h264_frame_record record;
        std::string why;
        EXPECT_EQ(read_h264_frame_record(stream, 0, true, record, why), h.status) << h.what << ": " << why;
        EXPECT_LE(record.access_unit.size() + record.alpha.size() + record.slice_offsets.size() * 4, h.bytes.size())
            << h.what;
    }
    // A stream that fails (closed file) and a record past the end.
    std::ifstream closed;
    h264_frame_record record;
    std::string why;
    EXPECT_EQ(read_h264_frame_record(closed, 0, false, record, why), h264_record_status::unreadable);
    std::istringstream whole(c.bytes);
    EXPECT_EQ(read_h264_frame_record(whole, c.bytes.size() + 10, true, record, why), h264_record_status::truncated);
    EXPECT_EQ(read_h264_frame_record(whole, c.offsets[7], true, record, why), h264_record_status::ok);
}

TEST_F(h264_hw_decoder_test, a_bad_record_keeps_the_previous_frame_and_the_next_good_one_plays)
{
    const record_clip& c = clip(false);
    std::string bytes = c.bytes;
    const uint32_t huge = 0x7FFFFFF0u;
    std::memcpy(bytes.data() + c.offsets[5] + 24, &huge, 4);                       // frame 5 claims 2 GiB of slices
    bytes.replace(c.offsets[6] + h264_frame_record::header_bytes, 12, 12, '\x55'); // frame 6 garbled
    std::istringstream stream(bytes);
    h264_hw_decoder decoder(key(false));
    decoder.set_source_name("damaged.vcd");
    vesk::gl::texture_rectangle out;
    ASSERT_TRUE(decoder.get_texture(out, &stream, c.offsets[4], c.offsets[5]));
    EXPECT_FALSE(decoder.get_texture(out, &stream, c.offsets[5], c.offsets[6]));
    EXPECT_GE(vesk::test::cuda::count_logged("the frame at offset " + std::to_string(c.offsets[5]) +
                                             " of damaged.vcd cannot be read: the record's 2147483632 slice bytes"),
              1);
    EXPECT_EQ(shown_frame(read_back(out)), 4);
    EXPECT_FALSE(decoder.get_texture(out, &stream, c.offsets[6], c.offsets[7]));
    EXPECT_EQ(shown_frame(read_back(out)), 4);
    EXPECT_FALSE(decoder.get_texture(out, &stream, bytes.size() - 10, c.offsets[7]));
    ASSERT_TRUE(decoder.get_texture(out, &stream, c.offsets[7], c.offsets[8]));
    EXPECT_EQ(shown_frame(read_back(out)), 7);
}

// A stream whose reads are slow and that notes any use after its owner closed it.
class watched_stream_buffer : public std::stringbuf {
public:
    explicit watched_stream_buffer(const std::string& bytes) : std::stringbuf(bytes) {}
    std::atomic<bool> closed{false};
    std::atomic<bool> used_after_close{false};
    std::atomic<int> uses{0};

protected:
    std::streamsize xsgetn(char* into, std::streamsize count) override
    {
        note();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return std::stringbuf::xsgetn(into, count);
    }
    pos_type seekoff(off_type offset, std::ios_base::seekdir way, std::ios_base::openmode which) override
    {
        note();
        return std::stringbuf::seekoff(offset, way, which);
    }
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override
    {
        note();
        return std::stringbuf::seekpos(position, which);
    }

private:
    void note()
    {
        ++uses;
        if (closed.load())
            used_after_close.store(true);
    }
};

TEST_F(h264_hw_decoder_test, parking_finishes_the_request_in_flight_and_the_next_owner_starts_afresh)
{
    const record_clip& c = clip(false);
    cuvid_decoder_manager* pool = cuvid_decoder_manager::instance();
    vesk::gl::texture_rectangle out;
    const h264_hw_decoder* parked = nullptr;
    auto first_buffer = std::make_unique<watched_stream_buffer>(c.bytes);
    {
        auto first_stream = std::make_unique<std::istream>(first_buffer.get());
        auto decoder = pool->get_decoder<h264_hw_decoder>(key(false));
        parked = decoder.get();
        ASSERT_TRUE(decoder->get_texture(out, first_stream.get(), c.offsets[2], c.offsets[3]));
        // Frame 3 is being read (slowly) when the owner closes its clip.
        const int uses = first_buffer->uses.load();
        ASSERT_TRUE(vesk::test::wait_until([&] { return first_buffer->uses.load() > uses; }));
        pool->release_decoder(std::move(decoder));
        first_buffer->closed.store(true);
        first_stream.reset();
    }
    EXPECT_EQ(pool->free_count(), 1u);
    EXPECT_GT(pool->free_bytes(), uint64_t{width} * coded_height * 60);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(first_buffer->used_after_close.load());

    // Another clip of the same kind gets the parked decoder; its first frame is its own.
    std::istringstream second(c.bytes);
    auto again = pool->get_decoder<h264_hw_decoder>(key(false));
    EXPECT_EQ(again.get(), parked);
    EXPECT_EQ(again->position_in_flight(), h264_hw_decoder::no_position);
    ASSERT_TRUE(again->get_texture(out, &second, c.offsets[3], c.offsets[4]));
    EXPECT_EQ(shown_frame(read_back(out)), 3);
    EXPECT_FALSE(first_buffer->used_after_close.load());
    // A bare pool decoder of the same key is another kind: not handed the clip decoder.
    pool->release_decoder(std::move(again));
    auto bare = pool->acquire(key(false));
    EXPECT_NE(static_cast<const void*>(bare.get()), static_cast<const void*>(parked));
    EXPECT_EQ(pool->free_count(), 1u);
}

} // namespace
