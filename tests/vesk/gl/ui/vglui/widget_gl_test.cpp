// The off-screen GL canvas: what its owner renders shows inside the UI at the widget's place, upright in both
// orientations; global brightness follows the gl mode; the interface's entry refuses what it must; clicks
// become the widget's events; the text form reads back.

#include "tests/vesk/gl/ui/vglui/vglui_interface_fixture.h"
#include "vesk/gl/ui/vglui/widget_gl.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vesk::vglui::test {

namespace {

bool near_colour(const ::vesk::test::rgba8& pixel, int r, int g, int b)
{
    auto near = [](int a, int e) { return a >= e - 10 && a <= e + 10; };
    return near(pixel.r, r) && near(pixel.g, g) && near(pixel.b, b);
}

class widget_gl_fixture : public interface_fixture {
protected:
    // A canvas of 80 x 60 at (40, 30) in a fixed panel without title bar.
    widget_gl* add_canvas(int32_t id)
    {
        auto* canvas = new widget_gl("canvas", id, true, false, true, {40, 30});
        canvas->set_size(80, 60);
        ui_->add_container(canvas);
        canvas->set_alpha(1.0f);
        return canvas;
    }

    // Renders: cleared to red, a green band over the canvas half that the owner calls y in [0, 30).
    static void paint(bool through_interface, widget_gl* canvas, bool flip)
    {
        glClearColor(1, 0, 0, 1);
        const bool started = through_interface ? vglui_interface::instance()->start_rendering(canvas->id(), "")
                                               : canvas->start_rendering(flip);
        glClearColor(0, 0, 0, 1);
        ASSERT_TRUE(started);
        gl::engine::instance()->set_color(0, 1, 0, 1);
        gl::engine::instance()->draw_filled_rectangle(0, 0, 80, 30);
        ASSERT_TRUE(through_interface ? vglui_interface::instance()->stop_rendering(canvas->id(), "")
                                      : canvas->stop_rendering());
    }
};

} // namespace

TEST_F(widget_gl_fixture, the_rendered_picture_shows_upright_at_the_widget_place)
{
    ::vesk::test::gl_test_target target(surface_width, surface_height);
    ASSERT_TRUE(target.is_complete());
    widget_gl* canvas = add_canvas(70);
    EXPECT_EQ(canvas->canvas_size(), point(80, 60));

    // Nothing rendered yet: no picture, only the (transparent) container.
    EXPECT_TRUE(near_colour(frame_pixel(target, 60, 50), 0, 0, 0));

    // Through the interface (flip off): y runs upwards, so the band is the lower half.
    GLint bound = 0;
    paint(true, canvas, false);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(GLuint(bound), target.framebuffer()) << "the previous framebuffer is bound again";
    EXPECT_TRUE(near_colour(frame_pixel(target, 60, 40), 255, 0, 0)) << frame_pixel(target, 60, 40);
    EXPECT_TRUE(near_colour(frame_pixel(target, 60, 80), 0, 255, 0)) << frame_pixel(target, 60, 80);
    EXPECT_TRUE(near_colour(frame_pixel(target, 41, 31), 255, 0, 0)) << "the picture starts at the widget's corner";
    EXPECT_TRUE(near_colour(frame_pixel(target, 118, 88), 0, 255, 0)) << "and ends at its far corner";
    EXPECT_TRUE(near_colour(frame_pixel(target, 38, 28), 0, 0, 0));
    EXPECT_TRUE(near_colour(frame_pixel(target, 122, 92), 0, 0, 0));

    // Flipped: y runs downwards like the UI, so the band is the upper half.
    const uint32_t texture_name = canvas->picture().get_id();
    paint(false, canvas, true);
    EXPECT_EQ(canvas->picture().get_id(), texture_name) << "same size: the texture is kept";
    EXPECT_TRUE(near_colour(frame_pixel(target, 60, 40), 0, 255, 0)) << frame_pixel(target, 60, 40);
    EXPECT_TRUE(near_colour(frame_pixel(target, 60, 80), 255, 0, 0)) << frame_pixel(target, 60, 80);

    // Moving the widget moves the picture; resizing gives a new canvas size.
    canvas->set_position(100, 60);
    EXPECT_TRUE(near_colour(frame_pixel(target, 120, 70), 0, 255, 0));
    EXPECT_TRUE(near_colour(frame_pixel(target, 60, 40), 0, 0, 0));
    canvas->set_size(40, 20);
    EXPECT_EQ(canvas->canvas_size(), point(40, 20));
    EXPECT_EQ(::vesk::test::take_gl_errors(), "");
}

