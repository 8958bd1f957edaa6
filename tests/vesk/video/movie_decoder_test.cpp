#include "vesk/video/wmf_media_file_decoder.h"

#include "tests/support/test_support.h"
#include "tests/vesk/picture/picture_fixtures.h"
#include "vesk/media/wmf_media_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vesk::video {
namespace {

using media::pixel_format;
using picture::fixtures::error_logged_since;
using picture::fixtures::last_log_id;

// The fixtures: testsrc2 (a picture that changes every frame) in each codec the decoder takes, 12 frames
// at 25 per second; ffmpeg's own decode of the same files is the reference.
struct fixture {
    const char* name;
    const char* size;
    const char* encode; // ffmpeg output options
    wmf_decode_path path;
    pixel_format format;
    media::video_codec codec;
    bool alpha;
};

const fixture fixtures[] = {
    {"raw24.mov", "64x48", "-c:v rawvideo -pix_fmt rgb24 -tag:v 'raw '", wmf_decode_path::uncompressed,
     pixel_format::rgb, media::video_codec::uncompressed, false},
    {"raw32.mov", "64x48", "-c:v rawvideo -pix_fmt argb -tag:v 'raw '", wmf_decode_path::uncompressed,
     pixel_format::argb, media::video_codec::uncompressed, true},
    {"rle24.mov", "64x48", "-c:v qtrle -pix_fmt rgb24", wmf_decode_path::animation, pixel_format::bgr,
     media::video_codec::animation, false},
    {"rle32.mov", "64x48", "-c:v qtrle -pix_fmt argb", wmf_decode_path::animation, pixel_format::bgra,
     media::video_codec::animation, true},
    {"prores.mov", "320x240", "-c:v prores_ks -profile:v 3", wmf_decode_path::prores, pixel_format::argb64,
     media::video_codec::prores, false},
    {"prores4444.mov", "320x240", "-c:v prores_ks -profile:v 4444 -pix_fmt yuva444p10le", wmf_decode_path::prores,
     pixel_format::argb64, media::video_codec::prores, true},
    {"cineform.mov", "320x240", "-c:v cfhd -pix_fmt yuv422p10le", wmf_decode_path::cineform, pixel_format::argb64,
     media::video_codec::cineform, false},
    // 1000 pixels wide: the codec pads its rows, so planes must be unpacked by their pitch.
    {"h264.mp4", "1000x500", "-c:v libx264 -pix_fmt yuv420p -g 1", wmf_decode_path::decoded, pixel_format::p016,
     media::video_codec::h264, false},
    {"rgb.mkv", "64x48", "-c:v ffv1 -pix_fmt bgr0", wmf_decode_path::decoded, pixel_format::bgr32,
     media::video_codec::h264, false},
};

class movie_decoder : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = new test::temp_dir();
        made_ = true;
        for (const fixture& f : fixtures)
            made_ = made_ && make(f.name, f.size, f.encode, 12);
    }
    static void TearDownTestSuite()
    {
        delete folder_;
        folder_ = nullptr;
    }
    static bool make(const std::string& name, const std::string& size, const std::string& encode, int frames)
    {
        return test::run_command("ffmpeg -v error -y -f lavfi -i testsrc2=size=" + size + ":rate=25 -frames:v " +
                                 std::to_string(frames) + " " + encode + " '" + folder_->file(name) + "'") == 0;
    }
    void SetUp() override
    {
        VESK_REQUIRE_TOOL(test::missing_program("ffmpeg", "ffmpeg"));
        VESK_REQUIRE_TOOL(test::missing_ffmpeg_encoder("libx264", "ffmpeg"));
        ASSERT_TRUE(made_) << "ffmpeg could not make the fixtures";
    }
    static std::string file(const std::string& name) { return folder_->file(name); }

    // Frame n of a file as ffmpeg decodes it, in the given raw pixel format.
    static std::string reference(const std::string& name, int frame, const std::string& format)
    {
        return test::command_output("ffmpeg -v error -i '" + file(name) + "' -vf 'select=eq(n\\," +
                                    std::to_string(frame) + ")' -frames:v 1 -f rawvideo -pix_fmt " + format + " -");
    }

    static test::temp_dir* folder_;
    static bool made_;
};
test::temp_dir* movie_decoder::folder_ = nullptr;
bool movie_decoder::made_ = false;

