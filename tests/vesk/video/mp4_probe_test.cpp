#include "vesk/video/mp4_probe.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vesk::video {
namespace {

std::string fields(std::vector<std::string> values)
{
    std::string text;
    for (size_t i = 0; i < values.size(); ++i)
        text += (i ? ";" : "") + values[i];
    return text;
}

TEST(mp4_probe, sample_description_text_gives_size_and_depth)
{
    struct description_case {
        const char* name;
        std::vector<std::string> values; // fields 0.. ; missing ones are "0"
        uint32_t width, height;
        int32_t depth;
    };
    auto with = [](size_t count, std::initializer_list<std::pair<size_t, std::string>> set) {
        std::vector<std::string> values(count, "0");
        for (const auto& [index, value] : set)
            values[index] = value;
        return values;
    };
    const description_case cases[] = {
        {"fewer than 48 separators", with(40, {}), 0, 0, 0},
        {"7 128 4 56 is 1920 x 1080", with(60, {{48, "7"}, {49, "128"}, {50, "4"}, {51, "56"}}), 1920, 1080, 0},
        {"height 8 rejects both", with(60, {{48, "7"}, {49, "128"}, {50, "0"}, {51, "8"}}), 0, 0, 0},
        {"a field that is not a number", with(60, {{48, "7"}, {49, "x"}, {50, "4"}, {51, "56"}}), 0, 0, 0},
        {"depth 32 after the 99th separator", with(110, {{48, "1"}, {49, "64"}, {50, "0"}, {51, "240"}, {99, "32"}}),
         320, 240, 32},
        {"depth 24", with(100, {{99, "24"}}), 0, 0, 24},
    };
    for (const description_case& c : cases) {
        SCOPED_TRACE(c.name);
        const sample_description found = parse_sample_description(fields(c.values));
        EXPECT_EQ(found.width, c.width);
        EXPECT_EQ(found.height, c.height);
        EXPECT_EQ(found.bit_depth, c.depth);
    }
}

class mp4_files : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = new test::temp_dir();
        auto make = [](const std::string& args, const std::string& name) {
            return test::run_command("ffmpeg -v error -y -f lavfi -i testsrc2=size=320x240:rate=25 -frames:v 10 " +
                                     args + " '" + folder_->file(name) + "'");
        };
        made_ = make("-c:v cfhd -pix_fmt yuv422p10le", "cineform.mov") == 0 &&
                make("-c:v prores_ks -profile:v 4444 -pix_fmt yuva444p10le", "prores4444.mov") == 0 &&
                make("-c:v prores_ks -profile:v 3", "prores422.mov") == 0 &&
                test::run_command("ffmpeg -v error -y -f lavfi -i testsrc2=size=320x240:rate=30000/1001 -frames:v 12 "
                                  "-c:v cfhd -pix_fmt yuv422p10le '" +
                                  folder_->file("cineform2997.mov") + "'") == 0;
    }
    static void TearDownTestSuite()
    {
        delete folder_;
        folder_ = nullptr;
    }
    void SetUp() override
    {
        VESK_REQUIRE_TOOL(test::missing_program("ffmpeg", "ffmpeg"));
        ASSERT_TRUE(made_) << "ffmpeg could not make the fixtures";
    }
    static std::string file(const std::string& name) { return folder_->file(name); }

    static test::temp_dir* folder_;
    static bool made_;
};
test::temp_dir* mp4_files::folder_ = nullptr;
bool mp4_files::made_ = false;

TEST_F(mp4_files, frame_rate_of_the_cineform_track_and_no_rate_otherwise)
{
    struct rate_case {
        const char* file;
        std::optional<double> rate;
    };
    const rate_case cases[] = {
        {"cineform.mov", 25.0},
        {"cineform2997.mov", static_cast<double>(static_cast<float>(30000.0 / 1001.0))},
        {"prores422.mov", std::nullopt}, // no CineForm track
        {"missing.mov", std::nullopt},   // cannot be opened: an answer, not the end of the process
    };
    for (const rate_case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(find_mp4_frame_rate(file(c.file), "vide", "CFHD"), c.rate);
    }
}

TEST_F(mp4_files, sample_description_of_real_files_gives_size_and_alpha_depth)
{
    struct probe_case {
        const char* file;
        int32_t depth;
    };
    for (const probe_case& c : {probe_case{"prores4444.mov", 32}, probe_case{"prores422.mov", 24}}) {
        SCOPED_TRACE(c.file);
        const std::optional<mp4_atoms> atoms = read_mp4_atoms(file(c.file));
        ASSERT_TRUE(atoms);
        const sample_description found = parse_sample_description(sample_description_text(*atoms));
        EXPECT_EQ(found.width, 320u);
        EXPECT_EQ(found.height, 240u);
        EXPECT_EQ(found.bit_depth, c.depth);
        EXPECT_NEAR(atoms->video_length_seconds, 0.4, 1e-6);
    }
}

TEST_F(mp4_files, damaged_atoms_end_the_walk_without_looping_or_reading_outside)
{
    const std::string whole = test::read_file(file("cineform.mov"));
    ASSERT_GT(whole.size(), 100u);
    auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    auto be32 = [](uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"size smaller than its header", bytes(be32(4) + "moov" + be32(4) + "trak")},
        {"unreadable type then size 8", bytes(be32(8) + "\x01\x02\x03\x04" + be32(8) + "free")},
        {"64-bit size past the file", bytes(be32(1) + "moov" + std::string(4, '\xff') + be32(0) + "moov")},
        {"child larger than its parent", bytes(be32(16) + "moov" + be32(1000) + "trak")},
        {"stts claiming 2^32-1 entries", bytes(be32(24) + "stts" + be32(0) + be32(0xFFFFFFFF) + be32(5) + be32(1))},
        {"truncated real file", bytes(whole.substr(0, whole.size() / 3))},
        {"empty", {}},
    };
    for (const auto& [name, data] : cases) {
        SCOPED_TRACE(name);
        const auto start = std::chrono::steady_clock::now();
        const mp4_atoms atoms = read_mp4_atoms(data.data(), data.size());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        for (const mp4_track& track : atoms.tracks)
            EXPECT_LE(track.description.size(), data.size());
    }
    // Nested containers deeper than any real file are not followed to the end of the stack.
    std::string nested;
    for (int i = 0; i < 5000; ++i)
        nested = be32(static_cast<uint32_t>(8 + nested.size())) + "trak" + nested;
    const std::vector<uint8_t> deep = bytes(nested);
    EXPECT_LE(read_mp4_atoms(deep.data(), deep.size()).tracks.size(), 20u);
}

} // namespace
} // namespace vesk::video