TEST_F(widget_gl_fixture, the_gl_mode_decides_whether_global_brightness_changes_the_picture)
{
    ::vesk::test::gl_test_target target(surface_width, surface_height);
    ASSERT_TRUE(target.is_complete());
    widget_gl* canvas = add_canvas(70);
    glClearColor(0.4f, 0.4f, 0.4f, 1);
    ASSERT_TRUE(canvas->start_rendering(false));
    glClearColor(0, 0, 0, 1);
    canvas->stop_rendering();
    ui_->load_ui_program();
    ui_->set_global_brightness(2.0f);
    EXPECT_EQ(canvas->gl_mode(), 1);
    EXPECT_TRUE(near_colour(frame_pixel(target, 60, 50), 102, 102, 102)) << frame_pixel(target, 60, 50);
    canvas->set_gl_mode(0);
    EXPECT_TRUE(near_colour(frame_pixel(target, 60, 50), 204, 204, 204)) << frame_pixel(target, 60, 50);
    ui_->set_global_brightness(1.0f);
}

TEST_F(widget_gl_fixture, the_interface_refuses_unknown_hidden_and_other_containers)
{
    widget_gl* canvas = add_canvas(70);
    auto* plain = new widget("plain", 71, true, false, true, {0, 0});
    ui_->add_container(plain);
    GLint before = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &before);

    EXPECT_FALSE(ui_->start_rendering(99, ""));
    EXPECT_FALSE(ui_->start_rendering(71, "")) << "a type-9 widget has no canvas";
    EXPECT_FALSE(ui_->start_rendering(70, "other")) << "the string id must match";
    EXPECT_FALSE(ui_->stop_rendering(70, "")) << "nothing is rendering";
    canvas->set_visible(false);
    EXPECT_FALSE(ui_->start_rendering(70, ""));
    canvas->set_visible(true);
    ui_->set_shown(false);
    EXPECT_FALSE(ui_->start_rendering(70, ""));
    ui_->set_shown(true);
    GLint after = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &after);
    EXPECT_EQ(after, before) << "refusals leave the GL state alone";

    // Hidden while rendering: the rendering is still closed, the framebuffer not left bound.
    ASSERT_TRUE(ui_->start_rendering(70, ""));
    EXPECT_FALSE(canvas->start_rendering(false)) << "no nested rendering";
    canvas->set_visible(false);
    EXPECT_TRUE(ui_->stop_rendering(70, ""));
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &after);
    EXPECT_EQ(after, before);

    // A canvas without area is not rendered.
    canvas->set_visible(true);
    canvas->set_size(0, 0);
    EXPECT_FALSE(ui_->start_rendering(70, ""));
    EXPECT_EQ(::vesk::test::take_gl_errors(), "");
}

TEST_F(widget_gl_fixture, left_press_and_double_click_become_the_widget_events)
{
    add_canvas(70);
    EXPECT_TRUE(ui_->mouse_event(60, 50, mouse_button::left, mouse_state::press));
    ui_->mouse_event(60, 50, mouse_button::left, mouse_state::release);
    EXPECT_TRUE(ui_->mouse_event(60, 50, mouse_button::left, mouse_state::double_click));
    ui_->mouse_event(60, 50, mouse_button::left, mouse_state::release);
    ui_->mouse_event(60, 50, mouse_button::right, mouse_state::press);
    ui_->mouse_event(60, 50, mouse_button::right, mouse_state::release);
    ui_->process_pending_events();
    ASSERT_EQ(delivered_.size(), 2u);
    EXPECT_EQ(delivered_[0].type, type_widget_gl);
    EXPECT_EQ(delivered_[0].id, 70);
    EXPECT_EQ(delivered_[0].event_type, event_mouse_down);
    EXPECT_EQ(delivered_[0].a_data, 80);
    EXPECT_EQ(delivered_[0].b_data, 60);
    EXPECT_EQ(delivered_[1].event_type, event_mouse_double_click);
}

TEST_F(widget_gl_fixture, text_form_reads_back_and_a_title_bar_takes_canvas_height)
{
    widget_gl original("preview", 70, true, true, true, {5, 6});
    original.set_string_id("7");
    std::ostringstream out;
    original.save(out);
    EXPECT_EQ(out.str().rfind("<widget_gl>\n<container_widget> ", 0), 0u) << out.str();

    widget_gl::register_tags();
    std::unique_ptr<item> made(create_item_for_tag("<widget_gl>"));
    ASSERT_NE(dynamic_cast<widget_gl*>(made.get()), nullptr);
    std::istringstream in(out.str() + " tail");
    made->load(in);
    ASSERT_TRUE(in);
    EXPECT_EQ(made->label(), "preview");
    EXPECT_EQ(made->id(), 70);
    EXPECT_EQ(made->string_id(), "7");
    std::string rest;
    in >> rest;
    EXPECT_EQ(rest, "tail");

    // The canvas leaves out the title bar.
    EXPECT_EQ(original.canvas_size(), point(320, 240 - original.bar_size().y));
    EXPECT_GT(original.bar_size().y, 0);

    // Another element is left for the next reader.
    std::istringstream other("<widget> </widget>");
    widget_gl untouched("x", 1, true, false, true);
    untouched.load(other);
    EXPECT_TRUE(other);
    other >> rest;
    EXPECT_EQ(rest, "<widget>");
}

} // namespace vesk::vglui::test
