// Calibration test patterns on Mesa: one texture per resolution shared by the surfaces of that resolution,
// kept or dropped as surfaces change size, emptied when the subdivision switch changes; the pixels of a
// pattern whose size is not a multiple of the spacing against the numpy reference (pattern_cells.py), partial
// cells and closing bars included; the stock picture read once per file name while it cannot be read.

#include "tests/vesk/sg/drawing/programs_support.h"

#include "vesk/core/directory_manager.h"
#include "vesk/sg/calibration_patterns.h"

#include "tests/support/gl_test_support.h"
#include "tests/support/log_mark.h"
#include "tests/support/test_support.h"

#include <GL/glew.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

namespace vesk::sg {
namespace {

class pattern_test : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (!IsSkipped() && test::gl_core_profile())
            GTEST_SKIP() << "the patterns are drawn with fixed-function state";
    }
};

TEST_F(pattern_test, surfaces_of_one_resolution_share_a_pattern_and_changes_keep_or_drop_it)
{
    test_pattern_generator patterns;
    const pattern_size full{1920, 1080};
    const pattern_size small{1280, 720};
    patterns.update(false, 1, full);
    patterns.update(false, 2, full);
    EXPECT_EQ(patterns.pattern_count(), 1u);
    EXPECT_EQ(patterns.objects_of(full), (std::set<int32_t>{1, 2}));
    const uint32_t shared = patterns.get(true, 1).get_id();
    EXPECT_EQ(patterns.get(true, 2).get_id(), shared);
    EXPECT_EQ(patterns.get(true, 1).width(), 1920);

    patterns.update(false, 1, small);
    EXPECT_EQ(patterns.pattern_count(), 2u);
    EXPECT_EQ(patterns.get(true, 2).get_id(), shared); // the other surface keeps its pattern
    EXPECT_EQ(patterns.get(true, 1).height(), 720);
    patterns.update(false, 2, small);
    EXPECT_EQ(patterns.pattern_count(), 1u);
    EXPECT_TRUE(patterns.objects_of(full).empty());

    // The subdivision switch changes: everything is drawn again.
    patterns.update(true, 1, small);
    EXPECT_TRUE(patterns.cached_subdivisions());
    EXPECT_EQ(patterns.objects_of(small), (std::set<int32_t>{1}));
    EXPECT_EQ(patterns.pattern_count(), 1u);
    // A surface never registered gets an empty texture.
    EXPECT_FALSE(patterns.get(true, 99).is_valid());
    patterns.clear();
    EXPECT_EQ(patterns.pattern_count(), 0u);
    EXPECT_EQ(test::take_gl_errors(), "");
}

TEST_F(pattern_test, a_pattern_shows_its_cells_and_bars_as_the_reference_with_partial_edge_cells)
{
    VESK_REQUIRE_TOOL(test::missing_program("/usr/bin/python3", "python3-numpy"));
    const test_pattern_settings settings;
    for (bool subdivisions : {false, true}) {
        SCOPED_TRACE(subdivisions);
        test_pattern_generator patterns(settings);
        const pattern_size size{500, 300};
        patterns.update(subdivisions, 1, size);
        const gl::texture_rectangle texture = patterns.get(true, 1);
        ASSERT_TRUE(texture.is_valid());
        std::vector<uint8_t> texels(static_cast<size_t>(size.width) * size.height * 3);
        glBindTexture(GL_TEXTURE_RECTANGLE, texture.get_id());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);

        // Points near the corners of every cell (away from the centred labels), on the bars, on the closing
        // bars of the right and bottom edges and inside the partial cells there.
        std::vector<std::pair<int, int>> points;
        for (int y = 0; y <= size.height; y += settings.spacing)
            for (int x = 0; x <= size.width; x += settings.spacing)
                for (const auto& [dx, dy] : std::vector<std::pair<int, int>>{{30, 30}, {170, 30}, {30, 170}, {0, 100}})
                    if (x + dx < size.width && y + dy < size.height)
                        points.push_back({x + dx, y + dy});
        for (const auto& point :
             std::vector<std::pair<int, int>>{{495, 150}, {485, 150}, {250, 295}, {450, 30}, {460, 280}, {250, 51}})
            points.push_back(point);
        std::ostringstream args;
        args << size.width << " " << size.height << " " << settings.spacing << " " << settings.line_width << " "
             << settings.subdivision_width << " " << (subdivisions ? 1 : 0);
        for (const auto& [x, y] : points)
            args << " " << x << " " << y;
        const std::vector<double> expected = test_support::run_reference("pattern_cells.py", args.str());
        ASSERT_EQ(expected.size(), points.size() * 3);
        for (size_t i = 0; i < points.size(); ++i) {
            const auto [x, y] = points[i];
            // The pattern is drawn with y downwards: its row y is texel row height - 1 - y.
            const uint8_t* texel = &texels[(static_cast<size_t>(size.height - 1 - y) * size.width + x) * 3];
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(texel[k], expected[i * 3 + k] * 255, 1.5) << "at " << x << ", " << y << " channel " << k;
        }
    }
}

