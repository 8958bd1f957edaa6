// The windows' drawing read back from the window's own framebuffer: the main thread and the render thread
// give the same pixels; a render thread held at its swap (a member of the swap group that never swaps) is
// logged once and the window goes back to the main thread; a hidden threaded window does not hold the
// others at the swap barrier; the lock and learning overlays in their order of priority, and the fade; an idle
// window keeps its picture until something it shows changes.

#include "tests/products/sorvel/app/views_fixture.h"

#include "vesk/core/log_manager.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace sorvel::test {
namespace {

using vesk::test::rgba8;

constexpr int ui_width = 200;
constexpr int ui_height = 150;
constexpr int output_width = 100;
constexpr int output_height = 80;

class views_draw_test : public views_test {
protected:
    void SetUp() override
    {
        views_test::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // No frame of these tests comes near it, also under ThreadSanitizer on a loaded machine.
        views_->set_render_thread_settings({10000, 10});
        record().sorvel_type = sorvel_type_display;
        record().auto_window_creation = false;
        record().ui_options.controller_resolution_x = ui_width;
        record().ui_options.controller_resolution_y = ui_height;
        record().ui_options.projector_resolution_x = output_width;
        record().ui_options.projector_resolution_y = output_height;
        record().add_output(true)->background_color = {1.0, 0.0, 0.0};
        record().add_output(true)->background_color = {0.0, 1.0, 0.0};
    }

    // The single window: the UI area (200x150) with the two outputs beside it (100x80 each).
    sorvel_dialog& single_window()
    {
        views_->init(false);
        views_->reset_dialogs(false);
        views_->show_dialogs(true);
        views_->set_fade(1.0);
        return *views_->get_dialog(0);
    }

    // The window's own framebuffer as its last frame left it (Mesa's software swap keeps the back buffer),
    // read with the window's context on this thread once no render thread holds it.
    std::vector<uint8_t> window_pixels(sorvel_dialog& dialog)
    {
        EXPECT_FALSE(dialog.has_render_thread());
        EXPECT_TRUE(dialog.get_context()->make_current());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        return vesk::test::read_pixels(0, 0, dialog.client_width(), dialog.client_height());
    }

    static rgba8 pixel(const std::vector<uint8_t>& pixels, int width, int x, int y)
    {
        const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 4;
        return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
    }

    static size_t lines_containing(const std::string& text)
    {
        const auto messages = vesk::log_manager::instance()->messages();
        return size_t(std::count_if(messages.begin(), messages.end(), [&](const vesk::log_entry& entry) {
            return entry.text.find(text) != std::string::npos;
        }));
    }

