#include "vesk/gl/ui/vglui/label.h"
#include "vesk/gl/ui/vglui/label_arithmetic.h"

#include "tests/vesk/gl/ui/vglui/item_host_fixture.h"
#include "vesk/gl/clipboard.h"
#include "vesk/gl/clipboard_data.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vesk::vglui {
namespace {

class label_test : public test::vglui_fixture {
protected:
    std::vector<std::string> line_texts(const label& l)
    {
        std::vector<std::string> texts;
        for (const auto& line : l.lines())
            texts.push_back(line.label_string_);
        return texts;
    }
    // Starts an edit and lets typed characters through (the first key press unblocks them).
    void start_editing(label& l)
    {
        l.set_editable(true);
        l.set_editing(true);
        l.key_event(16, key_state::pressed);
    }
    void type(label& l, const std::string& text)
    {
        for (char c : text)
            l.char_event(c);
    }
    void key(label& l, int32_t code, bool ctrl = false, bool shift = false)
    {
        host_.modifiers_ = {};
        host_.modifiers_.ctrl = ctrl;
        host_.modifiers_.shift = shift;
        l.key_event(code, key_state::pressed);
        host_.modifiers_ = {};
    }
    std::vector<event> renames()
    {
        std::vector<event> out;
        for (event& value : host_.deliver())
            if (value.event_type == event_rename)
                out.push_back(std::move(value));
        return out;
    }
};

TEST_F(label_test, lays_out_lines_by_text_mode)
{
    label l("one\ntwo", 3);
    EXPECT_EQ(l.type(), type_label);
    EXPECT_EQ(line_texts(l), (std::vector<std::string>{"one two"}));
    l.set_text_mode(text_multi_line);
    EXPECT_EQ(line_texts(l), (std::vector<std::string>{"one", "two"}));
    l.set_text_mode(text_single_line);
    EXPECT_EQ(line_texts(l), (std::vector<std::string>{"one two"}));

    l.set_text_mode(text_multi_line);
    l.set_text("w\n\nx");
    EXPECT_EQ(line_texts(l), (std::vector<std::string>{"w", "", "x"}));
    l.set_text("w\n");
    EXPECT_EQ(line_texts(l), (std::vector<std::string>{"w", ""}));
    EXPECT_EQ(l.label_size().y, 2 * font_height() + 4);

    label empty("", 1);
    ASSERT_EQ(empty.lines().size(), 1u);
    EXPECT_EQ(empty.label_size().y, font_height() + 4);
    EXPECT_EQ(empty.size(), (point{8, font_height() + 4}));
}

TEST_F(label_test, word_wrap_breaks_between_words_and_cuts_long_words)
{
    label l("", 1);
    l.set_size(100, 40);
    l.set_text_mode(text_word_wrap);
    const int32_t o = text_width("O");

    const std::string word(40, 'm');
    l.set_text(word);
    const auto lines = line_texts(l);
    ASSERT_GT(lines.size(), 1u);
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i) {
        joined += lines[i];
        if (i + 1 < lines.size()) {
            EXPECT_GE(text_width(lines[i]), 100 - 2 * o);
            EXPECT_LT(text_width(lines[i].substr(0, lines[i].size() - 1)), 100 - 2 * o);
        }
    }
    EXPECT_EQ(joined, word);

    // Two words that fit one by one but not together.
    std::string a = "aaaa", b = "bbbb";
    while (text_width(a + " " + b) < 100 - o)
        a += "a", b += "b";
    l.set_text(a + " " + b);
    EXPECT_EQ(line_texts(l), (std::vector<std::string>{a + " ", b}));
}

TEST_F(label_test, auto_size_keeps_the_maximum_width_and_same_label_is_ignored)
{
    label l("short", 1);
    l.set_max_size(50, 100);
    l.set_label(std::string(60, 'x'));
    EXPECT_EQ(l.width(), 50);
    l.set_label("ab");
    EXPECT_EQ(l.width(), text_width("ab") + 8);
}