// Opens of the files of one folder, as the kernel saw them (inotify). Closes are watched too: the kernel folds an
// event into an identical one still unread, and a close between two opens keeps them apart.
class open_counter {
public:
    explicit open_counter(const std::filesystem::path& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE(fd_, 0) << std::strerror(errno);
        EXPECT_GE(inotify_add_watch(fd_, folder.c_str(), IN_OPEN | IN_CLOSE), 0) << std::strerror(errno);
    }
    ~open_counter() { ::close(fd_); }
    open_counter(const open_counter&) = delete;
    open_counter& operator=(const open_counter&) = delete;

    // Opens of `name` since the watch began.
    int opens(const std::string& name)
    {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && (event->mask & IN_OPEN) != 0)
                    ++opens_[event->name];
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        return opens_[name];
    }

private:
    int fd_;
    std::map<std::string, int> opens_;
};

TEST_F(pattern_test, an_unreadable_stock_picture_is_read_and_reported_once_until_the_file_changes)
{
    VESK_REQUIRE_TOOL(test::missing_program("convert", "imagemagick"));
    test::temp_dir broken;
    test::write_file(broken.file("grid_color.png"), "not a picture");
    directory_manager::instance()->set_directory(skins_directory, broken.path().string() + "/");
    test_pattern_generator patterns;
    open_counter opened(broken.path());
    const test::log_mark mark;
    for (int frame = 0; frame < 5; ++frame)
        EXPECT_FALSE(patterns.get(false, frame % 2).is_valid()) << frame;
    EXPECT_EQ(opened.opens("grid_color.png"), 1) << "the same broken file is read once, not every frame";
    EXPECT_EQ(mark.count_containing("The calibration grid picture " + broken.file("grid_color.png")), 1u);

    // Mended in place it shows at the next request.
    test::command_output("convert -size 3x2 xc:'rgb(255,128,0)' png:" + broken.file("grid_color.png"));
    const gl::texture_rectangle stock = patterns.get(false, 1);
    ASSERT_TRUE(stock.is_valid());
    EXPECT_EQ(stock.width(), 3);
    EXPECT_EQ(stock.height(), 2);
    std::vector<uint8_t> texels(3 * 2 * 3);
    glBindTexture(GL_TEXTURE_RECTANGLE, stock.get_id());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    EXPECT_EQ(texels[0], 255);
    EXPECT_EQ(texels[1], 128);
    EXPECT_EQ(texels[2], 0);
    EXPECT_EQ(mark.count_containing("The calibration grid picture"), 1u);

    // A skins folder without the picture: one report, then quiet.
    test::temp_dir empty;
    directory_manager::instance()->set_directory(skins_directory, empty.path().string() + "/");
    test_pattern_generator other;
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_FALSE(other.get(false, 0).is_valid());
    EXPECT_EQ(mark.count_containing("The calibration grid picture " + empty.file("grid_color.png")), 1u);
}

TEST(pattern_data_test, cells_labels_and_bars_follow_the_pattern_rules)
{
    // Columns 0 .. 4 of a 4-column pattern: e = 0, 0.5, 1, 0.5, 0.
    EXPECT_EQ(test_pattern_generator::cell_colour(0, 2, 4), (std::array<float, 4>{1, 1, 1, 1}));
    EXPECT_EQ(test_pattern_generator::cell_colour(4, 1, 4), (std::array<float, 4>{1, 0.75f, 0.5f, 1}));
    EXPECT_EQ(test_pattern_generator::cell_colour(11, 0, 4), (std::array<float, 4>{0.5f, 0, 1, 1}));
    EXPECT_EQ(test_pattern_generator::cell_colour(3, 0, 0), (std::array<float, 4>{1, 1, 1, 1})); // narrower than a cell
    EXPECT_EQ(test_pattern_generator::cell_label(0, 0), "1-1");
    EXPECT_EQ(test_pattern_generator::cell_label(9, 4), "10-5");
    const test_pattern_settings s;
    const auto bars = test_pattern_generator::grid_bars(false, {500, 300}, s);
    // Rows at 0 and 200, the bottom closing bar; columns at 0, 200, 400, the right closing bar.
    ASSERT_EQ(bars.size(), 7u);
    EXPECT_EQ(bars[2], (pattern_bar{0, 290, 500, 20}));
    EXPECT_EQ(bars[6], (pattern_bar{480, 0, 20, 300}));
    EXPECT_EQ(test_pattern_generator::grid_bars(true, {500, 300}, s).size(), 7u + 5u * 3u);
}

} // namespace
} // namespace vesk::sg
