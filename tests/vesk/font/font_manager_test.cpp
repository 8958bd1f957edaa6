#include "tests/support/gl_test_support.h"
#include "tests/support/test_support.h"

#include <GL/glew.h>

#include "vesk/core/log_manager.h"
#include "vesk/font/font_manager.h"
#include "vesk/font/font_registry.h"
#include "vesk/gl/bitmap_font_source.h"
#include "vesk/gl/engine.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <filesystem>

namespace vesk::font {
namespace {

const std::string liberation_sans = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
const std::string dejavu_sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string dejavu_sans_bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

int log_count(const std::string& text)
{
    int count = 0;
    for (const log_entry& entry : log_manager::instance()->messages())
        if (entry.text.find(text) != std::string::npos)
            ++count;
    return count;
}

// Sets the manager's font folder for one test and puts the previous one back.
class scoped_font_folder {
public:
    explicit scoped_font_folder(const std::string& folder) : previous_(font_manager::instance()->font_directory())
    {
        font_manager::instance()->set_font_directory(folder);
    }
    ~scoped_font_folder() { font_manager::instance()->set_font_directory(previous_); }

private:
    std::string previous_;
};

// FreeType's own advances, to compare the manager's measures with.
int32_t freetype_advance(const std::string& path, int32_t size, uint32_t code)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    int32_t advance = -1;
    if (FT_Init_FreeType(&library) == 0) {
        if (FT_New_Face(library, path.c_str(), 0, &face) == 0) {
            if (FT_Set_Char_Size(face, 0, size * 64, 0, 0) == 0 && FT_Load_Char(face, code, FT_LOAD_RENDER) == 0)
                advance = static_cast<int32_t>(face->glyph->advance.x / 64);
            FT_Done_Face(face);
        }
        FT_Done_FreeType(library);
    }
    return advance;
}

TEST(font_registry_test, design_faces_resolve_to_debian_files)
{
    scoped_font_folder folder("");
    font_manager* manager = font_manager::instance();
    ASSERT_TRUE(manager->is_available());
    const struct {
        const char* name;
        bool bold;
        std::string expected;
    } cases[] = {
        {"arial", false, liberation_sans},
        {"Arial", false, liberation_sans}, // font names compare without case, as on Windows
        {"trebuc", false, liberation_sans},
        {"tahoma", false, dejavu_sans},
        {"default_font", false, dejavu_sans},
        {"dejavu sans", false, dejavu_sans},
        {"flavin_bold.otf", false, dejavu_sans_bold},
        {"arial", true, "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(manager->resolve_font_path(c.name, c.bold), c.expected) << c.name;
}

TEST(font_registry_test, a_missing_font_is_reported_once_and_served_by_the_default_face)
{
    scoped_font_folder folder("");
    font_manager* manager = font_manager::instance();
    const std::string report = "font file \"Arial.TTF.ttf\" not found";
    const int before = log_count(report);
    // The extension search is case-sensitive: ".ttf" is appended, and no such file exists.
    EXPECT_EQ(manager->resolve_font_path("Arial.TTF"), dejavu_sans);
    EXPECT_EQ(manager->resolve_font_path("Arial.TTF"), dejavu_sans);
    EXPECT_EQ(log_count(report), before + 1);
}

TEST(font_registry_test, the_font_folder_comes_first)
{
    test::temp_dir dir;
    scoped_font_folder folder(dir.path().string() + "/");
    font_manager* manager = font_manager::instance();
    std::filesystem::copy_file(dejavu_sans_bold, dir.file("arial.ttf"));
    std::filesystem::copy_file(liberation_sans, dir.file("a.ttf.bak"));
    std::filesystem::copy_file(liberation_sans, dir.file("DejaVuSans.ttf"));
    EXPECT_EQ(manager->resolve_font_path("arial"), dir.file("arial.ttf"));
    // ".ttf" anywhere in the name counts as an extension.
    EXPECT_EQ(manager->resolve_font_path("a.ttf.bak"), dir.file("a.ttf.bak"));
    // A design face's Debian file is looked for in the font folder before Debian's folders.
    EXPECT_EQ(manager->resolve_font_path("default_font"), dir.file("DejaVuSans.ttf"));
}

TEST(font_manager_measure_test, glyph_fallback_to_code_zero)
{
    font_data font;
    font.description.glyphs[65] = glyph_info{65, 0, 0, 4, 4, 0, 0, 5};
    EXPECT_EQ(font_manager::measure_text(&font, "AB"), 5u); // no code 0: B adds nothing
    font.description.glyphs[0] = glyph_info{0, 0, 0, 4, 4, 0, 0, 7};
    EXPECT_EQ(font_manager::measure_text(&font, "AB"), 12u);
    EXPECT_EQ(font_manager::measure_text(&font, ""), 0u);
    EXPECT_EQ(font_manager::measure_text(nullptr, "AB"), 0u);
}

class font_manager_gl_test : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (IsSkipped())
            return;
        if (test::gl_core_profile())
            GTEST_SKIP() << "text is drawn with the fixed-function pipeline: compatibility profile only";
    }
};

TEST_F(font_manager_gl_test, a_loaded_font_measures_with_freetype_advances)
{
    scoped_font_folder folder("");
    font_manager* manager = font_manager::instance();
    const font_description arial("arial", 16);
    font_data* font = manager->get_font(arial);
    ASSERT_NE(font, nullptr);
    EXPECT_GT(font->line_height, 10);
    EXPECT_LT(font->line_height, 40);
    ASSERT_TRUE(font->texture.is_valid());
    EXPECT_EQ(font->texture.width() % 16, 0);
    EXPECT_EQ(font->texture.height() % 16, 0);
    EXPECT_EQ(font->description.glyphs.size(), 256u);

    int32_t widest_digit = 0;
    for (uint32_t code = '0'; code <= '9'; ++code)
        widest_digit = std::max(widest_digit, freetype_advance(liberation_sans, 16, code));
    for (uint32_t code = '0'; code <= '9'; ++code)
        EXPECT_EQ(manager->get_char_advance(code, arial), widest_digit);
    int32_t expected = 0;
    for (const char c : std::string("Show Wq!"))
        expected += freetype_advance(liberation_sans, 16, static_cast<unsigned char>(c));
    EXPECT_EQ(manager->get_text_width("Show Wq!", arial), expected);
    EXPECT_EQ(manager->get_char_advance('W' + 256, arial), freetype_advance(liberation_sans, 16, 'W'));

    // Same name and size, another colour: the cached font.
    font_description red = arial;
    red.colour = {1.0, 0.0, 0.0, 1.0};
    EXPECT_EQ(manager->get_font(red), font);
    EXPECT_EQ(test::take_gl_errors(), "");
}

TEST_F(font_manager_gl_test, unreadable_fonts_give_nothing_and_are_not_cached)
{
    test::temp_dir dir;
    scoped_font_folder folder(dir.path().string());
    test::write_file(dir.file("broken.ttf"), "not a font at all");
    font_manager* manager = font_manager::instance();
    const size_t cached = manager->cached_font_count();
    const font_description broken("broken", 12);
    EXPECT_EQ(manager->get_font(broken), nullptr);
    EXPECT_EQ(manager->get_font_height(broken), 0);
    EXPECT_EQ(manager->get_text_width("abc", broken), 0);
    EXPECT_EQ(manager->get_char_advance('a', broken), 0);
    const text_image image = manager->render_text("abc", 0, 0, broken, 0);
    EXPECT_TRUE(image.text.empty());
    EXPECT_FALSE(image.vertices);
    EXPECT_EQ(manager->cached_font_count(), cached);
}

// Lit pixels of the test target, as a box in y-down coordinates.
struct lit_box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, count = 0;
};

