#include "vesk/gl/ui/vglui/label.h"
#include "vesk/gl/ui/vglui/label_arithmetic.h"

#include "vesk/font/font_manager.h"
#include "vesk/gl/clipboard.h"
#include "vesk/gl/clipboard_data.h"
#include "vesk/gl/ui/vglui/item_host.h"
#include "vesk/timing/time.h"

#include <algorithm>
#include <cctype>

namespace vesk::vglui {

namespace label_editing_parts {

constexpr int32_t lkey_backspace = 8;
constexpr int32_t lkey_tab = 9;
constexpr int32_t lkey_enter = 13;
constexpr int32_t lkey_escape = 27;
constexpr int32_t lkey_space = 32;
constexpr int32_t lkey_end = 35;
constexpr int32_t lkey_home = 36;
constexpr int32_t lkey_left = 37;
constexpr int32_t lkey_up = 38;
constexpr int32_t lkey_right = 39;
constexpr int32_t lkey_down = 40;
constexpr int32_t lkey_delete = 46;
constexpr int32_t lkey_a = 65;
constexpr int32_t lkey_c = 67;
constexpr int32_t lkey_v = 86;

bool is_cut_separator(char c)
{
    return c == '\\' || c == '/' || c == ':' || c == ',' || c == '.' || c == ';' || c == ' ' || c == '\t';
}

bool is_timecode_text(const std::string& text)
{
    if (text.empty())
        return true;
    const char first = text[0];
    if (!(std::isdigit(static_cast<unsigned char>(first)) || first == '+' || first == '-' || first == ':' ||
          first == '.'))
        return false;
    int separators = (first == ':' || first == '.') ? 1 : 0;
    for (size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ':' || c == '.')
            ++separators;
        else if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return separators <= 3;
}

std::string replace_all(std::string text, char from, char to)
{
    std::replace(text.begin(), text.end(), from, to);
    return text;
}

} // namespace label_editing_parts

bool label::is_number(const std::string& text)
{
    if (text.empty())
        return true;
    int separators = 0;
    const char first = text[0];
    if (first == '.' || first == ',')
        ++separators;
    else if (!std::isdigit(static_cast<unsigned char>(first)) && first != '-')
        return false;
    for (size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' || c == ',')
            ++separators;
        else if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return separators <= 1;
}

bool label::is_number_pair(const std::string& text)
{
    const auto spaces = std::count(text.begin(), text.end(), ' ');
    if (spaces > 1)
        return false;
    if (spaces == 0)
        return is_number(text);
    const size_t space = text.find(' ');
    return is_number(text.substr(0, space)) && is_number(text.substr(space + 1));
}

// --- Entering and leaving -----------------------------------------------------------------------------------

void label::set_editing(bool value)
{
    if (value) {
        if (editing_)
            return;
        editing_ = true;
        char_input_blocked_ = true;
        previous_label_ = label_;
        blink_counter_ = 0;
        anchor_pos_ = 0;
        caret_pos_ = static_cast<int32_t>(label_.size());
        if (text_mode_ == text_number_pair) {
            const size_t space = label_.find(' ');
            if (space != std::string::npos)
                caret_pos_ = static_cast<int32_t>(space);
        }
        mouse_selecting_ = false;
        mark_dirty();
        compute_size();
        return;
    }
    if (!editing_)
        return;
    editing_ = false;
    std::string text = label_;
    if (text_mode_ == text_timecode) {
        timing::time start;
        if (!timing::time::from_string(previous_label_, start))
            start = timing::time();
        timing::time value_read = start;
        if (timing::time::from_string(text, value_read))
            text = value_read.to_string();
    } else if (text_mode_ == text_expression) {
        if (const auto value = label_arithmetic::evaluate(text))
            text = label_arithmetic::format_value(*value);
    }
    set_text(text);
    host().set_cursor(cursor_arrow);
    send_rename_event();
}

void label::changed_by_typing()
{
    if (text_mode_ == text_search)
        send_rename_event();
}

// --- Insertion ----------------------------------------------------------------------------------------------

bool label::insert_text(const std::string& text)
{
    using namespace label_editing_parts;
    const int32_t length = static_cast<int32_t>(label_.size());
    const int32_t first = std::clamp(std::min(anchor_pos_, caret_pos_), 0, length);
    const int32_t last = std::clamp(std::max(anchor_pos_, caret_pos_), 0, length);
    std::string result = label_;
    result.erase(static_cast<size_t>(first), static_cast<size_t>(last - first));
    std::string inserted = text;
    bool accepted = false;
    switch (text_mode_) {
    case text_single_line:
    case text_search:
        inserted = replace_all(inserted, '\n', ' ');
        accepted = true;
        break;
    case text_multi_line:
    case text_word_wrap: accepted = true; break;
    case text_decimal:
        inserted = replace_all(inserted, ',', '.');
        accepted = is_number(result.substr(0, first) + inserted + result.substr(first));
        break;
    case text_number_pair:
        inserted = replace_all(inserted, ',', '.');
        accepted = is_number_pair(result.substr(0, first) + inserted + result.substr(first));
        break;
    case text_expression:
        // The whole resulting text is checked, so a paste cannot feed anything else to the evaluator.
        inserted = replace_all(inserted, ',', '.');
        accepted = label_arithmetic::is_expression_text(result.substr(0, first) + inserted + result.substr(first));
        break;
    case text_timecode:
        inserted = replace_all(inserted, '.', ':');
        accepted = is_timecode_text(result.substr(0, first) + inserted + result.substr(first));
        break;
    case text_pattern:
        inserted = replace_all(inserted, '\n', ' ');
        accepted = !validation_regex_ ||
                   std::regex_match(result.substr(0, first) + inserted + result.substr(first), *validation_regex_);
        break;
    default: accepted = false; break;
    }
    if (!accepted)
        return false;
    result.insert(static_cast<size_t>(first), inserted);
    set_text(result);
    anchor_pos_ = caret_pos_ = first + static_cast<int32_t>(inserted.size());
    blink_counter_ = 0;
    changed_by_typing();
    return true;
}

bool label::char_event(char character)
{
    if (char_input_blocked_ || !(editable_ && editing_))
        return false;
    if (mouse_selecting_)
        return true;
    const system::key_modifiers_state modifiers = host().key_modifiers();
    const bool alt_gr = modifiers.ctrl && modifiers.alt;
    if ((!alt_gr && (modifiers.ctrl || modifiers.alt)) || static_cast<unsigned char>(character) < 32)
        return true;
    insert_text(std::string(1, character));
    return true;
}

// --- Keys ---------------------------------------------------------------------------------------------------

bool label::key_event(int32_t key, vglui::key_state key_state)
{
    using namespace label_editing_parts;
    const bool base = item::key_event(key, key_state);
    if (!(editable_ && editing_))
        return base;
    if (mouse_selecting_)
        return true;
    char_input_blocked_ = false;
    const int32_t remembered_blink = blink_counter_;
    blink_counter_ = 0;
    if (key_state != key_state::pressed && key_state != key_state::repeated)
        return true;

    const system::key_modifiers_state mods = host().key_modifiers();
    const bool plain = !mods.shift && !mods.alt;
    const int32_t length = static_cast<int32_t>(label_.size());
    anchor_pos_ = std::clamp(anchor_pos_, 0, length);
    caret_pos_ = std::clamp(caret_pos_, 0, length);

    if (key == lkey_escape) {
        label_ = previous_label_;
        display_label_ = previous_label_;
        previous_label_.clear();
        set_editing(false);
        return true;
    }
    if (key == lkey_enter) {
        if (mods.ctrl && multi_line())
            insert_text("\n");
        else
            set_editing(false);
        return true;
    }
    if (mods.ctrl && plain && (key == lkey_a || key == lkey_c || key == lkey_v)) {
        if (key == lkey_a) {
            anchor_pos_ = 0;
            caret_pos_ = length;
        } else if (key == lkey_c) {
            if (anchor_pos_ != caret_pos_) {
                const int32_t first = std::min(anchor_pos_, caret_pos_);
                const int32_t count = std::abs(anchor_pos_ - caret_pos_);
                gl::clipboard::instance()->set_content(gl::clipboard_data::from_text(
                    label_.substr(static_cast<size_t>(first), static_cast<size_t>(count))));
            }
        } else {
            const gl::clipboard_data& content = gl::clipboard::instance()->get_content();
            if (content.type_name() == gl::clipboard_data::text_type) {
                const std::string pasted = content.to_text();
                if (!pasted.empty())
                    insert_text(pasted);
            }
        }
        blink_counter_ = remembered_blink;
        return true;
    }

    int32_t caret_line = 0, caret_column = 0;
    marker_to_line(caret_pos_, caret_line, caret_column);
    const int32_t line_count = static_cast<int32_t>(label_text_lines_.size());
    auto line_length = [this](int32_t line) {
        return line >= 0 && line < static_cast<int32_t>(label_text_lines_.size())
                   ? static_cast<int32_t>(label_text_lines_[static_cast<size_t>(line)].label_string_.size())
                   : 0;
    };
    const char separator = text_mode_ == text_timecode ? ':' : ' ';
    const size_t first_space = label_.find(' ');
    const bool pair = text_mode_ == text_number_pair;
    std::string text = label_;
    bool text_changed = false;
    bool handled = true;

    // Caret movement by one step left or right (Ctrl: by word) within the lines.
    auto move_caret = [&](bool right) {
        const std::string& line_text =
            caret_line < line_count ? label_text_lines_[static_cast<size_t>(caret_line)].label_string_ : label_;
        int32_t column = caret_column;
        if (mods.ctrl) {
            if (!right) {
                if (column > 0) {
                    const size_t found = line_text.rfind(separator, static_cast<size_t>(column - 1));
                    int32_t target = found == std::string::npos ? 0 : static_cast<int32_t>(found) + 1;
                    if (target == column)
                        target = column - 1;
                    column = std::max(target, 0);
                }
            } else {
                const size_t found = line_text.find(separator, static_cast<size_t>(column));
                if (found == std::string::npos)
                    column = static_cast<int32_t>(line_text.size());
                else
                    column = static_cast<int32_t>(found) == column ? column + 1 : static_cast<int32_t>(found);
            }
            line_to_marker(caret_line, column, caret_pos_);
            return;
        }
        blink_counter_ = 0;
        if (!right) {
            if (column > 0)
                line_to_marker(caret_line, column - 1, caret_pos_);
            else if (caret_line > 0)
                line_to_marker(caret_line - 1, line_length(caret_line - 1), caret_pos_);
        } else {
            if (column < line_length(caret_line))
                line_to_marker(caret_line, column + 1, caret_pos_);
            else if (caret_line + 1 < line_count)
                line_to_marker(caret_line + 1, 0, caret_pos_);
        }
    };
    auto select_second_number = [&]() {
        anchor_pos_ = static_cast<int32_t>(first_space) + 1;
        caret_pos_ = length;
    };
    auto tab = [&]() {
        if (pair) {
            if (first_space == std::string::npos) {
                anchor_pos_ = 0;
                caret_pos_ = length;
            } else if (anchor_pos_ <= static_cast<int32_t>(first_space)) {
                select_second_number();
            } else {
                anchor_pos_ = 0;
                caret_pos_ = static_cast<int32_t>(first_space);
            }
            return true;
        }
        if (text_mode_ != text_timecode)
            return false;
        std::vector<int32_t> colons;
        for (int32_t i = 0; i < length; ++i)
            if (text[static_cast<size_t>(i)] == ':')
                colons.push_back(i);
        const int32_t fields = static_cast<int32_t>(colons.size()) + 1;
        int32_t field = 0;
        for (int32_t c : colons)
            if (c < anchor_pos_)
                ++field;
        int32_t target = mods.shift ? field - 1 : field + 1;
        if (target < 0)
            target = fields - 1;
        if (target >= fields)
            target = 0;
        anchor_pos_ = target == 0 ? 0 : colons[static_cast<size_t>(target - 1)] + 1;
        caret_pos_ = target == fields - 1 ? length : colons[static_cast<size_t>(target)];
        return true;
    };

    if (anchor_pos_ == caret_pos_) {
        const int32_t p = caret_pos_;
        switch (key) {
        case lkey_delete:
            if (pair && first_space != std::string::npos && p == static_cast<int32_t>(first_space))
                break;
            if (p < length) {
                text.erase(static_cast<size_t>(p), 1);
                text_changed = true;
            }
            break;
        case lkey_backspace:
            if (p == 0)
                break;
            if (pair && first_space != std::string::npos && p - 1 == static_cast<int32_t>(first_space))
                break;
            if (mods.ctrl && !pair) {
                int32_t cut = 0;
                for (int32_t i = length - 1; i >= 0; --i)
                    if (is_cut_separator(text[static_cast<size_t>(i)])) {
                        cut = i;
                        break;
                    }
                text.erase(static_cast<size_t>(cut));
                anchor_pos_ = caret_pos_ = cut;
            } else {
                text.erase(static_cast<size_t>(p - 1), 1);
                anchor_pos_ = caret_pos_ = p - 1;
            }
            text_changed = true;
            break;
        case lkey_tab: handled = tab(); break;
        case lkey_space:
            if (!pair) {
                handled = false;
                break;
            }
            if (first_space != std::string::npos && caret_pos_ <= static_cast<int32_t>(first_space))
                select_second_number();
            break;
        case lkey_home:
        case lkey_up:
            caret_pos_ = 0;
            if (!mods.shift)
                anchor_pos_ = 0;
            break;
        case lkey_end:
        case lkey_down:
            caret_pos_ = length;
            if (!mods.shift)
                anchor_pos_ = length;
            break;
        case lkey_left:
        case lkey_right:
            move_caret(key == lkey_right);
            if (!mods.shift)
                anchor_pos_ = caret_pos_;
            break;
        default: handled = false; break;
        }
    } else {
        const int32_t first = std::min(anchor_pos_, caret_pos_);
        const int32_t last = std::max(anchor_pos_, caret_pos_);
        switch (key) {
        case lkey_delete:
        case lkey_backspace:
            text.erase(static_cast<size_t>(first), static_cast<size_t>(last - first));
            anchor_pos_ = caret_pos_ = first;
            text_changed = true;
            break;
        case lkey_tab: handled = tab(); break;
        case lkey_space:
            if (!pair) {
                handled = false;
                break;
            }
            if (first_space != std::string::npos && anchor_pos_ <= static_cast<int32_t>(first_space))
                select_second_number();
            break;
        case lkey_home:
            if (mods.shift) {
                if (caret_pos_ == first)
                    caret_pos_ = 0;
                else
                    anchor_pos_ = 0;
            } else {
                anchor_pos_ = caret_pos_ = 0;
            }
            break;
        case lkey_end:
            if (mods.shift) {
                if (anchor_pos_ == last)
                    anchor_pos_ = length;
                else
                    caret_pos_ = length;
            } else {
                anchor_pos_ = caret_pos_ = length;
            }
            break;
        case lkey_up:
        case lkey_down:
            if (mods.shift) {
                const int32_t target = std::clamp(caret_line + (key == lkey_down ? 1 : -1), 0, line_count - 1);
                line_to_marker(target, std::min(caret_column, line_length(target)), caret_pos_);
            } else {
                anchor_pos_ = caret_pos_ = key == lkey_up ? first : last;
            }
            break;
        case lkey_left:
        case lkey_right:
            if (mods.shift)
                move_caret(key == lkey_right);
            else
                anchor_pos_ = caret_pos_ = key == lkey_left ? first : last;
            break;
        default: handled = false; break;
        }
    }
    if (!handled) {
        blink_counter_ = remembered_blink;
        return true;
    }
    if (text_changed) {
        const int32_t anchor = anchor_pos_, caret = caret_pos_;
        set_text(text);
        set_selection(anchor, caret);
        changed_by_typing();
    }
    mark_dirty();
    return true;
}

// --- Mouse --------------------------------------------------------------------------------------------------

int32_t label::line_left(size_t line) const
{
    const int32_t w = size().x;
    const int32_t line_width = line < label_text_lines_.size() ? label_text_lines_[line].width : 0;
    switch (alignment_.x) {
    case 0: return static_cast<int32_t>(w * 0.5 - line_width / 2.0);
    case 2: return std::max(w - line_width, 4);
    default: return 4;
    }
}

int32_t label::character_at(point local) const
{
    if (label_text_lines_.empty())
        return 0;
    const int32_t k = std::max(font_height(), 1);
    const int32_t line = std::clamp(local.y / k, 0, static_cast<int32_t>(label_text_lines_.size()) - 1);
    const std::string& text = label_text_lines_[static_cast<size_t>(line)].label_string_;
    font::font_manager* fonts = font::font_manager::instance();
    int32_t x = line_left(static_cast<size_t>(line));
    int32_t column = 0;
    while (column < static_cast<int32_t>(text.size())) {
        const int32_t advance = fonts->get_text_width(text.substr(static_cast<size_t>(column), 1), font_);
        if (x + advance / 2 > local.x)
            break;
        x += advance;
        ++column;
    }
    int32_t marker = 0;
    line_to_marker(line, column, marker);
    return marker;
}

void label::select_word_at(point local)
{
    const char separator = text_mode_ == text_timecode ? ':' : ' ';
    const int32_t length = static_cast<int32_t>(label_.size());
    int32_t p = std::clamp(character_at(local), 0, length);
    // On a separator (or past the end): the word just before it.
    while (p > 0 && (p == length || label_[static_cast<size_t>(p)] == separator))
        --p;
    int32_t start = p, end = p;
    while (start > 0 && label_[static_cast<size_t>(start - 1)] != separator)
        --start;
    while (end < length && label_[static_cast<size_t>(end)] != separator)
        ++end;
    anchor_pos_ = start;
    caret_pos_ = end;
}

bool label::mouse_event(const vglui::mouse_event& mouse)
{
    const point local = mouse.local_position;
    if (!(editable_ && editing_)) {
        if (mouse.state != mouse_state::press || !editable_)
            return false;
        if (style_ == style_search_field) {
            if (search_hit_test(local) == search_part_icon)
                return false;
            search_field_press(local);
            return true;
        }
        host().set_cursor(cursor_text);
        set_editing(true);
        return true;
    }
    switch (mouse.state) {
    case mouse_state::press:
        if (style_ == style_search_field)
            search_field_press(local);
        if (!editing_)
            return true;
        anchor_pos_ = caret_pos_ = character_at(local);
        blink_counter_ = 0;
        mouse_selecting_ = true;
        return true;
    case mouse_state::drag:
    case mouse_state::release:
        if (!mouse_selecting_)
            return false;
        caret_pos_ = character_at(local);
        if (text_mode_ == text_number_pair) {
            const size_t space = label_.find(' ');
            if (space != std::string::npos) {
                const int32_t s = static_cast<int32_t>(space);
                caret_pos_ = anchor_pos_ <= s ? std::min(caret_pos_, s) : std::max(caret_pos_, s + 1);
            }
        }
        if (mouse.state == mouse_state::release)
            mouse_selecting_ = false;
        return true;
    case mouse_state::double_click: select_word_at(local); return true;
    default: return false;
    }
}

} // namespace vesk::vglui
