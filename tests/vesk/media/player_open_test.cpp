#include "vesk/media/player.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace vesk::media {
namespace {

// A decoder that records how it was opened and with what; it opens when told to.
struct open_record {
    std::string kind;
    std::string path;
    bool flag = false; // auto_start for VCI, keep_full_size for images
    int opens = 0;
};

class recording_decoder : public media_file_decoder {
public:
    recording_decoder(std::string kind, int type, open_record& record, bool succeeds)
        : kind_(std::move(kind)), type_(type), record_(record), succeeds_(succeeds)
    {
    }
    int get_type() const override { return type_; }
    bool open_file(const std::string& path) override { return opened(path, false); }
    bool opened(const std::string& path, bool flag)
    {
        record_.kind = kind_;
        record_.path = path;
        record_.flag = flag;
        ++record_.opens;
        open_ = succeeds_;
        return open_;
    }
    bool is_open() const override { return open_; }

    // What the player forwarded.
    channel_map output_map;
    double tolerance = -1.0;
    double volume = -1.0;
    void set_output_channel_map(const channel_map& map) override { output_map = map; }
    void set_audio_sync_tolerance(double seconds) override { tolerance = seconds; }
    void set_volume(double v) override { volume = v; }
    double get_volume() const override { return volume; }

private:
    std::string kind_;
    int type_;
    open_record& record_;
    bool succeeds_;
    bool open_ = false;
};

class player_open : public ::testing::Test {
protected:
    void SetUp() override { install(true); }
    void TearDown() override { set_decoder_makers({}); }

    void install(bool succeeds)
    {
        decoder_makers makers;
        auto maker = [this, succeeds](const std::string& kind, int type) {
            return [this, succeeds, kind, type]() -> media_file_decoder_ptr {
                return std::make_shared<recording_decoder>(kind, type, record, succeeds);
            };
        };
        makers.image_sequence = maker("image_sequence", 4);
        makers.vci = maker("vci", 0);
        makers.open_vci = [](media_file_decoder& d, const std::string& path, bool auto_start) {
            return static_cast<recording_decoder&>(d).opened(path, auto_start);
        };
        makers.vc4 = maker("vc4", 8);
        makers.movie = maker("movie", 4);
        makers.audio_file = maker("audio_file", 5);
        makers.image = maker("image", 4);
        makers.open_image = [](media_file_decoder& d, const std::string& path, bool keep_full_size) {
            return static_cast<recording_decoder&>(d).opened(path, keep_full_size);
        };
        set_decoder_makers(std::move(makers));
    }

    std::string file(const std::string& name, const std::string& content = "data")
    {
        const std::string path = folder.file(name);
        test::write_file(path, content);
        return path;
    }

