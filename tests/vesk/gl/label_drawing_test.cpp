#include "tests/support/gl_test_support.h"

#include <GL/glew.h>

#include "vesk/gl/label_drawing.h"
#include "vesk/gl/scissor_state.h"

#include <gtest/gtest.h>

namespace vesk::gl {
namespace {

// A painter with 10-pixel characters and a 12-pixel line that records what the drawing asks for.
class recording_painter : public label_painter {
public:
    explicit recording_painter(const label_view& view) : view_(view) {}

    struct drawn_line {
        size_t line;
        int32_t x, y;
        bool black;
        bool scissor_on;
        std::array<GLint, 4> scissor_box;
        label_colour text_colour;
    };

    void set_colour(const label_colour&, int32_t, float, float) override {}
    void set_interface_colour(int32_t mode, float alpha, float brightness) override
    {
        interface_calls.push_back({static_cast<float>(mode), alpha, brightness});
    }
    label_colour interface_colour() override { return {0.5, 0.5, 0.5, 1}; }
    void set_program_parameters(int32_t, float, bool) override {}
    label_colour text_colour() override { return text_colour_; }
    void set_text_colour(const label_colour& colour) override { text_colour_ = colour; }
    void draw_line(size_t line, int32_t x, int32_t y, bool black) override
    {
        std::array<GLint, 4> box{};
        glGetIntegerv(GL_SCISSOR_BOX, box.data());
        lines.push_back({line, x, y, black, glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE, box, text_colour_});
    }
    void draw_placeholder(int32_t x, int32_t y) override { placeholders.emplace_back(x, y); }
    int32_t placeholder_width() override { return 60; }
    int32_t line_height() override { return 12; }
    int32_t text_width(size_t line, size_t first, size_t last) override
    {
        const size_t length = view_.lines[line].label_string_.size();
        return static_cast<int32_t>((std::min(last, length) - std::min(first, length)) * 10);
    }
    void index_to_line_column(size_t index, size_t& line, size_t& column) override
    {
        line = 0;
        while (line + 1 < view_.lines.size() && index > view_.lines[line].label_string_.size()) {
            index -= view_.lines[line].label_string_.size() + 1;
            ++line;
        }
        column = index;
    }
    void map_to_window(int32_t x, int32_t y, bool, int32_t& window_x, int32_t& window_y) override
    {
        window_x = x;
        window_y = y;
    }
    void window_size(int32_t& width, int32_t& height) override
    {
        width = 200;
        height = 100;
    }
    void draw_search_field(int32_t, int32_t, float) override {}
    bool draw_skin(int32_t, int32_t, int32_t, int32_t, int32_t) override { return false; }
    void button_size(int32_t, int32_t& width, int32_t& height) override { width = height = 8; }
    void draw_button(int32_t style, int32_t x, int32_t y, float) override { buttons.push_back({style, x, y}); }

