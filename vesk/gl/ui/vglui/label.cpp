#include "vesk/gl/ui/vglui/label.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/font/font_manager.h"
#include "vesk/gl/ui/vglui/container.h"
#include "vesk/gl/ui/vglui/item_factory.h"
#include "vesk/gl/ui/vglui/item_host.h"
#include "vesk/gl/ui/vglui/item_xml_helpers.h"

#include <GL/glew.h>

#include <algorithm>
#include <istream>
#include <ostream>

namespace vesk::vglui {

namespace label_parts {

std::vector<std::string> split_paragraphs(const std::string& text)
{
    std::vector<std::string> paragraphs;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            paragraphs.push_back(text.substr(start));
            return paragraphs;
        }
        paragraphs.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

} // namespace label_parts

label::label(std::string name, int32_t id) : item(name, id)
{
    apply_style(style_none);
    text_mode_ = text_single_line;
    set_text(name);
    if (use_label_as_tooltip_)
        set_tooltip(name);
}

label::label(const label& other)
    : item(other), editable_(other.editable_), editing_(other.editing_), char_input_blocked_(other.char_input_blocked_),
      label_text_lines_(other.label_text_lines_), anchor_pos_(other.anchor_pos_), caret_pos_(other.caret_pos_),
      blink_counter_(other.blink_counter_), mouse_selecting_(other.mouse_selecting_), text_mode_(other.text_mode_),
      validation_pattern_(other.validation_pattern_), placeholder_text_(other.placeholder_text_),
      search_hover_part_(other.search_hover_part_)
{
    if (other.validation_regex_)
        validation_regex_ = std::make_unique<std::regex>(*other.validation_regex_);
    // The copy builds its own vertex buffer on its first draw.
    buffers_ready_ = false;
    cache_dirty_ = true;
}

label& label::operator=(label&& other) noexcept
{
    if (this == &other)
        return *this;
    label_ = std::move(other.label_);
    display_label_ = std::move(other.display_label_);
    previous_label_ = std::move(other.previous_label_);
    label_size_ = other.label_size_;
    size_ = other.size_;
    style_ = other.style_;
    skinless_ = other.skinless_;
    label_text_lines_ = std::move(other.label_text_lines_);
    editable_ = other.editable_;
    editing_ = other.editing_;
    char_input_blocked_ = other.char_input_blocked_;
    anchor_pos_ = other.anchor_pos_;
    caret_pos_ = other.caret_pos_;
    blink_counter_ = other.blink_counter_;
    mouse_selecting_ = other.mouse_selecting_;
    text_mode_ = other.text_mode_;
    validation_pattern_ = other.validation_pattern_;
    validation_regex_ = std::move(other.validation_regex_);
    placeholder_text_ = other.placeholder_text_;
    search_hover_part_ = other.search_hover_part_;
    vertices_.reset();
    buffers_ready_ = false;
    cache_dirty_ = true;
    return *this;
}

label::~label()
{
    vertices_.reset();
}

void label::register_tags()
{
    register_item_creator("<label>", [] { return new label("", invalid_id); });
}

// --- Text and layout --------------------------------------------------------------------------------------

void label::set_label(const std::string& text)
{
    if (editable_ && editing_)
        return;
    if (text == label_)
        return;
    set_text(text);
    if (use_label_as_tooltip_)
        set_tooltip(text);
}

int32_t label::string_width(const std::string& text) const
{
    return font::font_manager::instance()->get_text_width(text, font_);
}

void label::layout_paragraph(const std::string& paragraph, std::vector<std::string>& out) const
{
    VESK_ASSERT(paragraph.find('\n') == std::string::npos, "s.find( '\\n' ) == ::std::string::npos");
    if (text_mode_ != text_word_wrap) {
        out.push_back(paragraph);
        return;
    }
    const int32_t w = size().x;
    const int32_t o = string_width("O");
    if (string_width(paragraph) < w - 2 * o) {
        out.push_back(paragraph);
        return;
    }
    const size_t length = paragraph.size();
    size_t pos = 0;
    while (pos < length) {
        size_t remembered = pos;
        size_t segment_end = pos;
        int words = 0;
        for (;;) {
            const size_t space = paragraph.find(' ', segment_end);
            const size_t end = space == std::string::npos ? length : space + 1;
            ++words;
            if (string_width(paragraph.substr(pos, end - pos)) < w - o) {
                remembered = end;
                segment_end = end;
                if (end >= length) {
                    out.push_back(paragraph.substr(pos));
                    pos = length;
                    break;
                }
                continue;
            }
            if (words >= 2) {
                out.push_back(paragraph.substr(pos, remembered - pos));
                pos = remembered;
                break;
            }
            // One word alone is too wide: cut it by characters.
            size_t start = pos;
            for (size_t j = pos + 1; j <= end; ++j) {
                if (string_width(paragraph.substr(start, j - start)) >= w - 2 * o) {
                    out.push_back(paragraph.substr(start, j - start));
                    start = j;
                }
            }
            if (start == pos) {
                out.push_back(paragraph.substr(pos, end - pos));
                start = end;
            }
            pos = start;
            break;
        }
    }
}

std::vector<std::string> label::layout_strings(const std::string& text) const
{
    std::vector<std::string> strings;
    if (multi_line()) {
        for (const std::string& paragraph : label_parts::split_paragraphs(text))
            layout_paragraph(paragraph, strings);
    } else {
        std::string single = text;
        std::replace(single.begin(), single.end(), '\n', ' ');
        strings.push_back(std::move(single));
    }
    return strings;
}

void label::set_text(const std::string& text)
{
    label_ = text;
    display_label_ = text;
    label_text_lines_.clear();
    int32_t widest = 0;
    for (std::string& line_text : layout_strings(text)) {
        label_line line;
        line.width = string_width(line_text);
        line.label_string_ = std::move(line_text);
        widest = std::max(widest, line.width);
        label_text_lines_.push_back(std::move(line));
    }
    label_size_ = {widest, static_cast<int32_t>(label_text_lines_.size()) * font_height() + 4};
    mark_dirty();
    compute_size();
}

void label::set_text_mode(int32_t mode)
{
    text_mode_ = mode;
    if (!(editable_ && editing_))
        set_text(label_);
}

void label::set_text_mode(int32_t mode, const std::string& placeholder)
{
    placeholder_text_ = placeholder;
    set_text_mode(mode);
}

void label::set_editable(bool value)
{
    editable_ = value;
    cursor_ = value ? cursor_text : cursor_arrow;
}

bool label::set_validation_pattern(const std::string& pattern)
{
    if (pattern.empty()) {
        validation_pattern_.clear();
        validation_regex_.reset();
        return true;
    }
    try {
        auto compiled = std::make_unique<std::regex>(pattern, std::regex::ECMAScript);
        validation_pattern_ = pattern;
        validation_regex_ = std::move(compiled);
        return true;
    } catch (const std::regex_error& error) {
        log_error << log_module("vglui") << "label \"" << string_id_ << "\": the validation pattern \"" << pattern
                  << "\" is not a valid regular expression (" << error.what()
                  << "); the previous pattern stays, correct the pattern" << log_end();
        return false;
    }
}

void label::apply_style(int32_t id)
{
    switch (id) {
    case style_button_clip:
    case style_error:
    case style_warning:
    case style_none:
    case style_label_picture: skinless_ = true; break;
    case style_search_field:
        skinless_ = true;
        alignment_ = {1, 0};
        break;
    default:
        skinless_ = false;
        if (const gl::texture_rectangle* picture = host().skin_texture(id, 1);
            picture && picture->width() > 0 && picture->height() > 0)
            set_size(picture->width(), picture->height());
        break;
    }
    style_ = id;
    mark_dirty();
}

// --- Size -------------------------------------------------------------------------------------------------

point label::size() const
{
    if (editable_ && editing_)
        return {std::max(size_.x, label_size_.x + 8), std::max(size_.y, label_size_.y)};
    return size_;
}

void label::compute_size()
{
    if (size_locked_)
        return;
    size_locked_ = true;
    if (auto_size_) {
        size_ = {label_size_.x + 8, label_size_.y};
        size_.x = std::min(std::max(size_.x, min_size_.x), max_size_.x);
        size_.y = std::min(std::max(size_.y, min_size_.y), max_size_.y);
    }
    size_locked_ = false;
    mark_dirty();
    if (parent_)
        static_cast<item*>(parent_)->compute_size();
}

// --- Marker mapping ---------------------------------------------------------------------------------------

void label::marker_to_line(int32_t marker, int32_t& line_index, int32_t& column) const
{
    VESK_ASSERT(marker >= 0 && static_cast<size_t>(marker) <= label_.length(), "label_marker_pos <= label_.length()");
    marker = std::clamp<int32_t>(marker, 0, static_cast<int32_t>(label_.length()));
    if (!multi_line()) {
        line_index = 0;
        column = marker;
        return;
    }
    int32_t position = 0;
    int32_t index = 0;
    for (const std::string& paragraph : label_parts::split_paragraphs(label_)) {
        std::vector<std::string> strings;
        layout_paragraph(paragraph, strings);
        for (const std::string& text : strings) {
            const int32_t end = position + static_cast<int32_t>(text.size());
            if (marker <= end) {
                line_index = index;
                column = marker - position;
                VESK_ASSERT(static_cast<size_t>(line_index) < label_text_lines_.size(),
                            "line_index < label_text_lines_.size()");
                return;
            }
            position = end;
            ++index;
        }
        position += 1; // the line feed
    }
    line_index = std::max(index - 1, 0);
    column = 0;
}

void label::line_to_marker(int32_t line_index, int32_t column, int32_t& marker) const
{
    VESK_ASSERT(line_index >= 0 && static_cast<size_t>(line_index) < label_text_lines_.size(),
                "line_index < label_text_lines_.size()");
    if (!multi_line()) {
        marker = std::clamp<int32_t>(column, 0, static_cast<int32_t>(label_.length()));
        return;
    }
    int32_t position = 0;
    int32_t index = 0;
    for (const std::string& paragraph : label_parts::split_paragraphs(label_)) {
        std::vector<std::string> strings;
        layout_paragraph(paragraph, strings);
        for (const std::string& text : strings) {
            if (index == line_index) {
                VESK_ASSERT(column >= 0 && static_cast<size_t>(column) <= text.length(),
                            "label_index <= label_text_lines_[line_index].label_string_.length()");
                marker = position + std::clamp<int32_t>(column, 0, static_cast<int32_t>(text.size()));
                return;
            }
            position += static_cast<int32_t>(text.size());
            ++index;
        }
        position += 1;
    }
    marker = static_cast<int32_t>(label_.length());
}

void label::set_selection(int32_t anchor, int32_t caret)
{
    const int32_t length = static_cast<int32_t>(label_.length());
    anchor_pos_ = std::clamp(anchor, 0, length);
    caret_pos_ = std::clamp(caret, 0, length);
}

// --- Mouse outside editing, hover, focus, events ----------------------------------------------------------

int32_t label::search_hit_test(point local) const
{
    const gl::texture_rectangle* clear = host().skin_texture(style_cancel_search, 1);
    const gl::texture_rectangle* search = host().skin_texture(style_search, 1);
    if (!clear || !search)
        return search_part_text;
    const int32_t wc = clear->width(), ws = search->width(), w = width(), h = height();
    const bool inside_height = local.y > 0 && local.y < h;
    if (inside_height && w - 3 - 5 - ws - wc < local.x && local.x < w - ws)
        return search_part_clear;
    if (inside_height && w - 3 - ws < local.x && local.x < w)
        return search_part_icon;
    return search_part_text;
}

void label::search_field_press(point local)
{
    switch (search_hit_test(local)) {
    case search_part_clear:
        set_text("");
        send_rename_event();
        set_editing(false);
        break;
    case search_part_text: set_editing(true); break;
    default: break;
    }
}

void label::mouse_enter(point local)
{
    item::mouse_enter(local);
    if (style_ == style_search_field) {
        search_hover_part_ = search_hit_test(local);
        host().set_cursor(search_hover_part_ == search_part_text ? cursor_text : cursor_arrow);
    }
}

void label::mouse_leave()
{
    item::mouse_leave();
    if (style_ == style_search_field) {
        search_hover_part_ = search_part_none;
        host().set_cursor(cursor_arrow);
    }
}

void label::focus_lost(item* new_focus)
{
    if (focused_)
        set_editing(false);
    item::focus_lost(new_focus);
}

void label::process_event(const event& value)
{
    if (value.id == id_ && value.event_type == event_rename)
        set_label(value.s_value);
}

// --- Text form --------------------------------------------------------------------------------------------

std::ostream& label::save(std::ostream& out) const
{
    out << "<label>\n<label_item> ";
    item::save(out);
    out << " </label_item> <editable> " << (editable_ ? 1 : 0) << " </editable> ";
    for (const label_line& line : label_text_lines_) {
        out << "<label_info_item>\n\n<label_name>\n"
            << line.label_string_ << "\n</label_name>\n\n<label_width>\n"
            << line.width << " </label_width> </label_info_item>\n";
    }
    out << "<text_mode> " << text_mode_ << " </text_mode> </label>\n";
    return out;
}

std::istream& label::load(std::istream& in)
{
    const std::streampos start = in.tellg();
    std::string token;
    if (!(in >> token) || token != "<label>") {
        in.clear();
        in.seekg(start);
        return in;
    }
    label_text_lines_.clear();
    while (in >> token && token != "</label>") {
        if (token == "<label_item>") {
            item::load(in);
            xml_text::expect_close(in, "</label_item>", __FILE__, __LINE__);
        } else if (token == "<label_info_item>") {
            label_line line;
            in >> token;
            if (token == "<label_name>") {
                std::string text;
                while (std::getline(in, text) && text.empty()) {
                }
                if (text != "</label_name>") {
                    line.label_string_ = text;
                    xml_text::expect_close(in, "</label_name>", __FILE__, __LINE__);
                }
                in >> token;
            }
            if (token == "<label_width>") {
                in >> line.width;
                xml_text::expect_close(in, "</label_width>", __FILE__, __LINE__);
            }
            label_text_lines_.push_back(std::move(line));
            xml_text::expect_close(in, "</label_info_item>", __FILE__, __LINE__);
        } else if (token == "<text_mode>") {
            in >> text_mode_;
            xml_text::expect_close(in, "</text_mode>", __FILE__, __LINE__);
        } else if (token == "<editable>") {
            int32_t flag = 0;
            in >> flag;
            editable_ = flag != 0;
            xml_text::expect_close(in, "</editable>", __FILE__, __LINE__);
        }
    }
    xml_text::check_close(in ? token : std::string(), "</label>", __FILE__, __LINE__);
    mark_dirty();
    return in;
}

} // namespace vesk::vglui