TEST_F(label_test, editing_selects_all_and_commits_with_a_rename)
{
    label l("old", 5);
    l.set_editable(true);
    l.set_editing(true);
    EXPECT_EQ(l.anchor(), 0);
    EXPECT_EQ(l.caret(), 3);
    // Characters are blocked until a key press reaches the label.
    EXPECT_FALSE(l.char_event('x'));
    l.key_event(16, key_state::pressed);
    type(l, "new");
    EXPECT_EQ(l.text(), "new");
    key(l, 13);
    EXPECT_FALSE(l.editing());
    auto events = renames();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, type_label);
    EXPECT_EQ(events[0].id, 5);
    EXPECT_EQ(events[0].s_value, "new");
    EXPECT_EQ(events[0].s_data, "old");

    // Escape restores the text from before the edit.
    start_editing(l);
    type(l, "zzz");
    key(l, 27);
    EXPECT_EQ(l.text(), "new");
    events = renames();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].s_value, "new");
}

TEST_F(label_test, expression_mode_evaluates_on_commit)
{
    struct expression_case {
        std::string typed;
        std::string committed;
    };
    const expression_case cases[] = {
        {"2*(3+4)", "14.0000"}, {"1+2", "3.0000"}, {"5/2", "2.5000"}, {"[2+1]*{2}", "6.0000"}, {"7%4", "3.0000"},
        {"-3^2", "-9.0000"},    {"1/", "1/"},      {"1/0", "1/0"},    {"(1+2", "(1+2"},        {"2,5*2", "5.0000"},
    };
    for (const auto& c : cases) {
        label l("", 1);
        l.set_text_mode(text_expression);
        start_editing(l);
        type(l, c.typed);
        key(l, 13);
        EXPECT_EQ(l.text(), c.committed) << c.typed;
        EXPECT_EQ(renames().size(), 1u) << c.typed;
    }
}

TEST_F(label_test, expression_mode_checks_the_whole_inserted_text)
{
    label l("", 1);
    l.set_text_mode(text_expression);
    start_editing(l);
    type(l, "1a+2");
    EXPECT_EQ(l.text(), "1+2");
    // A paste is checked as a whole, not by its first character.
    EXPECT_FALSE(l.insert_text("*3+sin(0)"));
    EXPECT_FALSE(l.insert_text("4\"x"));
    EXPECT_EQ(l.text(), "1+2");
    EXPECT_TRUE(l.insert_text("*3"));
    EXPECT_EQ(l.text(), "1+2*3");
    key(l, 13);
    EXPECT_EQ(l.text(), "7.0000");

    EXPECT_FALSE(label_arithmetic::evaluate("2+_pi").has_value());
    EXPECT_FALSE(label_arithmetic::evaluate("").has_value());
    EXPECT_DOUBLE_EQ(*label_arithmetic::evaluate("2*(3+4)"), 14.0);
}

TEST_F(label_test, pasted_text_goes_through_the_same_check)
{
    label l("", 1);
    l.set_text_mode(text_expression);
    start_editing(l);
    gl::clipboard::instance()->set_content(gl::clipboard_data::from_text("2*(3+x)"));
    key(l, 86, true);
    EXPECT_EQ(l.text(), "");
    gl::clipboard::instance()->set_content(gl::clipboard_data::from_text("2*(3+4)"));
    key(l, 86, true);
    EXPECT_EQ(l.text(), "2*(3+4)");
    key(l, 65, true); // Ctrl+A, then Ctrl+C copies the selection
    key(l, 67, true);
    EXPECT_EQ(gl::clipboard::instance()->get_content().to_text(), "2*(3+4)");
    key(l, 13);
    EXPECT_EQ(l.text(), "14.0000");
}