// Largest difference between samples of two byte strings read as 8-bit or 16-bit little/big-endian values.
int max_difference(const uint8_t* ours, const std::string& theirs, size_t bytes, int sample_bytes, bool big_endian)
{
    if (theirs.size() != bytes)
        return 1 << 20;
    int worst = 0;
    for (size_t i = 0; i + sample_bytes <= bytes; i += sample_bytes) {
        auto value = [&](const uint8_t* p) {
            if (sample_bytes == 1)
                return int{p[0]};
            return big_endian ? (p[0] << 8) | p[1] : p[0] | (p[1] << 8);
        };
        worst = std::max(worst, std::abs(value(ours + i) - value(reinterpret_cast<const uint8_t*>(theirs.data()) + i)));
    }
    return worst;
}

// The decoder's current picture in the byte layout the fixture's reference uses, rows top first.
struct current_picture {
    std::vector<uint8_t> bytes;
    std::string reference_format;
    int sample_bytes = 1;
    bool big_endian = false;
    int tolerance = 0;
};

current_picture picture_of(wmf_media_file_decoder& decoder)
{
    current_picture out;
    switch (static_cast<pixel_format>(decoder.get_pixel_format())) {
    case pixel_format::argb64: {
        // Our "b64a" against ffmpeg's RGBA: move alpha to the end of each pixel.
        const auto& p = decoder.rgba16_picture();
        out.bytes.resize(p.size() * 2);
        const auto* source = reinterpret_cast<const uint8_t*>(p.data());
        for (size_t i = 0; i < p.size() / 4; ++i) {
            std::memcpy(out.bytes.data() + i * 8, source + i * 8 + 2, 6);
            std::memcpy(out.bytes.data() + i * 8 + 6, source + i * 8, 2);
        }
        out.reference_format = "rgba64be";
        out.sample_bytes = 2;
        out.big_endian = true;
        out.tolerance = 1024; // the same decode through a differently rounding converter
        return out;
    }
    case pixel_format::p016: {
        picture::picture_rgb p;
        int format = 0;
        EXPECT_TRUE(decoder.get_rgb_picture(p, format));
        p.flip_vertical(); // the getter answers bottom row first; P010 bytes are rows of planes, put them back
        out.bytes.assign(p.data(), p.data() + p.size());
        out.reference_format = "p010le";
        out.sample_bytes = 2;
        out.tolerance = 64 * 4; // 10-bit values in the top bits; same conversion, rounding may differ
        return out;
    }
    default: break;
    }
    const auto format = static_cast<pixel_format>(decoder.get_pixel_format());
    if (format == pixel_format::argb || format == pixel_format::bgra || format == pixel_format::bgr32) {
        picture::picture_rgba p;
        EXPECT_TRUE(decoder.get_rgba_picture(p));
        p.flip_vertical();
        out.bytes.assign(p.data(), p.data() + p.size());
        out.reference_format = format == pixel_format::argb ? "argb" : "bgra";
    } else {
        picture::picture_rgb p;
        EXPECT_TRUE(decoder.get_rgb_picture(p));
        p.flip_vertical();
        out.bytes.assign(p.data(), p.data() + p.size());
        out.reference_format = format == pixel_format::bgr ? "bgr24" : "rgb24";
    }
    return out;
}

TEST_F(movie_decoder, every_codec_opens_on_its_path_and_each_frame_equals_ffmpegs)
{
    for (const fixture& f : fixtures) {
        SCOPED_TRACE(f.name);
        wmf_media_file_decoder decoder;
        ASSERT_TRUE(decoder.open_file(file(f.name)));
        EXPECT_TRUE(decoder.is_open());
        EXPECT_EQ(decoder.decode_path(), f.path);
        EXPECT_EQ(decoder.get_pixel_format(), static_cast<int>(f.format));
        EXPECT_EQ(decoder.get_codec(), static_cast<int>(f.codec));
        EXPECT_EQ(decoder.has_alpha(), f.alpha);
        EXPECT_EQ(decoder.get_frame_count(), 12);
        EXPECT_DOUBLE_EQ(decoder.get_frame_rate(), 25.0);
        // Frames 0, 1 and 7 in turn: each equals ffmpeg's frame of that number and not its neighbour.
        for (int frame = 0; frame < 8; ++frame) {
            if (frame > 0) {
                ASSERT_TRUE(decoder.process_next_frame());
            }
            if (frame != 0 && frame != 1 && frame != 7)
                continue;
            EXPECT_EQ(decoder.get_frame(false), frame);
            const current_picture ours = picture_of(decoder);
            EXPECT_LE(max_difference(ours.bytes.data(), reference(f.name, frame, ours.reference_format),
                                     ours.bytes.size(), ours.sample_bytes, ours.big_endian),
                      ours.tolerance)
                << "frame " << frame;
            if (frame == 7) {
                EXPECT_GT(max_difference(ours.bytes.data(), reference(f.name, 6, ours.reference_format),
                                         ours.bytes.size(), ours.sample_bytes, ours.big_endian),
                          ours.tolerance)
                    << "frame 7 looks like frame 6";
            }
        }
    }
}

