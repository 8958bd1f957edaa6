#pragma once

// vglui::label: the toolkit's text item (item type 21): a caption of one or several lines, a coloured
// status box (error and warning looks), a search field with a placeholder and a clear button, and an
// editable text field whose accepted input depends on its text mode.
//
// Text modes: 0 single line, 1 search (a rename event after every change), 2 multi-line, 3 decimal
// number, 4 pair of numbers, 5 arithmetic expression (evaluated on commit), 6 timecode, 7 text matching
// the validation pattern, 8 word-wrapped multi-line. Only 2 and 8 lay out several lines; 9 and above
// take no typed input.
//
// Editing: set_editing(true) selects the whole text; keys move the caret and selection, typed or pasted
// text replaces the selection when the whole resulting text passes the mode's check; set_editing(false)
// commits (timecodes and expressions are rewritten in their canonical form) and raises a rename event
// (type 21, event kind 7, the new text, the text from before the edit).
//
// Text form: "<label>" with "<label_item>" (the item block), "<editable>", one "<label_info_item>" per
// laid-out line and "<text_mode>".
//
// Threads: the UI thread.

#include "vesk/font/text_image.h"
#include "vesk/gl/gl_vertex_array.h"
#include "vesk/gl/gl_vertex_layouts.h"
#include "vesk/gl/ui/vglui/item.h"

#include <cstdint>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace vesk::vglui {

// One laid-out line of a label: its characters, its width in the label's font and the rendered image.
struct label_line {
    font::text_image image;
    std::string label_string_;
    int32_t width = 0;
};

enum label_text_mode : int32_t {
    text_single_line = 0,
    text_search = 1,
    text_multi_line = 2,
    text_decimal = 3,
    text_number_pair = 4,
    text_expression = 5,
    text_timecode = 6,
    text_pattern = 7,
    text_word_wrap = 8,
};

inline constexpr int32_t style_error = 16;
inline constexpr int32_t style_warning = 18;
inline constexpr int32_t style_label_picture = 95;
inline constexpr int32_t style_cancel_search = 178;
inline constexpr int32_t style_search = 179;
inline constexpr int32_t style_search_field = 180;

class label : public item {
public:
    label(std::string name, int32_t id);
    label(const label& other);
    label& operator=(label&& other) noexcept;
    ~label() override;

    int32_t type() const override { return type_label; }
    void set_label(const std::string& text) override;
    point size() const override;
    void compute_size() override;
    std::istream& load(std::istream& in) override;
    std::ostream& save(std::ostream& out) const override;
    void init_vertex_buffer() override;
    void on_draw(point origin, float alpha) override;
    void invalidate_cache(point origin, float alpha) override;
    bool key_event(int32_t key, vglui::key_state key_state) override;
    bool char_event(char character) override;
    bool mouse_event(const vglui::mouse_event& mouse) override;
    void mouse_enter(point local) override;
    void mouse_leave() override;
    void focus_lost(item* new_focus) override;
    void process_event(const event& value) override;

    // Replaces the text and lays it out, even when it is unchanged.
    void set_text(const std::string& text);
    // The text (the item's label; inside this class the name label() is the class's own).
    const std::string& text() const { return label_; }
    void set_text_mode(int32_t mode);
    void set_text_mode(int32_t mode, const std::string& placeholder);
    int32_t text_mode() const { return text_mode_; }
    const std::string& placeholder_text() const { return placeholder_text_; }
    void set_editable(bool value);
    bool editable() const { return editable_; }
    // Starts (true) or commits (false) an edit; nothing when already in that state.
    void set_editing(bool value);
    bool editing() const { return editing_; }
    // The style id and its look (15 black frame, 16 error, 18 warning, 46 text only, 95, 180 search field;
    // any other id is a skin picture and takes the picture's size).
    void apply_style(int32_t id);
    // The pattern text mode 7 checks (ECMAScript, whole text). Compiled here once; a pattern that does not
    // compile is reported, refused (false) and the previous pattern stays. An empty pattern accepts all.
    bool set_validation_pattern(const std::string& pattern);
    const std::string& validation_pattern() const { return validation_pattern_; }
    // Replaces the selection by the text when the whole resulting text passes the mode's check; false when
    // refused (nothing changes then).
    bool insert_text(const std::string& text);

    // A character index of the text as (line, column) and back.
    void marker_to_line(int32_t marker, int32_t& line_index, int32_t& column) const;
    void line_to_marker(int32_t line_index, int32_t column, int32_t& marker) const;

    const std::vector<label_line>& lines() const { return label_text_lines_; }
    int32_t anchor() const { return anchor_pos_; }
    int32_t caret() const { return caret_pos_; }
    void set_selection(int32_t anchor, int32_t caret);
    int32_t blink_counter() const { return blink_counter_; }
    bool char_input_blocked() const { return char_input_blocked_; }
    // The parts of a search field: none (the mouse is outside), the clear button, the search icon, the text.
    static constexpr int32_t search_part_none = 0;
    static constexpr int32_t search_part_clear = 1;
    static constexpr int32_t search_part_icon = 2;
    static constexpr int32_t search_part_text = 3;
    int32_t search_hover_part() const { return search_hover_part_; }
    // The search-field part at a point relative to the label (never search_part_none).
    int32_t search_hit_test(point local) const;

    // Checks of the number modes (an empty text passes).
    static bool is_number(const std::string& text);
    static bool is_number_pair(const std::string& text);

    // Makes "<label>" read back as a label.
    static void register_tags();

private:
    // The lines of one paragraph (no line feed in it), word-wrapped in mode 8.
    void layout_paragraph(const std::string& paragraph, std::vector<std::string>& out) const;
    // Every paragraph's lines in order (modes 2 and 8), or the one line of the other modes.
    std::vector<std::string> layout_strings(const std::string& text) const;
    int32_t string_width(const std::string& text) const;
    bool multi_line() const { return text_mode_ == text_multi_line || text_mode_ == text_word_wrap; }
    void search_field_press(point local);
    int32_t character_at(point local) const;
    void select_word_at(point local);
    void changed_by_typing();
    int32_t line_left(size_t line) const;

    bool editable_ = false;
    bool editing_ = false;
    bool char_input_blocked_ = true;
    std::vector<label_line> label_text_lines_;
    int32_t anchor_pos_ = 0;
    int32_t caret_pos_ = 0;
    int32_t blink_counter_ = 0;
    bool mouse_selecting_ = false;
    int32_t text_mode_ = text_single_line;
    std::string validation_pattern_;
    std::unique_ptr<std::regex> validation_regex_;
    std::string placeholder_text_ = "Search";
    std::unique_ptr<gl::gl_vertex_array<gl::gl_vertex_v2f>> vertices_;
    int32_t search_hover_part_ = search_part_none;
};

} // namespace vesk::vglui