TEST_F(label_test, search_field_shows_its_placeholder_until_text_is_typed)
{
    label l("", 1);
    l.set_text_mode(text_search, "Find cue");
    l.apply_style(style_search_field);
    l.set_editable(true);
    l.set_size(100, 20);
    auto lit_pixels = [&]() {
        ::vesk::test::gl_test_target target(128, 32);
        begin_ui_drawing(128, 32);
        l.draw({0, 0}, 1.0f);
        end_ui_drawing();
        int lit = 0;
        for (int y = 2; y < 18; ++y)
            for (int x = 2; x < 98; ++x) {
                const auto p = target.pixel(x, 31 - y);
                lit += (p.r > 60 && p.r < 200) ? 1 : 0; // grey text on the dark fill
            }
        return lit;
    };
    EXPECT_GT(lit_pixels(), 5);
    // Without skin pictures the whole field is text area: a press starts editing.
    EXPECT_TRUE(l.mouse_event(mouse(mouse_state::press, {50, 10}, {50, 10})));
    EXPECT_TRUE(l.editing());
    l.key_event(16, key_state::pressed);
    type(l, "a");
    EXPECT_EQ(renames().size(), 1u);
}

TEST_F(label_test, number_and_timecode_modes_refuse_bad_input)
{
    struct mode_case {
        int32_t mode;
        std::string typed;
        std::string result;
    };
    const mode_case cases[] = {
        {text_decimal, "1,5.2", "1.52"},          {text_decimal, "-12a", "-12"},
        {text_number_pair, "1 2 3", "1 23"},      {text_number_pair, "1.5 -2", "1.5 -2"},
        {text_timecode, "1.2:3:4:5", "1:2:3:45"}, {text_timecode, "x1", "1"},
        {text_single_line, "a b", "a b"},         {9, "abc", ""},
    };
    for (const auto& c : cases) {
        label l("", 1);
        l.set_text_mode(c.mode);
        start_editing(l);
        type(l, c.typed);
        EXPECT_EQ(l.text(), c.result) << c.mode << " " << c.typed;
    }
    EXPECT_TRUE(label::is_number(""));
    EXPECT_FALSE(label::is_number(".5."));
    EXPECT_TRUE(label::is_number_pair("1 .5"));
    EXPECT_FALSE(label::is_number_pair("1  2"));
}

TEST_F(label_test, validation_pattern_is_compiled_once_and_a_bad_one_is_refused)
{
    label l("", 1);
    l.set_text_mode(text_pattern);
    EXPECT_TRUE(l.set_validation_pattern("[A-Z]{0,3}"));
    EXPECT_FALSE(l.set_validation_pattern("[unclosed"));
    EXPECT_EQ(l.validation_pattern(), "[A-Z]{0,3}");
    start_editing(l);
    type(l, "ABxCD");
    EXPECT_EQ(l.text(), "ABC");
    EXPECT_TRUE(l.set_validation_pattern(""));
    type(l, "xy");
    EXPECT_EQ(l.text(), "ABCxy");
}

TEST_F(label_test, keys_move_the_caret_and_edit_the_selection)
{
    label l("C:/show/media/clip.mov", 1);
    start_editing(l);
    key(l, 37); // Left collapses onto the start
    EXPECT_EQ(l.caret(), 0);
    EXPECT_EQ(l.anchor(), 0);
    key(l, 39);
    key(l, 39);
    EXPECT_EQ(l.caret(), 2);
    key(l, 35, false, true); // Shift+End
    EXPECT_EQ(l.anchor(), 2);
    EXPECT_EQ(l.caret(), 22);
    key(l, 36, false, true); // Shift+Home moves the start
    EXPECT_EQ(l.anchor(), 0);
    key(l, 39); // Right collapses onto the end
    EXPECT_EQ(l.caret(), 22);
    EXPECT_EQ(l.anchor(), 22);

    l.set_selection(5, 5);
    key(l, 8, true); // Ctrl+Backspace cuts from the last separator, wherever the caret is
    EXPECT_EQ(l.text(), "C:/show/media/clip");
    EXPECT_EQ(l.caret(), 18);
    key(l, 8);
    EXPECT_EQ(l.text(), "C:/show/media/cli");
    key(l, 36);
    key(l, 46);
    EXPECT_EQ(l.text(), ":/show/media/cli");
}

