#include "vesk/color/exr_chromaticities.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/inotify.h>
#include <unistd.h>

namespace vesk::color {
namespace {

class exr_chromaticities : public ::testing::Test {
protected:
    void SetUp() override
    {
        VESK_REQUIRE_TOOL(vesk::test::missing_program("oiiotool", "openimageio-tools"));
        VESK_REQUIRE_TOOL(vesk::test::missing_program("exrheader", "openexr"));
    }

    // An 8 x 4 half RGBA EXR, light at the bottom of the file and dark at its top, with `options`
    // added before the output.
    std::string make_exr(const std::string& name, const std::string& options)
    {
        const std::string path = folder_.file(name);
        EXPECT_EQ(
            vesk::test::run_command("oiiotool --pattern fill:top=0.1,0.2,0.3,1:bottom=0.9,0.8,0.7,1 8x4 4 -d half " +
                                    options + " -o " + path),
            0);
        return path;
    }

    vesk::test::temp_dir folder_;
};

TEST_F(exr_chromaticities, pixels_bottom_row_first_and_the_header_chromaticities)
{
    const std::string aces =
        make_exr("aces.exr", "--attrib:type=float[8] chromaticities 0.7347,0.2653,0,1,0.0001,-0.077,0.32168,0.33767");
    ASSERT_NE(vesk::test::command_output("exrheader " + aces).find("chromaticities (type chromaticities)"),
              std::string::npos);
    const std::string plain = make_exr("plain.exr", "");
    ASSERT_EQ(vesk::test::command_output("exrheader " + plain).find("chromaticities (type chromaticities)"),
              std::string::npos);

    const std::pair<std::string, primaries> files[] = {{aces, primaries::aces_ap0}, {plain, primaries::rec_709}};
    for (const auto& [path, expected] : files) {
        picture::picture_rgba_half pixels;
        chromaticities read({}, {}, {}, {});
        ASSERT_TRUE(load_exr(path, pixels, read)) << path;
        EXPECT_EQ(primaries_from_chromaticities(read), expected) << path;
        ASSERT_EQ(pixels.width(), 8);
        ASSERT_EQ(pixels.height(), 4);
        // Row 0 is the file's last (light) row.
        const float first_red = pixels.data()[0];
        const float last_red = pixels.data()[3 * 8 * 4];
        EXPECT_GT(first_red, 0.7f) << path;
        EXPECT_LT(last_red, 0.3f) << path;
        EXPECT_EQ(static_cast<float>(pixels.data()[3]), 1.0f);
    }
}

TEST_F(exr_chromaticities, damaged_missing_and_oversized_files_answer_false_and_change_nothing)
{
    const std::string good = make_exr("good.exr", "");
    const std::string whole = vesk::test::read_file(good);
    vesk::test::write_file(folder_.file("truncated.exr"), whole.substr(0, whole.size() / 2));
    vesk::test::write_file(folder_.file("header_only.exr"), whole.substr(0, 40));
    std::string scrambled = whole;
    for (size_t i = 8; i < scrambled.size(); i += 7)
        scrambled[i] = static_cast<char>(scrambled[i] ^ 0x5a);
    vesk::test::write_file(folder_.file("scrambled.exr"), scrambled);
    vesk::test::write_file(folder_.file("text.exr"), "not an image\n");
    // A real file whose data window is wider than any picture may be.
    ASSERT_EQ(vesk::test::run_command("oiiotool --create 70000x1 4 -d half -o " + folder_.file("wide.exr")), 0);

    for (const char* name :
         {"truncated.exr", "header_only.exr", "scrambled.exr", "text.exr", "wide.exr", "missing.exr", ""}) {
        picture::picture_rgba_half pixels(2, 2);
        chromaticities read = chromaticities::from_primaries(primaries::aces_ap1);
        EXPECT_FALSE(load_exr(folder_.file(name), pixels, read)) << name;
        EXPECT_EQ(pixels.width(), 2) << name;
        EXPECT_EQ(primaries_from_chromaticities(read), primaries::aces_ap1) << name;
    }
}

// Pixels and chromaticities come from one open of the file: a show loading many pictures from a network share pays
// every open twice otherwise. The system counts the opens (inotify).
TEST_F(exr_chromaticities, pixels_and_chromaticities_come_from_one_open_of_the_file)
{
    const std::string path =
        make_exr("aces.exr", "--attrib:type=float[8] chromaticities 0.7347,0.2653,0,1,0.0001,-0.077,0.32168,0.33767");
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Closes are watched too: the system merges two like events in a row into one.
    ASSERT_GE(::inotify_add_watch(watch, path.c_str(), IN_OPEN | IN_CLOSE_NOWRITE), 0);

    picture::picture_rgba_half pixels;
    chromaticities read({}, {}, {}, {});
    ASSERT_TRUE(load_exr(path, pixels, read));
    EXPECT_EQ(primaries_from_chromaticities(read), primaries::aces_ap0);
    EXPECT_EQ(pixels.width(), 8);

    int opens = 0;
    alignas(inotify_event) char events[4096];
    ssize_t got = 0;
    while ((got = ::read(watch, events, sizeof(events))) > 0) {
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            opens += (event->mask & IN_OPEN) != 0 ? 1 : 0;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    ::close(watch);
    EXPECT_EQ(opens, 1);
}

} // namespace
} // namespace vesk::color
