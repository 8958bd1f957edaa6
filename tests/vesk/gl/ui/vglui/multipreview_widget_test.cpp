// The multi-preview grid: cells follow the count, keep their pictures, and each draw_preview renders the
// source fitted without distortion, with its captions and the selection frame; scrolled-out cells are left
// alone.

#include "tests/vesk/gl/ui/vglui/vglui_interface_fixture.h"
#include "vesk/gl/ui/vglui/multipreview_widget.h"
#include "vesk/gl/ui/vglui/widget_gl.h"

#include <gtest/gtest.h>

#include <vector>

namespace vesk::vglui::test {

namespace {

bool near_colour(const ::vesk::test::rgba8& pixel, int r, int g, int b)
{
    auto near = [](int a, int e) { return a >= e - 10 && a <= e + 10; };
    return near(pixel.r, r) && near(pixel.g, g) && near(pixel.b, b);
}

// A plain-colour texture of the given size.
gl::texture_rectangle solid_texture(int32_t width, int32_t height, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 3);
    for (size_t i = 0; i < pixels.size(); i += 3) {
        pixels[i] = r;
        pixels[i + 1] = g;
        pixels[i + 2] = b;
    }
    gl::texture_rectangle texture(true);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    texture.put_data(width, height, pixels.data(), GL_RGB, GL_RGB8, GL_UNSIGNED_BYTE);
    return texture;
}

// The picture of a cell read back from its texture (rows bottom up, as GL holds them), pixel at (x, y) with
// y downwards from the top of the cell as the UI shows it.
class cell_pixels {
public:
    explicit cell_pixels(const widget_gl& cell) : size_(cell.canvas_size())
    {
        gl::texture_rectangle picture = cell.picture();
        pixels_.resize(size_t(size_.x) * size_t(size_.y) * 4);
        picture.bind();
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
        picture.unbind();
    }
    ::vesk::test::rgba8 at(int32_t x, int32_t y) const
    {
        const size_t i = (size_t(size_.y - 1 - y) * size_t(size_.x) + size_t(x)) * 4;
        return {pixels_[i], pixels_[i + 1], pixels_[i + 2], pixels_[i + 3]};
    }
    // Whether any pixel of the rectangle is brighter than the threshold on every channel.
    bool any_bright(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int threshold = 128) const
    {
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x) {
                const auto p = at(x, y);
                if (p.r > threshold && p.g > threshold && p.b > threshold)
                    return true;
            }
        return false;
    }

private:
    point size_;
    std::vector<uint8_t> pixels_;
};

} // namespace

TEST_F(interface_fixture, multipreview_cells_follow_the_count_and_keep_their_pictures)
{
    auto* grid = new multipreview_widget("Screens Multi-Preview", 90, 91, true, true, false);
    ui_->add_container(grid);
    EXPECT_EQ(grid->type(), type_multipreview);
    EXPECT_EQ(grid->layout(), layout_grid);
    EXPECT_TRUE(grid->resizable());

    grid->set_preview_count(5);
    ASSERT_EQ(grid->preview_count(), 5);
    for (int32_t i = 0; i < 5; ++i) {
        ASSERT_NE(grid->preview(i), nullptr);
        EXPECT_EQ(grid->preview(i)->id(), 91);
        EXPECT_EQ(grid->preview(i)->size(), point(150, 150));
    }
    const gl::texture_rectangle blue = solid_texture(16, 9, 0, 0, 255);
    grid->draw_preview(blue, {1920, 1080}, "one", 7, 0, false);
    EXPECT_EQ(grid->preview(0)->string_id(), "7");
    const uint32_t kept = grid->preview(0)->picture().get_id();
    widget_gl* first = grid->preview(0);

    grid->set_preview_count(3);
    ASSERT_EQ(grid->preview_count(), 3);
    EXPECT_EQ(grid->preview(0), first);
    EXPECT_EQ(grid->preview(0)->picture().get_id(), kept);
    grid->set_preview_count(-1);
    EXPECT_EQ(grid->preview_count(), 3);

    // Indices without a cell are ignored.
    grid->draw_preview(blue, {1, 1}, "x", 1, 3, false);
    grid->draw_preview(blue, {1, 1}, "x", 1, -1, false);

    // A new preview size reaches a cell at its next draw.
    grid->set_preview_size(100, 80);
    grid->draw_preview(blue, {1920, 1080}, "one", 7, 1, false);
    EXPECT_EQ(grid->preview(1)->size(), point(100, 80));
    EXPECT_EQ(grid->preview(2)->size(), point(150, 150));

    // A click on a cell names the source.
    grid->set_position(0, 0);
    grid->set_alpha(1.0f);
    ui_->draw();
    const point cell = grid->preview(0)->global_position() + point{20, 20};
    ui_->mouse_event(cell.x, cell.y, mouse_button::left, mouse_state::press);
    ui_->mouse_event(cell.x, cell.y, mouse_button::left, mouse_state::release);
    ui_->process_pending_events();
    ASSERT_FALSE(delivered_.empty());
    EXPECT_EQ(delivered_.back().id, 91);
    EXPECT_EQ(delivered_.back().string_id, "7");
    EXPECT_EQ(delivered_.back().event_type, event_mouse_down);
}