TEST_F(movie_decoder, a_seek_shows_that_frame_and_the_end_stops_on_the_last)
{
    wmf_media_file_decoder decoder;
    ASSERT_TRUE(decoder.open_file(file("prores.mov")));
    decoder.set_frame(9, false);
    ASSERT_TRUE(decoder.process_next_frame());
    EXPECT_EQ(decoder.get_frame(false), 9);
    const current_picture at_nine = picture_of(decoder);
    EXPECT_LE(
        max_difference(at_nine.bytes.data(), reference("prores.mov", 9, "rgba64be"), at_nine.bytes.size(), 2, true),
        at_nine.tolerance);

    decoder.set_speed(1.0);
    EXPECT_TRUE(decoder.is_playing());
    for (int i = 0; i < 5; ++i)
        decoder.process_next_frame();
    EXPECT_FALSE(decoder.is_playing()); // the end of the stream set the rate to 0
    EXPECT_EQ(decoder.get_frame(false), 11);
    EXPECT_TRUE(decoder.is_open());
}

TEST_F(movie_decoder, release_closes_and_every_start_up_is_shut_down)
{
    const int64_t before = media::wmf::startup_count();
    {
        wmf_media_file_decoder decoder;
        EXPECT_EQ(media::wmf::startup_count(), before + 1);
        ASSERT_TRUE(decoder.open_file(file("rle24.mov")));
        decoder.release();
        EXPECT_FALSE(decoder.is_open());
        EXPECT_EQ(decoder.get_pixel_format(), static_cast<int>(pixel_format::rgb));
        EXPECT_EQ(decoder.get_codec(), -1);
        EXPECT_EQ(media::pixel_format_name(decoder.get_pixel_format()), "RGB");
    }
    EXPECT_EQ(media::wmf::startup_count(), before);
}

TEST_F(movie_decoder, pictures_wider_than_16384_are_resampled_not_dropped)
{
    const std::pair<const char*, const char*> files[] = {
        {"wide.mov", "-c:v rawvideo -pix_fmt rgb24 -tag:v 'raw '"}, // unpacked, then resampled
        {"wide.mkv", "-c:v ffv1 -pix_fmt yuv420p"},                 // resampled as it is decoded
    };
    for (const auto& [name, encode] : files) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(make(name, "16400x16", encode, 2));
        wmf_media_file_decoder decoder;
        ASSERT_TRUE(decoder.open_file(file(name)));
        EXPECT_EQ(decoder.get_width(), 16384);
        EXPECT_EQ(decoder.get_height(), 16);
        picture::picture_rgb rgb;
        ASSERT_TRUE(decoder.get_rgb_picture(rgb) || decoder.get_pixel_format() == static_cast<int>(pixel_format::p016));
    }
}

// Overwrites the payload of one video packet (as ffprobe locates it) with a pattern no codec accepts.
bool damage_packet(const std::string& path, int packet)
{
    const std::string listing =
        test::command_output("ffprobe -v error -select_streams v:0 -show_entries packet=pos,size "
                             "-of csv=p=0 '" +
                             path + "'");
    std::istringstream lines(listing);
    std::string line;
    for (int i = 0; std::getline(lines, line); ++i) {
        if (i != packet)
            continue;
        // ffprobe writes its fields in its own order: size, then position.
        const long size = std::stol(line.substr(0, line.find(',')));
        const long position = std::stol(line.substr(line.find(',') + 1));
        std::fstream stream(path, std::ios::in | std::ios::out | std::ios::binary);
        stream.seekp(position);
        const std::string junk(static_cast<size_t>(size), '\xAB');
        stream.write(junk.data(), static_cast<std::streamsize>(junk.size()));
        return static_cast<bool>(stream);
    }
    return false;
}

