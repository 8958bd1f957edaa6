#include "tests/support/gl_test_support.h"

#include <GL/glew.h>

#include "vesk/core/log_manager.h"
#include "vesk/gl/bitmap_font_source.h"
#include "vesk/gl/engine.h"
#include "vesk/gl/gl_font.h"
#include "vesk/gl/scissor_state.h"

#include <gtest/gtest.h>

namespace vesk::gl {
namespace {

// Glyphs of known shape: every glyph is a solid box 3 wide; its height grows with the code (5, 6 or 7
// rows for a height of 10), its origin is 1 pixel right of the pen and at its top, the pen moves 5.
class box_glyph_source : public bitmap_font_source {
public:
    bool render_glyphs(const std::string& face_name, int32_t height, int32_t, uint32_t first, uint32_t count,
                       std::vector<bitmap_glyph>& glyphs) override
    {
        ++calls;
        last_face = face_name;
        glyphs.assign(count, bitmap_glyph{});
        for (uint32_t i = 0; i < count; ++i) {
            bitmap_glyph& glyph = glyphs[i];
            glyph.loaded = true;
            glyph.metrics.black_box_x = 3;
            glyph.metrics.black_box_y = static_cast<uint32_t>(height / 2 + static_cast<int32_t>((first + i) % 3));
            glyph.metrics.origin_x = 1;
            glyph.metrics.origin_y = static_cast<int32_t>(glyph.metrics.black_box_y);
            glyph.metrics.cell_inc_x = 5;
            glyph.coverage.assign(3 * glyph.metrics.black_box_y, 255);
        }
        return true;
    }
    int calls = 0;
    std::string last_face;
};

class gl_font_test : public test::gl_test {
protected:
    static constexpr int width = 128;
    static constexpr int height = 32;
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (IsSkipped())
            return;
        if (test::gl_core_profile())
            GTEST_SKIP() << "display lists and bitmaps: compatibility profile only";
        previous_source_ = bitmap_font_source::installed();
        source_ = std::make_shared<box_glyph_source>();
        bitmap_font_source::install(source_);
        target_ = std::make_unique<test::gl_test_target>(width, height);
        engine::instance()->push_ortho(0, width, 0, height, -1, 1); // y grows upwards
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor4f(1, 1, 1, 1);
    }
    void TearDown() override
    {
        if (target_) {
            engine::instance()->pop_ortho();
            target_.reset();
            bitmap_font_source::install(previous_source_);
            EXPECT_EQ(test::take_gl_errors(), "");
        }
        test::gl_test::TearDown();
    }
    // Rows (y up) and columns of lit pixels.
    std::vector<std::pair<int, int>> lit() const
    {
        const std::vector<uint8_t> pixels = target_->pixels();
        std::vector<std::pair<int, int>> points;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (pixels[(static_cast<size_t>(y) * width + x) * 4] > 128)
                    points.emplace_back(x, y);
        return points;
    }
    std::shared_ptr<bitmap_font_source> previous_source_;
    std::shared_ptr<box_glyph_source> source_;
    std::unique_ptr<test::gl_test_target> target_;
};

TEST_F(gl_font_test, the_atlas_follows_the_glyph_metrics_and_glyphs_sit_on_the_baseline)
{
    font f("Tahoma", 10, 400, false);
    EXPECT_EQ(f.text_width("AB"), 0u); // not initialised yet
    testing::internal::CaptureStdout();
    f.draw_text(10.7f, 8.2f, "A");
    const std::string printed = testing::internal::GetCapturedStdout();
    // W = 96 x (1 + 5); H = largest (7 + 7); ascent 7.
    EXPECT_NE(printed.find("Font_GL readback prepare: 576 x 14\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Font_GL : initialized\n"), std::string::npos);
    EXPECT_EQ(source_->last_face, "Tahoma");
    ASSERT_TRUE(f.is_valid());
    EXPECT_EQ(f.width(), 576);
    EXPECT_EQ(f.height(), 14);
    EXPECT_EQ(f.baseline(), 7);
    EXPECT_EQ(f.glyph_offsets()['C' - 32], ('C' - 32) * 5);

    // 'A' (65: 65 % 3 = 2, so 7 rows): x from 10 + 1 to 10 + 3, rows from the baseline 8 up.
    const auto points = lit();
    ASSERT_EQ(points.size(), 3u * 7u);
    for (const auto& [x, y] : points) {
        EXPECT_GE(x, 11);
        EXPECT_LE(x, 13);
        EXPECT_GE(y, 8);
        EXPECT_LE(y, 14);
    }

    // Widths: characters 32 to 127 only.
    EXPECT_EQ(f.text_width(""), 0u);
    EXPECT_EQ(f.text_width("AB"), 10u);
    EXPECT_EQ(f.text_width("A\tB\x80\xff"), 10u);
}

TEST_F(gl_font_test, a_flipped_font_samples_the_atlas_from_its_top)
{
    font f("Tahoma", 10, 400, true);
    testing::internal::CaptureStdout();
    f.draw_text(0, 10, "B");
    testing::internal::GetCapturedStdout();
    // 'B' (66 % 3 = 0: 5 rows) fills the atlas rows 7 to 11; sampled upside down it lands at rows
    // 14 - 12 = 2 to 14 - 8 = 6 of the quad, whose bottom lies 7 (the baseline) below y = 10.
    const auto points = lit();
    ASSERT_EQ(points.size(), 3u * 5u);
    for (const auto& [x, y] : points) {
        EXPECT_GE(y, 2 + 10 - 7);
        EXPECT_LE(y, 6 + 10 - 7);
    }
}

TEST_F(gl_font_test, building_the_atlas_keeps_the_scissor_state)
{
    scissor_state* scissor = scissor_state::instance();
    scissor->set(0, 0, 2, 2);
    scissor->set_enabled(true);
    font f("Tahoma", 10, 400, false);
    testing::internal::CaptureStdout();
    f.init();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    scissor_rectangle rectangle;
    bool enabled = false;
    scissor->get(rectangle, enabled);
    EXPECT_TRUE(enabled);
    scissor->set_enabled(false);

    // The whole atlas was rendered although the scissor box was 2 x 2: the last glyph draws complete.
    f.draw_text(100, 10, "~");
    EXPECT_EQ(lit().size(), 3u * static_cast<size_t>(5 + '~' % 3));
}

TEST_F(gl_font_test, a_new_size_rebuilds_at_the_next_draw)
{
    font f("Tahoma", 10, 400, false);
    testing::internal::CaptureStdout();
    f.draw_text(0, 0, "A");
    f.set_size(10);
    f.draw_text(0, 0, "A");
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(source_->calls, 1);
    EXPECT_EQ(printed.find("Font_GL readback prepare: "), printed.rfind("Font_GL readback prepare: "));

    testing::internal::CaptureStdout();
    f.set_size(20);
    EXPECT_TRUE(f.needs_init());
    EXPECT_EQ(f.text_width("A"), 0u);
    EXPECT_FALSE(f.is_valid());
    f.draw_text(0, 0, "A");
    printed = testing::internal::GetCapturedStdout();
    // Boxes of 10 to 12 rows now: H = 24.
    EXPECT_NE(printed.find("Font_GL readback prepare: 576 x 24\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Font_GL : initialized\n"), std::string::npos);
    EXPECT_EQ(source_->calls, 2);
}

TEST_F(gl_font_test, without_a_glyph_source_the_font_draws_nothing)
{
    bitmap_font_source::install(nullptr);
    font f("Tahoma", 10, 400, false);
    testing::internal::CaptureStdout();
    f.draw_text(10, 10, "ABC");
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("vesk::gl::font::wglUseFontBitmaps : error!!!\n"), std::string::npos);
    EXPECT_TRUE(lit().empty());
    EXPECT_EQ(f.text_width("ABC"), 0u);
}

} // namespace
} // namespace vesk::gl