lit_box find_lit(const test::gl_test_target& target, int width, int height)
{
    const std::vector<uint8_t> pixels = target.pixels();
    lit_box box;
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &pixels[(static_cast<size_t>(row) * width + x) * 4];
            if (p[0] > 64) {
                const int y = height - 1 - row; // read back bottom row first
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
                ++box.count;
            }
        }
    return box;
}

class font_drawing_test : public font_manager_gl_test {
protected:
    static constexpr int width = 256;
    static constexpr int height = 96;
    void SetUp() override
    {
        font_manager_gl_test::SetUp();
        if (IsSkipped())
            return;
        target_ = std::make_unique<test::gl_test_target>(width, height);
        ASSERT_TRUE(target_->is_complete());
        gl::engine::instance()->push_ortho(0, width, height, 0, -1, 1); // y grows downwards
        glDisable(GL_BLEND);
        glColor4f(1, 1, 1, 1);
        clear();
    }
    void TearDown() override
    {
        if (target_) {
            gl::engine::instance()->pop_ortho();
            target_.reset();
            EXPECT_EQ(test::take_gl_errors(), "");
        }
        font_manager_gl_test::TearDown();
    }
    void clear()
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    std::unique_ptr<test::gl_test_target> target_;
};

TEST_F(font_drawing_test, glyphs_land_in_the_line_box_and_redraw_from_the_image)
{
    scoped_font_folder folder("");
    font_manager* manager = font_manager::instance();
    const font_description arial("arial", 20);
    const int32_t line_height = manager->get_font_height(arial);
    const int32_t text_width = manager->get_text_width("Hello", arial);
    ASSERT_GT(line_height, 0);

    const text_image image = manager->render_text("Hello", 20, 60, arial, font_manager::left_bottom);
    ASSERT_EQ(image.text, "Hello");
    ASSERT_TRUE(image.vertices);
    const lit_box drawn = find_lit(*target_, width, height);
    ASSERT_GT(drawn.count, 50);
    EXPECT_GE(drawn.left, 20);
    EXPECT_LE(drawn.left, 24);
    EXPECT_LE(drawn.right, 20 + text_width);
    EXPECT_GT(drawn.right, 20 + text_width - 6);
    EXPECT_GE(drawn.top, 60 - line_height);
    EXPECT_LT(drawn.bottom, 60);

    // The image draws the same pixels again, moved.
    clear();
    manager->draw_text_image(image, 70, 80);
    const lit_box again = find_lit(*target_, width, height);
    EXPECT_EQ(again.count, drawn.count);
    EXPECT_EQ(again.left, drawn.left + 50);
    EXPECT_EQ(again.top, drawn.top + 20);

    // An empty text: an empty image, nothing drawn.
    clear();
    const text_image empty = manager->render_text("", 20, 60, arial, 0);
    EXPECT_TRUE(empty.text.empty());
    EXPECT_FALSE(empty.vertices);
    manager->draw_text_image(empty, 10, 10);
    EXPECT_EQ(find_lit(*target_, width, height).count, 0);
}

