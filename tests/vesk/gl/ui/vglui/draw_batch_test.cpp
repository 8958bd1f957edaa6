// The interface's draw batch: a panel of every standard widget (skinned) drawn with the batch and without
// it gives the same pixels, with far fewer draw calls; what the batch leaves behind (colour, program
// parameters, texture bindings, blending, scissor) is what the items drawing afterwards expect.

#include "tests/support/gl_test_support.h"
#include "tests/vesk/gl/ui/vglui/vglui_interface_fixture.h"
#include "vesk/gl/engine.h"
#include "vesk/gl/scissor_state.h"
#include "vesk/gl/ui/vglui/draw_batch.h"
#include "vesk/gl/ui/vglui/vglui.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace vesk::vglui {
namespace {

class draw_batch_test : public test::interface_fixture {
protected:
    static constexpr int32_t width = 420;
    static constexpr int32_t height = 360;

    void SetUp() override
    {
        interface_fixture::SetUp();
        if (IsSkipped())
            return;
#ifdef VESK_SKIN_BUILD_DIR
        ui_->reload_skin(VESK_SKIN_BUILD_DIR);
#endif
        ui_->resize(width, height);
    }
    void TearDown() override
    {
        draw_batch::instance().set_enabled(true);
        interface_fixture::TearDown();
    }

    // Every standard widget in one panel, some of them overlapping, one of them hot and one pressed.
    void build_panel()
    {
        auto* panel = new widget("batch panel", 500, true, true, false, {6, 4});
        panel->set_size(400, 340);
        auto put = [panel](item* child, int32_t x, int32_t y, int32_t w, int32_t h) {
            panel->insert_item(child);
            child->set_size(w, h);
            child->set_position(x, y);
            return child;
        };
        for (int32_t i = 0; i < 6; ++i)
            put(new button("b" + std::to_string(i), 510 + i), 8 + 44 * i, 24, 40, 20);
        // Overlapping buttons: the later one is drawn over the earlier one's text.
        put(new button("over", 520), 10, 36, 60, 20);
        put(new label("Caption", 521), 8, 50, 100, 18);
        auto* field = static_cast<label*>(put(new label("2*3", 522), 110, 50, 100, 18));
        field->apply_style(style_button_clip);
        field->set_editable(true);
        put(new toggle("Toggle", 523, true), 8, 72, 80, 20);
        put(new check_box("Check", 524, true), 96, 72, 90, 20);
        put(new slider("Level", 525, 30.0, 0.0, 100.0), 8, 96, 180, 16);
        put(new slider_ltc("Time", 526, 300.0, 0.0, 9000.0), 8, 116, 180, 16);
        put(new pan_zoom_slider(527, 10.0, 40.0, 0.0, 100.0), 8, 136, 180, 14);
        put(new slider_2d("Pad", 528, {0.3, 0.6}, {0.0, 0.0}, {1.0, 1.0}), 8, 154, 80, 80);
        auto* choice = static_cast<combo*>(put(new combo("Mode", 529), 96, 154, 100, 20));
        choice->insert_item({"Linear", 1});
        choice->set_selected_index(0);
        auto* picker = new color_picker("Colour", 530);
        panel->insert_item(picker);
        picker->set_position(220, 24);
        auto* rows = new list("Rows", 531, true, false, true);
        for (int32_t i = 0; i < 4; ++i)
            rows->insert_item_at(new list_item("row " + std::to_string(i), 600 + i), i, 0);
        put(rows, 96, 180, 110, 80);
        rows->set_items_size({100, 16});
        rows->set_selected_index(1);
        panel->set_menu_bar(std::make_shared<menu>("Bar", 532));
        ui_->add_container(panel);
        panel->set_alpha(1.0f);
    }