TEST_F(interface_fixture, multipreview_fits_the_source_and_draws_captions_and_frame)
{
    auto* grid = new multipreview_widget("Input Devices MultiPreview", 90, 91, true, true, false);
    ui_->add_container(grid);
    grid->set_preview_count(2);

    // A portrait source of 1080 x 1920 (9:16) is centred with 0.5625 of the width.
    const gl::texture_rectangle green = solid_texture(27, 48, 0, 255, 0);
    grid->set_show_name(false);
    grid->set_show_resolution(false);
    grid->draw_preview(green, {1080, 1920}, "portrait", 3, 0, false);
    {
        const cell_pixels p(*grid->preview(0));
        const double left = 75.0 - 0.5625 * 150 / 2; // 32.8
        EXPECT_TRUE(near_colour(p.at(int32_t(left) + 2, 75), 0, 255, 0)) << p.at(int32_t(left) + 2, 75);
        EXPECT_TRUE(near_colour(p.at(int32_t(left) - 2, 75), 0, 0, 0)) << p.at(int32_t(left) - 2, 75);
        EXPECT_TRUE(near_colour(p.at(150 - int32_t(left) - 3, 75), 0, 255, 0));
        EXPECT_TRUE(near_colour(p.at(150 - int32_t(left) + 2, 75), 0, 0, 0));
        EXPECT_TRUE(near_colour(p.at(75, 3), 0, 255, 0)) << "full height";
        // The frame: white and 1 pixel wide.
        EXPECT_TRUE(near_colour(p.at(0, 75), 255, 255, 255)) << p.at(0, 75);
        EXPECT_TRUE(near_colour(p.at(75, 0), 255, 255, 255)) << p.at(75, 0);
        EXPECT_TRUE(near_colour(p.at(149, 75), 255, 255, 255));
        EXPECT_TRUE(near_colour(p.at(1, 75), 0, 0, 0));
    }

    // Selected: a red frame 2 pixels wide. No texture: a cleared cell.
    grid->draw_preview(gl::texture_rectangle(true), {640, 480}, "none", 4, 1, true);
    {
        const cell_pixels p(*grid->preview(1));
        EXPECT_TRUE(near_colour(p.at(0, 75), 255, 0, 0)) << p.at(0, 75);
        EXPECT_TRUE(near_colour(p.at(1, 75), 255, 0, 0)) << p.at(1, 75);
        EXPECT_TRUE(near_colour(p.at(2, 75), 0, 0, 0)) << p.at(2, 75);
        EXPECT_TRUE(near_colour(p.at(75, 148), 255, 0, 0));
        EXPECT_TRUE(near_colour(p.at(75, 75), 0, 0, 0));
    }

    // Captions: the name at the top left, the resolution at the bottom right; each can be left out.
    const gl::texture_rectangle black = solid_texture(4, 4, 0, 0, 0);
    grid->set_show_name(true);
    grid->set_show_resolution(true);
    grid->draw_preview(black, {1920, 1080}, "Camera", 3, 0, false);
    {
        const cell_pixels p(*grid->preview(0));
        EXPECT_TRUE(p.any_bright(5, 5, 60, 22)) << "the name";
        EXPECT_TRUE(p.any_bright(80, 128, 145, 145)) << "the resolution";
        EXPECT_FALSE(p.any_bright(5, 128, 60, 145));
    }
    grid->set_show_name(false);
    grid->draw_preview(black, {1920, 1080}, "Camera", 3, 0, false);
    {
        const cell_pixels p(*grid->preview(0));
        EXPECT_FALSE(p.any_bright(5, 5, 60, 22)) << "no name";
        EXPECT_TRUE(p.any_bright(80, 128, 145, 145)) << "the resolution stays";
        EXPECT_TRUE(near_colour(p.at(0, 75), 255, 255, 255)) << "and the frame";
    }
    EXPECT_EQ(::vesk::test::take_gl_errors(), "");
}

TEST_F(interface_fixture, multipreview_leaves_scrolled_out_cells_alone)
{
    auto* grid = new multipreview_widget("grid", 90, 91, true, false, true);
    ui_->add_container(grid);
    grid->set_preview_count(6);
    grid->set_size(170, 200);
    ASSERT_TRUE(grid->vertical_bar_shown()) << "six cells of 150 do not fit in 200 pixels";
    const gl::texture_rectangle blue = solid_texture(8, 8, 0, 0, 255);

    grid->draw_preview(blue, {8, 8}, "a", 1, 0, false);
    grid->draw_preview(blue, {8, 8}, "f", 6, 5, false);
    EXPECT_TRUE(grid->preview(0)->picture().is_valid());
    EXPECT_FALSE(grid->preview(5)->picture().is_valid()) << "below the visible part";

    grid->set_vertical_scroll(1.0);
    grid->draw_preview(blue, {8, 8}, "f", 6, 5, false);
    EXPECT_TRUE(grid->preview(5)->picture().is_valid());
    const uint32_t before = grid->preview(0)->picture().get_id();
    grid->draw_preview(blue, {8, 8}, "a", 2, 0, false);
    EXPECT_EQ(grid->preview(0)->picture().get_id(), before);
    EXPECT_EQ(grid->preview(0)->string_id(), "2") << "the string id follows even when not rendered";
}

} // namespace vesk::vglui::test