TEST_F(font_drawing_test, alignment_codes_place_the_text_box)
{
    scoped_font_folder folder("");
    font_manager* manager = font_manager::instance();
    const font_description sans("dejavu sans", 16);
    const int32_t line_height = manager->get_font_height(sans);
    const int32_t text_width = manager->get_text_width("Cue 12", sans);
    ASSERT_GT(text_width, 0);

    // Centre-middle: the box is centred on (x, y).
    manager->render_text("Cue 12", 128, 48, sans, font_manager::centre_middle);
    const lit_box centred = find_lit(*target_, width, height);
    EXPECT_GE(centred.left, 128 - text_width / 2);
    EXPECT_LE(centred.right, 128 - text_width / 2 + text_width);
    EXPECT_NEAR((centred.left + centred.right) / 2.0, 128.0, 3.0);
    EXPECT_GE(centred.top, 48 + line_height / 2 - line_height);
    EXPECT_LT(centred.bottom, 48 + line_height / 2);

    // Right-bottom: the box's bottom-right corner is at (x, y).
    clear();
    manager->render_text("Cue 12", 200, 80, sans, font_manager::right_bottom);
    const lit_box right = find_lit(*target_, width, height);
    EXPECT_LE(right.right, 200);
    EXPECT_GE(right.right, 200 - 4);
    EXPECT_LT(right.bottom, 80);

    // Left-top: the box hangs below (x, y).
    clear();
    manager->render_text("Cue 12", 10, 10, sans, font_manager::left_top);
    const lit_box top = find_lit(*target_, width, height);
    EXPECT_GE(top.top, 10);
    EXPECT_LT(top.bottom, 10 + line_height);
}

TEST(font_manager_source_test, the_manager_serves_bitmap_font_glyphs)
{
    font_manager::instance();
    const auto source = gl::bitmap_font_source::installed();
    ASSERT_TRUE(source);
    std::vector<gl::bitmap_glyph> glyphs;
    ASSERT_TRUE(source->render_glyphs("arial", -20, 400, 32, 96, glyphs));
    ASSERT_EQ(glyphs.size(), 96u);
    const gl::bitmap_glyph& w = glyphs['W' - 32];
    EXPECT_TRUE(w.loaded);
    EXPECT_GT(w.metrics.black_box_x, 10u);
    EXPECT_EQ(w.coverage.size(), static_cast<size_t>(w.metrics.black_box_x) * w.metrics.black_box_y);
    EXPECT_EQ(glyphs[0].metrics.black_box_x, 0u); // the space has no ink
    EXPECT_GT(glyphs[0].metrics.cell_inc_x, 0);
}

} // namespace
} // namespace vesk::font