TEST_F(label_test, number_pair_selects_one_number_at_a_time)
{
    label l("12 34", 1);
    l.set_text_mode(text_number_pair);
    start_editing(l);
    EXPECT_EQ(l.anchor(), 0);
    EXPECT_EQ(l.caret(), 2);
    key(l, 9);
    EXPECT_EQ(l.anchor(), 3);
    EXPECT_EQ(l.caret(), 5);
    key(l, 9);
    EXPECT_EQ(l.anchor(), 0);
    EXPECT_EQ(l.caret(), 2);
    l.set_selection(2, 2);
    key(l, 46); // the separating space cannot be deleted
    EXPECT_EQ(l.text(), "12 34");
}

TEST_F(label_test, search_mode_renames_on_every_change)
{
    label l("", 1);
    l.set_text_mode(text_search);
    start_editing(l);
    type(l, "ab");
    EXPECT_EQ(renames().size(), 2u);
    key(l, 8);
    EXPECT_EQ(renames().size(), 1u);
    key(l, 13);
    EXPECT_EQ(renames().size(), 1u);
}

TEST_F(label_test, press_starts_editing_only_when_editable)
{
    label l("text", 1);
    EXPECT_FALSE(l.mouse_event(mouse(mouse_state::press, {1, 1}, {1, 1})));
    l.set_editable(true);
    EXPECT_FALSE(l.mouse_event(mouse(mouse_state::release, {1, 1}, {1, 1})));
    EXPECT_TRUE(l.mouse_event(mouse(mouse_state::press, {1, 1}, {1, 1})));
    EXPECT_TRUE(l.editing());
    EXPECT_EQ(host_.cursor_, cursor_text);
    // Double click selects the word under the pointer.
    l.set_text("ab cd");
    EXPECT_TRUE(l.mouse_event(mouse(mouse_state::double_click, {0, 0}, {200, 2})));
    EXPECT_EQ(l.anchor(), 3);
    EXPECT_EQ(l.caret(), 5);
    l.focus_gained(&l);
    l.focus_lost(nullptr);
    EXPECT_FALSE(l.editing());
}

TEST_F(label_test, text_form_round_trips)
{
    label l("first\nsecond", 8);
    l.set_text_mode(text_multi_line);
    l.set_editable(true);
    std::stringstream text;
    l.save(text);
    label copy("", 0);
    copy.load(text);
    EXPECT_EQ(copy.id(), 8);
    EXPECT_TRUE(copy.editable());
    EXPECT_EQ(copy.text_mode(), text_multi_line);
    EXPECT_EQ(line_texts(copy), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(copy.lines()[1].width, text_width("second"));

    std::stringstream other("<button> </button>");
    copy.load(other);
    EXPECT_EQ(other.tellg(), 0);
}

TEST_F(label_test, framed_style_draws_frame_fill_and_text)
{
    label l("Hi", 1);
    l.apply_style(style_button_clip);
    l.set_auto_color(false);
    l.set_colors({0, 0, 1, 1}, {0, 0, 1, 1});
    l.set_size(60, 30);
    host_.text_color_ = {1, 1, 1, 1};
    ::vesk::test::gl_test_target target(64, 64);
    begin_ui_drawing(64, 64);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    l.draw({2, 2}, 1.0f);
    end_ui_drawing();
    auto at = [&](int x, int y) { return target.pixel(x, 63 - y); };
    EXPECT_EQ(at(2, 2), (::vesk::test::rgba8{0, 0, 0, 255}));
    EXPECT_NEAR(at(5, 5).b, 153, 2); // blue at brightness 0.6
    int text_pixels = 0;
    for (int y = 3; y < 31; ++y)
        for (int x = 3; x < 61; ++x)
            text_pixels += at(x, y).r > 128 ? 1 : 0;
    EXPECT_GT(text_pixels, 3);
    EXPECT_EQ(at(62, 62), (::vesk::test::rgba8{255, 255, 255, 255}));
}

} // namespace
} // namespace vesk::vglui