    test::temp_dir folder;
    open_record record;
};

TEST_F(player_open, each_file_kind_goes_to_its_decoder)
{
    const struct {
        const char* name;
        const char* kind;
        int type;
    } cases[] = {
        {"clip.vci", "vci", 0},     {"Clip.VCI", "vci", 0}, {"clip.vc4", "vc4", 8},     {"a.mov", "movie", 4},
        {"a.avi", "movie", 4},      {"a.mp4", "movie", 4},  {"a.mpg", "movie", 4},      {"a.m2v", "movie", 4},
        {"a.mkv", "movie", 4},      {"a.wmv", "movie", 4},  {"a.ts", "movie", 4},       {"a.exr", "image", 4},
        {"a.jpg", "image", 4},      {"a.jpeg", "image", 4}, {"a.png", "image", 4},      {"a.tga", "image", 4},
        {"a.tif", "image", 4},      {"a.TIFF", "image", 4}, {"a.mp3", "audio_file", 5}, {"a.m4a", "audio_file", 5},
        {"a.wav", "audio_file", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        player p;
        const std::string path = file(c.name);
        ASSERT_TRUE(p.open(path, false, false));
        EXPECT_TRUE(p.is_open());
        EXPECT_EQ(record.kind, c.kind);
        EXPECT_EQ(record.path, path);
        EXPECT_EQ(p.get_decoder_type(), c.type);
        EXPECT_EQ(p.get_file_name(true), path);
    }

    std::filesystem::create_directory(folder.path() / "shots");
    player p;
    ASSERT_TRUE(p.open(folder.file("shots"), false, false));
    EXPECT_EQ(record.kind, "image_sequence");
}

TEST_F(player_open, refused_kinds_leave_the_player_closed)
{
    // No decoder plays these behind the player: movies in ".m4v", AIFF audio, sequence descriptors and
    // audio clips are opened elsewhere.
    for (const char* name : {"a.m4v", "a.aif", "a.aiff", "a.seq", "a.aci", "a.acd", "a.txt", "noextension"}) {
        SCOPED_TRACE(name);
        player p;
        EXPECT_EQ(decoder_kind_for(file(name)), "");
        EXPECT_FALSE(p.open(file(name), false, false));
        EXPECT_FALSE(p.is_open());
        EXPECT_EQ(p.get_decoder(), nullptr);
        EXPECT_EQ(p.get_decoder_type(), -1);
    }
    EXPECT_EQ(record.opens, 0);
}

TEST_F(player_open, empty_missing_and_failing_files_do_not_open)
{
    player p;
    const std::string empty = file("empty.mov", "");
    EXPECT_FALSE(p.open(empty, false, false));
    EXPECT_EQ(p.get_file_name(true), empty) << "the stored name stays";
    EXPECT_FALSE(p.open(folder.file("absent.mov"), false, false));
    EXPECT_EQ(record.opens, 0) << "no decoder is asked for an empty or missing file";

    install(false);
    EXPECT_FALSE(p.open(file("broken.mov"), false, false));
    EXPECT_EQ(record.opens, 1);
    EXPECT_FALSE(p.is_open());
    EXPECT_EQ(p.get_decoder(), nullptr) << "a decoder that failed to open is not kept";
    EXPECT_EQ(p.get_file_name(true), "");

    // Without an installed decoder for the kind the file is refused as well.
    set_decoder_makers({});
    EXPECT_FALSE(p.open(file("clip.mov"), false, false));
}

TEST_F(player_open, open_flags_reach_the_decoders_that_take_them)
{
    player p;
    ASSERT_TRUE(p.open(file("clip.vci"), false, true));
    EXPECT_TRUE(record.flag) << "auto_start goes to the VCI decoder";
    ASSERT_TRUE(p.open(file("still.png"), true, false));
    EXPECT_TRUE(record.flag) << "keep_full_size goes to the image decoder";
    ASSERT_TRUE(p.open(file("still.png"), false, true));
    EXPECT_FALSE(record.flag);
}

TEST_F(player_open, forwarding_with_and_without_a_decoder)
{
    player p;
    EXPECT_FALSE(p.is_playing());
    EXPECT_EQ(p.get_speed(), 0.0);
    EXPECT_EQ(p.get_frame(true), 0);
    EXPECT_EQ(p.get_play_mode(), -1);
    EXPECT_EQ(p.get_volume(), 0.0);
    EXPECT_EQ(p.get_stream_window(), stream_window{});
    p.set_volume(50.0); // nothing to reach: no crash
    p.set_audio_channel_map({{0, 1}});

    ASSERT_TRUE(p.open(file("song.wav"), false, false));
    auto decoder = std::static_pointer_cast<recording_decoder>(p.get_decoder());
    p.set_volume(80.0);
    p.set_audio_channel_map({{-1, 0}, {2, 3}});
    p.set_audio_sync_tolerance(0.04);
    EXPECT_EQ(decoder->volume, 80.0);
    EXPECT_EQ(p.get_volume(), 80.0);
    EXPECT_EQ(decoder->output_map, (channel_map{{-1, 0}, {2, 3}}));
    EXPECT_EQ(decoder->tolerance, 0.04);

    p.close();
    EXPECT_EQ(p.get_decoder(), nullptr);
    EXPECT_EQ(p.get_file_name(true), "");
}

// Restores the working directory when the test ends.
class working_directory {
public:
    explicit working_directory(const std::filesystem::path& to) : before_(std::filesystem::current_path())
    {
        std::filesystem::current_path(to);
    }
    ~working_directory() { std::filesystem::current_path(before_); }

private:
    std::filesystem::path before_;
};

std::string upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

TEST_F(player_open, relative_file_names_keep_their_case)
{
    std::filesystem::create_directories(folder.path() / "Show");
    working_directory inside(folder.path() / "Show");
    const std::string show = std::filesystem::current_path().string();

    const struct {
        std::string stored;
        std::string relative;
    } cases[] = {
        // The folder is matched whatever its case; the rest of the name keeps the stored case, which on
        // Linux tells files apart.
        {show + "/Media/Clip.VCI", "Media/Clip.VCI"},
        {upper(show) + "/Media/Clip.vci", "Media/Clip.vci"},
        {"/elsewhere/Media/Clip.vci/and/a/longer/path/than/the/working/folder/is",
         "/elsewhere/Media/Clip.vci/and/a/longer/path/than/the/working/folder/is"},
        {"/x/Clip.vci", "/x/Clip.vci"}, // not longer than the working folder: as stored
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        player p;
        p.open(c.stored, false, false); // the name is stored even though the file does not exist
        EXPECT_EQ(p.get_file_name(true), c.stored);
        EXPECT_EQ(p.get_file_name(false), c.relative);
    }
}

} // namespace
} // namespace vesk::media