    std::vector<drawn_line> lines;
    std::vector<std::pair<int32_t, int32_t>> placeholders;
    std::vector<std::array<float, 3>> interface_calls;
    std::vector<std::array<int32_t, 3>> buttons;

private:
    const label_view& view_;
    label_colour text_colour_ = {1, 1, 1, 1};
};

label_view two_lines()
{
    label_view view;
    view.text = "abc\nde";
    view.lines = {{"abc", 30}, {"de", 20}};
    view.width = 100;
    view.height = 40;
    view.text_extent_width = 30;
    view.text_extent_height = 24;
    view.horizontal_alignment = label_view::align_start;
    view.vertical_alignment = label_view::align_start;
    return view;
}

TEST(label_drawing_test, caret_blinks_and_selection_pulses)
{
    for (const auto& [counter, visible] :
         std::vector<std::pair<int, bool>>{{1, true}, {29, true}, {30, false}, {59, false}, {60, true}}) {
        float alpha = -1, brightness = -1;
        label_caret_appearance(counter, false, 0.8f, alpha, brightness);
        EXPECT_FLOAT_EQ(alpha, visible ? 0.8f : 0.0f) << counter;
        EXPECT_FLOAT_EQ(brightness, 0.5f);
    }
    for (int counter = 0; counter < 200; counter += 7) {
        float alpha = -1, brightness = -1;
        label_caret_appearance(counter, true, 0.8f, alpha, brightness);
        EXPECT_FLOAT_EQ(alpha, 0.8f);
        EXPECT_GE(brightness, 0.7f - 1e-6f);
        EXPECT_LE(brightness, 0.9f + 1e-6f);
    }
}

TEST(label_drawing_test, caret_and_selection_quads)
{
    label_view view = two_lines();
    recording_painter painter(view);
    // The caret after 'a': a bar 1 wide and K + 2 high.
    label_quad q = label_selection_quad(view, painter, 50, 20, 0, 0, 1, 0, 1);
    EXPECT_EQ(q.x, 50 + 4 + 10);
    EXPECT_EQ(q.y, 21);
    EXPECT_EQ(q.width, 1);
    EXPECT_EQ(q.height, 14);
    // From (0, 1) to (1, 1): the rest of line 0, then the start of line 1.
    q = label_selection_quad(view, painter, 50, 20, 0, 0, 1, 1, 1);
    EXPECT_EQ(q.x, 64);
    EXPECT_EQ(q.width, 20);
    q = label_selection_quad(view, painter, 50, 20, 1, 0, 1, 1, 1);
    EXPECT_EQ(q.x, 54);
    EXPECT_EQ(q.y, 20 + 1 + 12);
    EXPECT_EQ(q.width, 10);
    // An empty line inside a selection is still 1 wide.
    view.lines = {{"abc", 30}, {"", 0}, {"de", 20}};
    q = label_selection_quad(view, painter, 50, 20, 1, 0, 1, 2, 1);
    EXPECT_EQ(q.width, 1);
    // End alignment highlights the same characters as it draws: the line starts at W - line width.
    view = two_lines();
    view.horizontal_alignment = label_view::align_end;
    q = label_selection_quad(view, painter, 0, 0, 0, 0, 0, 0, 3);
    EXPECT_EQ(q.x, 100 - 30);
    EXPECT_EQ(q.width, 30);
}

TEST(label_drawing_test, clip_rectangles)
{
    std::array<int32_t, 4> clip{};
    // The label (10, 20)-(60, 40) in a 200 x 100 window, nothing clipped before: GL rows 60 to 80.
    ASSERT_TRUE(label_clip_rectangle({0, 0, 200, 100}, 100, 10, 20, 60, 40, clip));
    EXPECT_EQ(clip, (std::array<int32_t, 4>{10, 60, 50, 20}));
    // Inside a smaller saved rectangle: the intersection.
    ASSERT_TRUE(label_clip_rectangle({30, 0, 100, 70}, 100, 10, 20, 60, 40, clip));
    EXPECT_EQ(clip, (std::array<int32_t, 4>{30, 60, 30, 10}));
    // Outside it: not applied.
    EXPECT_FALSE(label_clip_rectangle({100, 0, 50, 50}, 100, 10, 20, 60, 40, clip));
}

class label_drawing_gl_test : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (IsSkipped())
            return;
        if (test::gl_core_profile())
            GTEST_SKIP() << "client vertex arrays: compatibility profile only";
        vertices_ = std::make_unique<gl_vertex_array<gl_vertex_v2f>>(false);
        vertices_->resize(8, GL_STREAM_DRAW);
    }
    void TearDown() override
    {
        if (vertices_) {
            scissor_state::instance()->set_locked(false);
            scissor_state::instance()->set_enabled(false);
            EXPECT_EQ(test::take_gl_errors(), "");
        }
        test::gl_test::TearDown();
    }
    std::unique_ptr<gl_vertex_array<gl_vertex_v2f>> vertices_;
};

