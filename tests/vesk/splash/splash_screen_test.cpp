// The splash as the start-up uses it: texts composed over a real PNG, its window on the X display (the
// screen read back with ImageMagick), the context of the application left current, and fades that return
// whether or not there is a window to fade.
#include "vesk/splash/splash_screen.h"

#include "tests/support/gl_test_support.h"
#include "tests/support/test_support.h"

#include "vesk/gl/gl_context.h"
#include "vesk/picture/png_io.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace vesk::splash {
namespace {

using picture::picture_rgba;

picture_rgba filled(int32_t width, int32_t height, uint8_t red, uint8_t green, uint8_t blue)
{
    picture_rgba image(width, height);
    for (size_t i = 0; i < image.size(); i += 4) {
        image.data()[i] = red;
        image.data()[i + 1] = green;
        image.data()[i + 2] = blue;
        image.data()[i + 3] = 255;
    }
    return image;
}

// The box of the pixels that differ from the background (x0, y0, x1, y1 inclusive); x0 = -1 when none.
struct ink_box {
    int32_t x0 = -1, y0 = -1, x1 = -1, y1 = -1;
};
ink_box ink_of(const picture_rgba& image, uint8_t background_red)
{
    ink_box box;
    for (int32_t y = 0; y < image.height(); ++y) {
        for (int32_t x = 0; x < image.width(); ++x) {
            if (image.get_red(x, y) == background_red && image.get_green(x, y) == 0)
                continue;
            if (box.x0 < 0) {
                box = {x, y, x, y};
                continue;
            }
            box.x0 = std::min(box.x0, x);
            box.y0 = std::min(box.y0, y);
            box.x1 = std::max(box.x1, x);
            box.y1 = std::max(box.y1, y);
        }
    }
    return box;
}

text_item item(const std::string& name, const std::string& text, int32_t x, int32_t y, int32_t width, int32_t height,
               bool wrap = false)
{
    text_item t;
    t.name = name;
    t.text = text;
    t.face = "Arial";
    t.height = 18;
    t.bold = true;
    t.x = x;
    t.y = y;
    t.width = width;
    t.height_px = height;
    t.word_wrap = wrap;
    return t;
}

TEST(splash_compose, texts_land_in_their_rectangles_in_their_colour)
{
    const picture_rgba black = filled(400, 200, 0, 0, 0);
    struct compose_case {
        const char* label;
        text_item text;
    };
    text_item amber = item("amber", "SHOW", 20, 20, 120, 32);
    amber.red = 240;
    amber.green = 160;
    amber.blue = 32;
    text_item left = item("left", "Initializing...", 200, 100, 190, 32);
    left.horizontal = text_horizontal::left;
    const compose_case cases[] = {
        {"centred, one line", item("progress", "Loading Project...", 100, 60, 200, 32)},
        {"wrapped on its line feed", item("version", "10.3\n9639", 150, 120, 59, 60, true)},
        {"in its colour", amber},
        {"left-aligned", left},
        {"too long for one line: cut with an ellipsis", item("long", std::string(60, 'W'), 10, 150, 100, 32)},
    };
    for (const auto& c : cases) {
        const picture_rgba out = splash_screen::compose(black, {c.text});
        const ink_box box = ink_of(out, 0);
        ASSERT_GE(box.x0, 0) << c.label << ": nothing drawn (no font?)";
        // Glyphs may reach a pixel or two past the box (bearing, antialiasing), never further.
        EXPECT_GE(box.x0, c.text.x - 2) << c.label;
        EXPECT_LE(box.x1, c.text.x + c.text.width + 2) << c.label;
        EXPECT_GE(box.y0, c.text.y - 4) << c.label;
        EXPECT_LE(box.y1, c.text.y + c.text.height_px + 4) << c.label;
        if (c.text.horizontal == text_horizontal::left) {
            EXPECT_LE(box.x0, c.text.x + 3) << c.label;
        }
        // Full coverage gives the item's colour exactly (premultiplied over the picture).
        bool colour_seen = false;
        for (int32_t y = box.y0; y <= box.y1 && !colour_seen; ++y) {
            for (int32_t x = box.x0; x <= box.x1 && !colour_seen; ++x) {
                colour_seen = out.get_red(x, y) == c.text.red && out.get_green(x, y) == c.text.green &&
                              out.get_blue(x, y) == c.text.blue;
            }
        }
        EXPECT_TRUE(colour_seen) << c.label;
    }
    // Two wrapped lines stand one above the other; the one-line item with the same text is one line high.
    const ink_box two_lines =
        ink_of(splash_screen::compose(black, {item("v", "10.3\n9639", 150, 60, 59, 80, true)}), 0);
    const ink_box one_line = ink_of(splash_screen::compose(black, {item("v", "10.3 9639", 50, 60, 300, 80)}), 0);
    EXPECT_GT(two_lines.y1 - two_lines.y0, 3 * (one_line.y1 - one_line.y0) / 2);
}

TEST(splash_compose, an_empty_rectangle_or_a_hidden_item_is_not_drawn_and_the_others_are)
{
    const picture_rgba grey = filled(200, 100, 40, 0, 0);
    text_item hidden = item("hidden", "HIDDEN", 10, 10, 180, 32);
    hidden.visible = false;
    const picture_rgba out = splash_screen::compose(
        grey, {item("empty", "EMPTY", 10, 10, 0, 32), hidden, item("shown", "OK", 100, 60, 80, 32)});
    const ink_box box = ink_of(out, 40);
    ASSERT_GE(box.x0, 0);
    EXPECT_GE(box.x0, 98);
    EXPECT_GE(box.y0, 56);
}

class splash_window_test : public test::gl_test {
protected:
    void TearDown() override
    {
        splash_screen::destroy();
        gl_test::TearDown();
    }
};

TEST_F(splash_window_test, shows_the_composed_picture_centred_and_leaves_the_applications_context_current)
{
    if (!test::have_program("import"))
        GTEST_SKIP() << test::missing_program("import", "imagemagick");
    test::temp_dir dir;
    // A real PNG file, as the build makes the splash picture.
    const std::string png = dir.file("background.png");
    ASSERT_EQ(test::run_command("convert -size 300x200 gradient:'#204060-#a0c0e0' PNG32:" + png), 0);
    gl::gl_context* application_context = gl::gl_context::get_current_context();
    ASSERT_NE(application_context, nullptr);

    auto* splash = splash_screen::instance();
    ASSERT_TRUE(splash->load_image(png));
    splash->add_text_item("progress", 1.0, 1.0, 1.0, "Arial", 18, 50, 150, 200, 32, text_horizontal::center,
                          text_vertical::center, false, splash_screen::style_bold);
    splash->set_item_text("progress", "Initializing...");
    splash->set_item_text("no such item", "changes nothing");
    splash->set_fade_duration_ms(0);
    splash->show();
    ASSERT_TRUE(splash->is_shown());
    EXPECT_EQ(splash->alpha(), 255);
    EXPECT_EQ(gl::gl_context::get_current_context(), application_context);
    EXPECT_EQ(splash->items().size(), 1u);

    int32_t x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(splash->window_rectangle(x, y, width, height));
    EXPECT_EQ(width, 300);
    EXPECT_EQ(height, 200);
    // The screen: Xvfb's root window read back. Wait until the window manager-less server has mapped it.
    const std::string screen = dir.file("screen.png");
    const picture_rgba& composed = splash->composed();
    bool matches = false;
    test::wait_until([&] {
        splash->redraw();
        if (test::run_command("import -window root PNG32:" + screen) != 0)
            return false;
        picture_rgba shot;
        if (!picture::load_png(screen, shot, false) || shot.width() < x + width || shot.height() < y + height)
            return false;
        // Centred on the screen; the picture and its text are there, pixel for pixel at the probes.
        EXPECT_EQ(x, (shot.width() - width) / 2);
        EXPECT_EQ(y, (shot.height() - height) / 2);
        matches = true;
        for (const auto& [px, py] : {std::pair{10, 10}, std::pair{290, 20}, std::pair{150, 100}, std::pair{20, 190}}) {
            for (int channel = 0; channel < 3; ++channel) {
                const int seen = shot.data()[((py + y) * shot.width() + px + x) * 4 + channel];
                const int drawn = composed.data()[(py * width + px) * 4 + channel];
                matches = matches && std::abs(seen - drawn) <= 1;
            }
        }
        return matches;
    });
    EXPECT_TRUE(matches) << "the splash window does not show its picture at (" << x << ", " << y << ")";

    splash->close();
    EXPECT_FALSE(splash->is_shown());
    EXPECT_EQ(splash->alpha(), 0);
    EXPECT_EQ(gl::gl_context::get_current_context(), application_context);
}

TEST_F(splash_window_test, fades_run_from_the_current_alpha_and_end)
{
    auto* splash = splash_screen::instance();
    splash->set_fade_duration_ms(60);
    splash->show();
    ASSERT_TRUE(splash->is_shown());
    EXPECT_EQ(splash->alpha(), 255);
    splash->close();
    EXPECT_EQ(splash->alpha(), 0);
    EXPECT_FALSE(splash->is_shown());
    // Closing a splash that was never shown returns at once.
    splash->close();
    EXPECT_EQ(splash->alpha(), 0);
}

// Without a window system the splash has no window: show and close return (the design waited for a timer
// that never came), and the start goes on.
TEST(splash_without_display, show_and_close_return_without_a_window)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::unsetenv("DISPLAY");
            auto* splash = splash_screen::instance();
            splash->add_text_item("progress", 1, 1, 1, "Arial", 18, 0, 0, 100, 30, text_horizontal::center,
                                  text_vertical::center, false, 0);
            splash->show();
            splash->set_item_text("progress", "Loading Project...");
            splash->close();
            std::exit(splash->is_shown() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace vesk::splash