TEST_F(movie_decoder, a_damaged_first_frame_fails_the_open_and_a_later_one_keeps_the_previous_picture)
{
    for (const char* name : {"prores.mov", "cineform.mov"}) {
        SCOPED_TRACE(name);
        const std::string first = file(std::string("first_") + name);
        const std::string later = file(std::string("later_") + name);
        std::filesystem::copy_file(file(name), first, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(file(name), later, std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(damage_packet(first, 0));
        ASSERT_TRUE(damage_packet(later, 1));

        const int64_t since = last_log_id();
        wmf_media_file_decoder decoder;
        EXPECT_FALSE(decoder.open_file(first));
        EXPECT_FALSE(decoder.is_open());
        EXPECT_TRUE(error_logged_since(since, first));

        ASSERT_TRUE(decoder.open_file(later));
        const std::vector<uint16_t> frame0(decoder.rgba16_picture().data(),
                                           decoder.rgba16_picture().data() + decoder.rgba16_picture().size());
        EXPECT_FALSE(decoder.process_next_frame());
        EXPECT_TRUE(std::equal(frame0.begin(), frame0.end(), decoder.rgba16_picture().data()));
        EXPECT_TRUE(decoder.process_next_frame()); // and the clip goes on
    }
}

TEST_F(movie_decoder, hostile_files_fail_the_open_with_the_file_named)
{
    const std::string whole = test::read_file(file("prores.mov"));
    std::string flipped = whole;
    for (size_t i = 0; i < flipped.size(); i += 97)
        flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty.mov", ""},
        {"text.mov", "not a movie at all\n"},
        {"header_only.mov", whole.substr(0, 64)},
        {"missing.mov", std::string()},
    };
    for (const auto& [name, content] : cases) {
        SCOPED_TRACE(name);
        if (std::string(name) != "missing.mov")
            test::write_file(file(name), content);
        const int64_t since = last_log_id();
        wmf_media_file_decoder decoder;
        EXPECT_FALSE(decoder.open_file(file(name)));
        EXPECT_FALSE(decoder.is_open());
        EXPECT_TRUE(error_logged_since(since, file(name)));
    }
    // Damaged throughout or cut short: whatever opens must not crash when played to the end.
    test::write_file(file("flipped.mov"), flipped);
    test::write_file(file("truncated.mov"), whole.substr(0, whole.size() * 2 / 3));
    for (const char* name : {"flipped.mov", "truncated.mov"}) {
        SCOPED_TRACE(name);
        wmf_media_file_decoder decoder;
        if (decoder.open_file(file(name))) {
            decoder.set_speed(1.0);
            for (int i = 0; i < 20 && decoder.is_playing(); ++i)
                decoder.process_next_frame();
            EXPECT_FALSE(decoder.is_playing());
        }
    }
}

TEST_F(movie_decoder, a_movies_sound_extracts_to_an_audio_clip_equal_to_soxs_reading)
{
    VESK_REQUIRE_TOOL(test::missing_program("sox", "sox"));
    // Pictures and a 440 Hz stereo tone in PCM, so the sound is exact.
    ASSERT_EQ(test::run_command("ffmpeg -v error -y -f lavfi -i testsrc2=size=64x48:rate=25 -f lavfi -i "
                                "sine=frequency=440:sample_rate=48000 -t 0.4 -ac 2 -c:v qtrle -c:a pcm_s16le '" +
                                file("sound.mov") + "'"),
              0);
    wmf_media_file_decoder silent;
    ASSERT_TRUE(silent.open_file(file("rle24.mov")));
    EXPECT_FALSE(silent.has_audio());
    media::extraction_progress progress;
    EXPECT_FALSE(silent.extract_audio_tracks(file("none.aci"), file("none.acd"), progress));

    wmf_media_file_decoder decoder;
    ASSERT_TRUE(decoder.open_file(file("sound.mov")));
    ASSERT_TRUE(decoder.has_audio());
    ASSERT_TRUE(decoder.extract_audio_tracks(file("sound.aci"), file("sound.acd"), progress));
    // The clip's data is raw 32-bit float frames; sox reads it back and compares with its own reading of the
    // movie's sound (through ffmpeg's WAV, sox has no QuickTime reader).
    ASSERT_EQ(test::run_command("ffmpeg -v error -y -i '" + file("sound.mov") + "' -vn -c:a pcm_f32le '" +
                                file("sound.wav") + "'"),
              0);
    // Both read by sox to 16-bit without dither, so equal samples give equal bytes.
    const std::string ours = test::command_output("sox -D -t raw -r 48000 -e floating-point -b 32 -c 2 '" +
                                                  file("sound.acd") + "' -t raw -e signed -b 16 -");
    const std::string theirs = test::command_output("sox -D '" + file("sound.wav") + "' -t raw -e signed -b 16 -");
    ASSERT_FALSE(theirs.empty());
    EXPECT_EQ(ours.size(), theirs.size());
    EXPECT_TRUE(ours == theirs) << "the extracted sound differs from sox's reading of the movie's";
}

} // namespace
} // namespace vesk::video