    // Long enough for any real frame here, short enough for the test.
    static constexpr int64_t stall_timeout_ms = 2000;
    static constexpr const char* stall_text = "its render thread has not finished its frame";
};

TEST_F(views_draw_test, render_thread_and_main_thread_draw_the_same_pixels)
{
    sorvel_dialog& window = single_window();
    const int width = ui_width + 2 * output_width;
    ASSERT_EQ(window.client_width(), width);
    ASSERT_EQ(window.client_height(), ui_height);

    // A few frames, so that the window's buffers have taken its size.
    views_->options.gl_threaded = false;
    for (int frame = 0; frame < 3; ++frame)
        views_->update_views();
    EXPECT_FALSE(window.is_threaded_draw());
    const std::vector<uint8_t> main_thread = window_pixels(window);

    views_->options.gl_threaded = true;
    for (int frame = 0; frame < 3; ++frame) {
        views_->update_views();
        EXPECT_TRUE(window.is_threaded_draw());
    }
    // The render thread draws, swaps and, on its last turn, lets go of the context.
    window.set_threaded_draw(false);
    const std::vector<uint8_t> render_thread = window_pixels(window);
    EXPECT_FALSE(window.is_render_thread_stalled());

    ASSERT_EQ(main_thread.size(), render_thread.size());
    EXPECT_TRUE(main_thread == render_thread) << "the two frames differ";
    // What both show: the outputs beside the UI area, the background picture half blended into the UI's
    // bottom-right corner, black elsewhere.
    const struct {
        int x, y;
        rgba8 colour;
    } probes[] = {
        {ui_width + output_width / 2, output_height / 2, {255, 0, 0, 255}},
        {ui_width + output_width + output_width / 2, output_height / 2, {0, 255, 0, 255}},
        {ui_width + output_width / 2, output_height + 20, {0, 0, 0, 255}},
        {ui_width / 2, ui_height / 2, {0, 0, 0, 255}},
    };
    for (const auto& probe : probes) {
        EXPECT_EQ(pixel(render_thread, width, probe.x, probe.y), probe.colour) << probe.x << "," << probe.y;
        EXPECT_EQ(pixel(main_thread, width, probe.x, probe.y), probe.colour) << probe.x << "," << probe.y;
    }
    const rgba8 corner = pixel(render_thread, width, ui_width - background_size / 2, background_size / 2);
    EXPECT_EQ(corner.r, 0);
    EXPECT_NEAR(corner.b, 128, 2);
}

TEST_F(views_draw_test, a_stalled_render_thread_is_logged_once_and_the_window_returns_to_the_main_thread)
{
    views_->set_render_thread_settings({stall_timeout_ms, 10});
    sorvel_dialog& window = single_window();
    // Another surface of swap group 1 that never swaps holds the window's render thread at its swap.
    vesk::gl::gl_window other("never swaps", 0, 0, 64, 64, vesk::gl::ws_popup, false);
    ASSERT_TRUE(other.create(false, vesk::gl::context_type_default, false));
    ASSERT_TRUE(other.get_context()->join_swap_group(1));
    const size_t stalls_before = lines_containing(stall_text);

    views_->options.gl_threaded = true;
    views_->update_views(); // drawn, then held at the barrier
    EXPECT_TRUE(window.is_threaded_draw());
    views_->update_views(); // the frame that is never done
    EXPECT_TRUE(window.is_render_thread_stalled());
    EXPECT_FALSE(window.is_threaded_draw());
    EXPECT_EQ(lines_containing(stall_text), stalls_before + 1);
    // Later frames do not wait for the held thread again, nor log again.
    for (int frame = 0; frame < 3; ++frame)
        views_->update_views();
    EXPECT_EQ(lines_containing(stall_text), stalls_before + 1);
    EXPECT_TRUE(window.has_render_thread());

    // Once the swap group lets it go, the thread leaves the group, releases the context and ends; the window
    // is drawn on the main thread from then on.
    ASSERT_TRUE(other.get_context()->join_swap_group(0));
    EXPECT_TRUE(vesk::test::wait_until([&] { return !window.has_render_thread(); }, std::chrono::seconds(10),
                                       std::chrono::milliseconds(5), [&] { views_->update_views(); }));
    // The model announces a change of what the windows show.
    record().get_output(0)->background_color = {0.0, 0.0, 1.0};
    views_->request_redraw();
    views_->update_views();
    EXPECT_FALSE(window.is_threaded_draw());
    const std::vector<uint8_t> pixels = window_pixels(window);
    EXPECT_EQ(pixel(pixels, window.client_width(), ui_width + output_width / 2, output_height / 2),
              rgba8({0, 0, 255, 255}));
    EXPECT_FALSE(window.get_context()->is_in_swap_group());

    // "GL Sync Outputs" off and on again: the render thread is tried again, and with nobody holding the
    // swap group it keeps up.
    views_->options.gl_threaded = false;
    views_->update_views();
    EXPECT_FALSE(window.is_render_thread_stalled());
    views_->options.gl_threaded = true;
    for (int frame = 0; frame < 5; ++frame)
        views_->update_views();
    EXPECT_TRUE(window.is_threaded_draw());
    EXPECT_EQ(lines_containing(stall_text), stalls_before + 1);
}

TEST_F(views_draw_test, a_hidden_threaded_window_does_not_hold_the_others_at_the_swap)
{
    // Default layout with one output: the UI window and the output window, both threaded.
    views_->init(false);
    views_->show_dialogs(true);
    views_->set_fade(1.0);
    ASSERT_EQ(views_->number_of_dialogs(), 2);
    sorvel_dialog& ui = *views_->get_dialog(0);
    sorvel_dialog& output = *views_->get_dialog(1);
    const size_t stalls_before = lines_containing(stall_text);

    views_->options.gl_threaded = true;
    for (int frame = 0; frame < 3; ++frame)
        views_->update_views();
    EXPECT_TRUE(ui.is_threaded_draw());
    EXPECT_TRUE(output.is_threaded_draw());

    output.set_visible(false);
    for (int frame = 0; frame < 5; ++frame)
        views_->update_views();
    EXPECT_FALSE(output.is_threaded_draw());
    EXPECT_FALSE(output.has_render_thread());
    EXPECT_TRUE(ui.is_threaded_draw());
    EXPECT_FALSE(ui.is_render_thread_stalled());
    EXPECT_EQ(lines_containing(stall_text), stalls_before);

    // Shown again, it draws threaded again.
    output.set_visible(true);
    for (int frame = 0; frame < 3; ++frame)
        views_->update_views();
    EXPECT_TRUE(output.is_threaded_draw());
    EXPECT_FALSE(ui.is_render_thread_stalled());
}

TEST_F(views_draw_test, overlays_and_the_fade_tint_the_window)
{
    sorvel_dialog& window = single_window();
    const int width = window.client_width();
    // The UI area's top-left corner (no overlay text reaches it) and the first output.
    const int corner_x = 5;
    const int corner_y = ui_height - 5;
    const int output_x = ui_width + output_width / 2;
    const int output_y = output_height / 2;
    struct overlay_case {
        const char* name;
        int32_t lock_mode;
        bool learning, recording;
        double fade;
        rgba8 corner, output;
    };
    const overlay_case cases[] = {
        {"nothing", 0, false, false, 1.0, {0, 0, 0, 255}, {255, 0, 0, 255}},
        {"locked: blue, half", 2, false, false, 1.0, {0, 0, 128, 255}, {255, 0, 0, 255}},
        {"sleep", 1, false, false, 1.0, {0, 0, 128, 255}, {255, 0, 0, 255}},
        {"locked beats learning", 2, true, true, 1.0, {0, 0, 128, 255}, {255, 0, 0, 255}},
        {"control learning: red, a tenth", 0, true, false, 1.0, {26, 0, 0, 255}, {255, 0, 0, 255}},
        {"cue recording", 0, false, true, 1.0, {26, 0, 0, 255}, {255, 0, 0, 255}},
        {"half faded", 0, false, false, 0.5, {0, 0, 0, 255}, {128, 0, 0, 255}},
        {"faded out", 2, false, false, 0.0, {0, 0, 0, 255}, {0, 0, 0, 255}},
    };
    for (const overlay_case& c : cases) {
        SCOPED_TRACE(c.name);
        views_->options.interface_lock_mode = c.lock_mode;
        views_->options.control_learning = c.learning;
        views_->options.cue_recording = c.recording;
        views_->set_fade(c.fade);
        for (int frame = 0; frame < 2; ++frame)
            views_->update_views();
        const std::vector<uint8_t> pixels = window_pixels(window);
        for (const auto& [x, y, expected] :
             {std::tuple{corner_x, corner_y, c.corner}, {output_x, output_y, c.output}}) {
            const rgba8 got = pixel(pixels, width, x, y);
            EXPECT_NEAR(got.r, expected.r, 2) << x << "," << y << " " << got;
            EXPECT_NEAR(got.g, expected.g, 2) << x << "," << y << " " << got;
            EXPECT_NEAR(got.b, expected.b, 2) << x << "," << y << " " << got;
        }
    }
}

TEST_F(views_draw_test, an_idle_window_keeps_its_picture_until_something_it_shows_changes)
{
    sorvel_dialog& window = single_window();
    const int width = window.client_width();
    const int corner_x = 5;
    const int corner_y = ui_height - 5;
    const int output_x = ui_width + output_width / 2;
    const int output_y = output_height / 2;
    views_->options.gl_threaded = false;

    // Frames with nothing to do draw nothing and swap nothing. The status clock's second and the UI's refresh
    // interval redraw now and then: one quiet run of frames is enough.
    const auto frames_hold_the_picture = [&] {
        for (int attempt = 0; attempt < 5; ++attempt) {
            views_->update_views();
            const uint64_t before = window.pictures_drawn();
            for (int frame = 0; frame < 5; ++frame)
                views_->update_views();
            if (window.pictures_drawn() == before)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(frames_hold_the_picture());

    struct change_case {
        const char* name;
        std::function<void()> change;
        rgba8 corner, output;
    };
    const change_case cases[] = {
        {"locked", [&] { views_->options.interface_lock_mode = 2; }, {0, 0, 128, 255}, {255, 0, 0, 255}},
        {"unlocked", [&] { views_->options.interface_lock_mode = 0; }, {0, 0, 0, 255}, {255, 0, 0, 255}},
        {"half faded", [&] { views_->set_fade(0.5); }, {0, 0, 0, 255}, {128, 0, 0, 255}},
        {"faded in", [&] { views_->set_fade(1.0); }, {0, 0, 0, 255}, {255, 0, 0, 255}},
        {"a redraw request", [&] { views_->request_redraw(); }, {0, 0, 0, 255}, {255, 0, 0, 255}},
        {"a window message", [&] { window.wnd_proc(vesk::gl::wm_setfocus, 0, 0); }, {0, 0, 0, 255}, {255, 0, 0, 255}},
        {"the show's picture moves",
         [&] { views_->options.picture_changing = true; },
         {0, 0, 0, 255},
         {255, 0, 0, 255}},
    };
    for (const change_case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t before = window.pictures_drawn();
        c.change();
        views_->update_views();
        EXPECT_EQ(window.pictures_drawn(), before + 1);
        const std::vector<uint8_t> pixels = window_pixels(window);
        for (const auto& [x, y, expected] :
             {std::tuple{corner_x, corner_y, c.corner}, {output_x, output_y, c.output}}) {
            const rgba8 got = pixel(pixels, width, x, y);
            EXPECT_NEAR(got.r, expected.r, 2) << x << "," << y << " " << got;
            EXPECT_NEAR(got.g, expected.g, 2) << x << "," << y << " " << got;
            EXPECT_NEAR(got.b, expected.b, 2) << x << "," << y << " " << got;
        }
    }
    // While the show's picture moves every frame is drawn; once it is still the window is idle again.
    const uint64_t moving = window.pictures_drawn();
    for (int frame = 0; frame < 3; ++frame)
        views_->update_views();
    EXPECT_EQ(window.pictures_drawn(), moving + 3);
    views_->options.picture_changing = false;
    EXPECT_TRUE(frames_hold_the_picture());
}

} // namespace
} // namespace sorvel::test