    std::vector<uint8_t> draw_frame(::vesk::test::gl_test_target& target)
    {
        glClearColor(0.1f, 0.2f, 0.3f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ui_->draw();
        return target.pixels();
    }
};

TEST_F(draw_batch_test, batched_and_unbatched_pictures_are_identical)
{
    ::vesk::test::gl_test_target target(width, height);
    ASSERT_TRUE(target.is_complete());
    build_panel();
    // The pointer over the first button (hot). The first frames lay everything out and let anything that
    // changes from frame to frame settle (the dimming behind a modal box takes seven frames).
    ui_->mouse_event(30, 34, mouse_button::none, mouse_state::hover);
    for (int i = 0; i < 12; ++i)
        draw_frame(target);

    draw_batch::instance().set_enabled(false);
    draw_frame(target);
    const uint64_t calls_before = draw_batch::instance().draw_calls();
    const std::vector<uint8_t> unbatched = draw_frame(target);
    EXPECT_EQ(draw_batch::instance().draw_calls(), calls_before);

    draw_batch::instance().set_enabled(true);
    draw_frame(target);
    const uint64_t batched_before = draw_batch::instance().draw_calls();
    const std::vector<uint8_t> batched = draw_frame(target);
    EXPECT_GT(draw_batch::instance().draw_calls(), batched_before) << "nothing was batched";
    EXPECT_EQ(::vesk::test::take_gl_errors(), "");

    ASSERT_EQ(batched.size(), unbatched.size());
    size_t differing = 0;
    size_t first = batched.size();
    for (size_t i = 0; i < batched.size(); ++i)
        if (batched[i] != unbatched[i]) {
            ++differing;
            first = std::min(first, i);
        }
    EXPECT_EQ(differing, 0u) << "first at pixel " << (first / 4) % width << "," << (first / 4) / width
                             << " (rows from the bottom)";
    // Both pictures side by side for a look by eye when asked.
    if (std::getenv("VGLUI_BATCH_DUMP") != nullptr) {
        FILE* out = std::fopen(std::getenv("VGLUI_BATCH_DUMP"), "wb");
        if (out) {
            std::fprintf(out, "P6 %d %d 255\n", width, height * 2);
            for (const auto* picture : {&unbatched, &batched})
                for (int y = height - 1; y >= 0; --y)
                    for (int x = 0; x < width; ++x)
                        std::fwrite(&(*picture)[size_t(y * width + x) * 4], 1, 3, out);
            std::fclose(out);
        }
    }
}

// A button whose geometry is kept between frames leaves its own vertex buffer to the batch: drawn later
// without the batch, it still shows its picture.
// A panel of the standard widgets only (no menu bar, no list, no colour picker: those draw in their own
// way) goes through the batch as one run: their rectangles, strips, pictures and texts are all collected,
// none is drawn item by item, and the picture is the one drawn item by item.
TEST_F(draw_batch_test, a_panel_of_standard_widgets_is_one_run_of_the_batch)
{
    ::vesk::test::gl_test_target target(width, height);
    ASSERT_TRUE(target.is_complete());
    auto* panel = new widget("standard panel", 700, true, false, true, {0, 0});
    panel->set_size(width, height);
    panel->set_layout(layout_grid);
    panel->set_margin(4);
    panel->set_item_spacing(2);
    for (int32_t i = 0; i < 40; ++i) {
        const int32_t id = 710 + i;
        const std::string name = "w" + std::to_string(i);
        item* child = nullptr;
        switch (i % 10) {
        case 0: child = new button(name, id); break;
        case 1: child = new label(name, id); break;
        case 2: child = new toggle(name, id, i % 4 == 2); break;
        case 3: child = new check_box(name, id, i % 4 == 3); break;
        case 4: child = new slider(name, id, double(i), 0.0, 100.0); break;
        case 5: child = new slider_ltc(name, id, double(i * 25), 0.0, 90000.0); break;
        case 6: child = new pan_zoom_slider(id, 20.0, 60.0, 0.0, 100.0); break;
        case 7: {
            auto* choice = new combo(name, id);
            choice->insert_item({"one", 1});
            choice->set_selected_index(0);
            child = choice;
            break;
        }
        case 8: {
            auto* field = new label(std::to_string(i), id);
            field->set_editable(true);
            field->set_text_mode(text_expression);
            child = field;
            break;
        }
        default: child = new slider_2d(name, id, {0.5, 0.5}, {0.0, 0.0}, {1.0, 1.0}); break;
        }
        panel->insert_item(child);
        child->set_size(70, 30);
        child->set_position_policy(policy_layout);
    }
    ui_->add_container(panel);
    panel->set_alpha(1.0f);
    panel->compute_layout();
    for (int i = 0; i < 12; ++i)
        draw_frame(target);

    const draw_batch::statistics before = draw_batch::instance().counts();
    const std::vector<uint8_t> batched = draw_frame(target);
    const draw_batch::statistics after = draw_batch::instance().counts();
    EXPECT_EQ(after.runs - before.runs, 1u) << "the batch was emptied while the panel drew";
    // One draw call per clipped part of the run (an editable field draws its text unclipped), fewer than
    // one per widget.
    EXPECT_LT(after.draw_calls - before.draw_calls, 40u);
    EXPECT_GE(after.textured_quads - before.textured_quads, 10u) << "the skin pictures";
    EXPECT_GE(after.flat_quads - before.flat_quads, 40u) << "the flat rectangles and strips";
    EXPECT_GE(after.glyph_quads - before.glyph_quads, 80u) << "the texts";
    EXPECT_EQ(::vesk::test::take_gl_errors(), "");

    draw_batch::instance().set_enabled(false);
    draw_frame(target);
    const std::vector<uint8_t> unbatched = draw_frame(target);
    ASSERT_EQ(batched.size(), unbatched.size());
    size_t differing = 0;
    for (size_t i = 0; i < batched.size(); ++i)
        differing += batched[i] != unbatched[i] ? 1 : 0;
    EXPECT_EQ(differing, 0u);
}

TEST_F(draw_batch_test, cached_buttons_drawn_batched_then_unbatched_keep_their_pictures)
{
    ::vesk::test::gl_test_target target(width, height);
    ASSERT_TRUE(target.is_complete());
    auto* panel = new widget("cached panel", 700, true, true, false, {6, 4});
    panel->set_size(300, 100);
    for (int32_t i = 0; i < 4; ++i) {
        auto* b = new button("c" + std::to_string(i), 710 + i);
        panel->insert_item(b);
        b->set_size(60, 20);
        b->set_position(8 + 66 * i, 30);
        b->set_cache_enabled(true);
    }
    ui_->add_container(panel);
    panel->set_alpha(1.0f);

    for (int i = 0; i < 3; ++i)
        draw_frame(target);
    const std::vector<uint8_t> batched = draw_frame(target);
    draw_batch::instance().set_enabled(false);
    draw_frame(target);
    const std::vector<uint8_t> unbatched = draw_frame(target);
    EXPECT_EQ(::vesk::test::take_gl_errors(), "");
    ASSERT_EQ(batched.size(), unbatched.size());
    size_t differing = 0;
    for (size_t i = 0; i < batched.size(); ++i)
        differing += batched[i] != unbatched[i] ? 1 : 0;
    EXPECT_EQ(differing, 0u);
}

TEST_F(draw_batch_test, state_after_a_flush_is_what_the_next_item_set)
{
    ::vesk::test::gl_test_target target(width, height);
    ASSERT_TRUE(target.is_complete());
    draw_batch& batch = draw_batch::instance();
    ASSERT_TRUE(batch.enabled());
    // A pass of our own: the interface's colour applier, as in its draw pass.
    ui_->draw();
    batch.begin(
        [](const draw_batch::colour_state& state) {
            glColor4d(state.colour[0], state.colour[1], state.colour[2], state.alpha * state.colour[3]);
        },
        1.0f, 1.0f);
    if (!batch.accepting())
        GTEST_SKIP() << "the batch program is not available on this GL";
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_RECTANGLE, texture);
    const uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, width, height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const draw_batch::colour_state red{{1, 0, 0, 1}, 4, 1.0f, 1.0f, false};
    ASSERT_TRUE(batch.add_quad(texture, red, 10, 10, 20, 20, 0, 0, 1, 1));
    // The next item sets up its own drawing (texture 7 bound, additive blending, a colour), then the batch
    // is drawn before it: everything it set is still in place afterwards.
    glBindTexture(GL_TEXTURE_RECTANGLE, 7);
    glBlendFunc(GL_ONE, GL_ONE);
    glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
    batch.flush();
    GLint bound = 0, source = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE, &bound);
    glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    GLfloat colour[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(bound, 7);
    EXPECT_EQ(source, GL_ONE);
    EXPECT_FLOAT_EQ(colour[1], 0.5f);
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, 0);
    // The quad is there, red.
    EXPECT_EQ(target.pixel(15, height - 1 - 15), (::vesk::test::rgba8{255, 0, 0, 255}));

    // A run is drawn with the clip it started under, whatever the clip is when it is drawn.
    glClear(GL_COLOR_BUFFER_BIT);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 15, height);
    ASSERT_TRUE(batch.add_quad(texture, red, 10, 30, 20, 40, 0, 0, 1, 1));
    glScissor(0, 0, width, height);
    batch.flush();
    ASSERT_TRUE(batch.add_quad(texture, red, 10, 50, 20, 60, 0, 0, 1, 1));
    glDisable(GL_SCISSOR_TEST);
    batch.end();
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[2], width) << "the clip in force before the flush is back";
    EXPECT_EQ(target.pixel(12, height - 1 - 35).r, 255);
    EXPECT_EQ(target.pixel(17, height - 1 - 35).r, 0) << "the first quad was clipped";
    EXPECT_EQ(target.pixel(17, height - 1 - 55).r, 255) << "the second quad was not";
    EXPECT_FALSE(batch.accepting());
    EXPECT_FALSE(batch.add_quad(texture, red, 10, 10, 20, 20, 0, 0, 1, 1));

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    glDeleteTextures(1, &texture);
    EXPECT_EQ(::vesk::test::take_gl_errors(), "");
}

} // namespace
} // namespace vesk::vglui