TEST_F(label_drawing_gl_test, view_mode_clips_the_text_to_the_label_and_puts_the_scissor_back)
{
    label_view view = two_lines();
    view.vertices = vertices_.get();
    view.style_id = 15;
    view.default_text_colour = false;
    view.text_colour = {0, 1, 0, 1};
    recording_painter painter(view);
    scissor_state* scissor = scissor_state::instance();
    scissor->set(5, 5, 10, 10);
    scissor->set_enabled(false);
    draw_label(view, painter, 10, 20, 1.0f);

    ASSERT_EQ(painter.lines.size(), 2u);
    EXPECT_TRUE(painter.lines[0].scissor_on);
    EXPECT_EQ(painter.lines[0].scissor_box, (std::array<GLint, 4>{10, 40, 100, 40}));
    EXPECT_EQ(painter.lines[0].x, 14);
    EXPECT_EQ(painter.lines[0].y, 20 + 2 + 12);
    EXPECT_EQ(painter.lines[1].y, 20 + 2 + 24);
    EXPECT_EQ(painter.lines[0].text_colour, (label_colour{0, 1, 0, 1}));
    EXPECT_EQ(painter.text_colour(), (label_colour{1, 1, 1, 1}));
    // Afterwards: scissoring off, the rectangle the whole window.
    scissor_rectangle rectangle;
    bool enabled = true;
    scissor->get(rectangle, enabled);
    EXPECT_FALSE(enabled);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_EQ(rectangle.width, 200);
    EXPECT_EQ(rectangle.height, 100);
}

TEST_F(label_drawing_gl_test, a_locked_scissor_state_leaves_the_text_unclipped)
{
    label_view view = two_lines();
    view.vertices = vertices_.get();
    view.style_id = 46;
    recording_painter painter(view);
    scissor_state* scissor = scissor_state::instance();
    scissor->set(0, 0, 200, 100);
    scissor->set_enabled(true);
    scissor->set_locked(true);
    scissor->set_enabled(true); // forced off while locked
    draw_label(view, painter, 10, 20, 1.0f);
    ASSERT_EQ(painter.lines.size(), 2u);
    EXPECT_FALSE(painter.lines[0].scissor_on);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    scissor_rectangle rectangle;
    bool enabled = false;
    scissor->get(rectangle, enabled);
    EXPECT_TRUE(enabled); // the stored flag saved at the start
}

TEST_F(label_drawing_gl_test, search_field_placeholder_and_style_buttons)
{
    label_view view = two_lines();
    view.vertices = vertices_.get();
    view.text_mode = 1;
    view.text.clear();
    view.style_id = 16;
    view.horizontal_alignment = label_view::align_centre;
    recording_painter painter(view);
    draw_label(view, painter, 10, 20, 1.0f);
    ASSERT_EQ(painter.placeholders.size(), 1u);
    EXPECT_EQ(painter.placeholders[0].first, 10 + 100 / 2 - 60 / 2);
    EXPECT_TRUE(painter.lines.empty());
    ASSERT_EQ(painter.buttons.size(), 1u);
    EXPECT_EQ(painter.buttons[0], (std::array<int32_t, 3>{16, 10 + 100 - 8 - 5, 20 + 20 - 4}));

    view.text = "abc\nde";
    recording_painter with_text(view);
    draw_label(view, with_text, 10, 20, 1.0f);
    EXPECT_TRUE(with_text.placeholders.empty());
    EXPECT_EQ(with_text.lines.size(), 2u);
}

TEST_F(label_drawing_gl_test, editing_draws_black_unclipped_text_and_counts_blinks)
{
    label_view view = two_lines();
    view.vertices = vertices_.get();
    view.editable = true;
    view.editing = true;
    view.caret_index = 2;
    view.anchor_index = 2;
    recording_painter painter(view);
    scissor_state* scissor = scissor_state::instance();
    scissor->set(0, 0, 5, 5);
    scissor->set_enabled(true);
    draw_label(view, painter, 10, 20, 1.0f);
    EXPECT_EQ(view.blink_counter, 1);
    ASSERT_EQ(painter.lines.size(), 2u);
    EXPECT_TRUE(painter.lines[0].black);
    EXPECT_FALSE(painter.lines[0].scissor_on);
    EXPECT_EQ(painter.lines[0].text_colour, (label_colour{0, 0, 0, 1}));
    EXPECT_EQ(painter.text_colour(), (label_colour{1, 1, 1, 1}));
    ASSERT_EQ(painter.interface_calls.size(), 1u);
    EXPECT_FLOAT_EQ(painter.interface_calls[0][0], 3.0f);
    EXPECT_FLOAT_EQ(painter.interface_calls[0][1], 1.0f); // caret visible in the first draws
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
}

} // namespace
} // namespace vesk::gl
