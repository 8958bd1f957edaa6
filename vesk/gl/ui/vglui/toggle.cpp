#include "vesk/gl/ui/vglui/toggle.h"

#include "vesk/core/assert.h"
#include "vesk/font/font_manager.h"
#include "vesk/gl/ui/vglui/container.h"
#include "vesk/gl/ui/vglui/item_factory.h"
#include "vesk/gl/ui/vglui/item_host.h"
#include "vesk/gl/ui/vglui/item_xml_helpers.h"
#include "vesk/gl/ui/vglui/label.h"
#include "vesk/gl/ui/vglui/pop_up_widget.h"

#include <algorithm>
#include <istream>
#include <ostream>

namespace vesk::vglui {

toggle::toggle(std::string name, int32_t id, bool value) : item(std::move(name), id), value_(value)
{
    style_ = style_button_clip;
    auto_size_ = false;
}

toggle::~toggle()
{
    if (label_editor_w_) {
        if (host().pop_up() == label_editor_w_)
            host().set_pop_up(nullptr, nullptr);
        delete label_editor_w_;
        label_editor_w_ = nullptr;
    }
    vertices_.reset();
}

void toggle::register_tags()
{
    register_item_creator("<toggle>", [] { return new toggle("", invalid_id, false); });
}

void toggle::set_value(bool value)
{
    if (value_ != value)
        mark_dirty();
    value_ = value;
}

void toggle::apply_style(int32_t style)
{
    static constexpr int32_t skinless_styles[] = {7, 15, 16, 18, 46, 57, 78, 108, 122, 123, 166, 176, 177};
    if (std::find(std::begin(skinless_styles), std::end(skinless_styles), style) != std::end(skinless_styles)) {
        skinless_ = true;
    } else {
        skinless_ = false;
        if (const gl::texture_rectangle* picture = host().skin_texture(style, 1);
            picture && picture->width() > 0 && picture->height() > 0)
            set_size(picture->width(), picture->height());
    }
    style_ = style;
    mark_dirty();
}

void toggle::set_texture(const gl::texture_rectangle& picture, double scale)
{
    picture_ = picture;
    const double clamped = std::clamp(scale, 0.0, 1.0);
    if (clamped != picture_scale_) {
        picture_scale_ = clamped;
        compute_size();
    }
}

void toggle::set_icon(bool shown, int32_t element, int32_t width_p, int32_t height_p)
{
    icon_shown_ = shown;
    icon_element_ = element;
    icon_size_ = {width_p, height_p};
    compute_size();
}

// --- Size and label -----------------------------------------------------------------------------------------

void toggle::compute_size()
{
    if (computing_size_)
        return;
    computing_size_ = true;
    if (auto_size_) {
        int32_t w = text_width(label_) + 8;
        if (picture_.is_valid() && size_.y < w - 8)
            w += size_.y + 4;
        if (icon_shown_)
            w += icon_size_.x + 4;
        size_.x = std::min(std::max(w, min_size_.x), max_size_.x);
    }
    update_label();
    computing_size_ = false;
    mark_dirty();
    if (parent_)
        static_cast<item*>(parent_)->compute_size();
}

void toggle::update_label()
{
    display_label_ = label_;
    label_size_ = {text_width(display_label_), font_height()};
    int32_t available = width();
    if (picture_at_left())
        available -= height() + 4;
    if (icon_shown_)
        available -= icon_size_.x + 4;
    const int32_t ellipsis = text_width("...");
    const int32_t room = available - 8;
    if (label_size_.x > room && ellipsis <= room) {
        while (!display_label_.empty() && label_size_.x + ellipsis > room) {
            display_label_.pop_back();
            label_size_.x = text_width(display_label_);
        }
        display_label_ += "...";
        label_size_.x += ellipsis;
    } else if (ellipsis > room && !display_label_.empty()) {
        display_label_.clear();
        label_size_.x = 0;
    }
}

// --- Input --------------------------------------------------------------------------------------------------

bool toggle::on_icon(point local) const
{
    const int32_t w = width(), h = height();
    const int32_t iw = std::min(w - 8, icon_size_.x), ih = std::min(h - 4, icon_size_.y);
    return w - iw - 4 < local.x && local.x < w - 4 && h / 2 - ih / 2 < local.y && local.y < h / 2 + ih / 2;
}

void toggle::mouse_enter(point local)
{
    mouse_over_ = true;
    if (icon_shown_)
        mouse_over_icon_ = on_icon(local);
    mark_dirty();
}

void toggle::mouse_leave()
{
    mouse_over_ = false;
    mouse_over_icon_ = false;
    mark_dirty();
}

bool toggle::mouse_event(const vglui::mouse_event& mouse)
{
    if (mouse.button != mouse_button::left)
        return false;
    const point local = mouse.local_position;
    mark_dirty();
    switch (mouse.state) {
    case mouse_state::press:
        icon_hot_ = icon_pressed_ = pressed_ = false;
        if (icon_shown_ && on_icon(local)) {
            icon_hot_ = icon_pressed_ = true;
            return true;
        }
        pressed_ = true;
        if (action_on_mouse_down_) {
            switch_value();
            raise_value_changed();
        }
        return true;
    case mouse_state::double_click:
        icon_hot_ = icon_pressed_ = pressed_ = false;
        if (icon_shown_ && on_icon(local)) {
            icon_hot_ = icon_pressed_ = true;
            return true;
        }
        if (editable_)
            start_label_editing();
        return true;
    case mouse_state::release:
        if (icon_pressed_ && icon_hot_) {
            event clicked(type(), id_);
            clicked.event_type = event_button_pressed;
            clicked.b_value = value_;
            send_event(std::move(clicked));
        } else if (!action_on_mouse_down_ && pressed_) {
            switch_value();
            raise_value_changed();
        }
        icon_hot_ = icon_pressed_ = pressed_ = false;
        return true;
    case mouse_state::drag:
        if (icon_pressed_)
            icon_hot_ = on_icon(local);
        else
            pressed_ = local.x >= 0 && local.x <= width() && local.y >= 0 && local.y <= height();
        return true;
    default: return false;
    }
}

bool toggle::key_event(int32_t key, vglui::key_state key_state)
{
    if (item::key_event(key, key_state))
        return true;
    if (key_state == key_state::pressed && editable_ && key == key_f2) {
        const system::key_modifiers_state mods = host().key_modifiers();
        if (!mods.ctrl && !mods.alt && !mods.shift)
            start_label_editing();
    }
    return false;
}

// --- Value and events ---------------------------------------------------------------------------------------

bool toggle::switch_value()
{
    value_ = !value_;
    mark_dirty();
    return value_;
}

void toggle::raise_value_changed()
{
    event changed(type(), id_);
    changed.string_id = string_id_;
    changed.event_type = event_value_changed;
    changed.b_value = value_;
    if (undo_flags_ & undo_value) {
        event undo(type(), id_);
        undo.string_id = string_id_;
        undo.event_type = event_value_changed;
        undo.b_value = !value_;
        auto redo = std::make_unique<event>(undo);
        redo->b_value = value_;
        changed.undo_event = std::make_unique<event>(std::move(undo));
        changed.redo_event = std::move(redo);
    }
    send_event(std::move(changed));
}

void toggle::raise_rename()
{
    event renamed(type(), id_);
    renamed.string_id = string_id_;
    renamed.event_type = event_rename;
    renamed.s_value = label_;
    renamed.s_data = previous_label_;
    if (undo_flags_ & undo_rename) {
        event undo(type(), id_);
        undo.string_id = string_id_;
        undo.event_type = event_rename;
        undo.s_value = previous_label_;
        auto redo = std::make_unique<event>(undo);
        redo->s_value = label_;
        redo->s_data = previous_label_;
        renamed.undo_event = std::make_unique<event>(std::move(undo));
        renamed.redo_event = std::move(redo);
    }
    send_event(std::move(renamed));
}

void toggle::process_event(const event& value)
{
    if (value.id != id_)
        return;
    if (value.event_type == event_value_changed)
        set_value(value.b_value);
    else if (value.event_type == event_rename)
        set_label(value.s_value);
}

// --- Label editor -------------------------------------------------------------------------------------------

void toggle::start_label_editing()
{
    if (editing_ || !editable_)
        return;
    VESK_ASSERT(label_editor_w_ == nullptr, "label_editor_w_ == 0");
    editing_ = true;
    previous_label_ = label_;

    auto* editor = new vglui::label(label_, invalid_id);
    editor->set_editable(true);
    editor->set_cursor(cursor_text);
    editor->set_editing(true);
    editor->set_auto_size(true);
    editor->set_auto_size(false);
    editor->set_callback([this](const event& e) { on_label_editor_event(e); });

    label_editor_w_ = new pop_up_widget(this);
    label_editor_w_->set_callback([this](const event& e) { on_label_editor_event(e); });
    label_editor_w_->set_margin(0);
    label_editor_w_->insert_item(editor);
    const point global = global_position();
    const int32_t w = width(), h = height();
    label_editor_w_->set_position(std::max(global.x, global.x + w / 2 - editor->width() / 2),
                                  global.y + h / 2 - editor->height() / 2);
    item_host& hst = host();
    hst.set_pop_up(label_editor_w_, this);
    if (hst.focused_item() != editor)
        hst.set_focus(editor);
}

void toggle::on_label_editor_event(const event& value)
{
    if (value.event_type != event_rename && value.event_type != event_hide)
        return;
    item_host& hst = host();
    if (label_editor_w_) {
        pop_up_widget* editor = label_editor_w_;
        label_editor_w_ = nullptr;
        if (hst.pop_up() == editor)
            hst.set_pop_up(nullptr, nullptr);
        delete editor;
    }
    if (!hst.focused_item())
        focus_gained(this);
    editing_ = false;
    if (value.event_type == event_rename) {
        set_label(value.s_value);
        raise_rename();
    }
}

// --- Text form ----------------------------------------------------------------------------------------------

std::ostream& toggle::save(std::ostream& out) const
{
    out << "<toggle>\n<toggle_item> ";
    item::save(out);
    out << " </toggle_item> <value> " << (value_ ? 1 : 0) << " </value> <action_on_mouse_down> "
        << (action_on_mouse_down_ ? 1 : 0) << " </action_on_mouse_down> <editable> " << (editable_ ? 1 : 0)
        << " </editable> </toggle>\n";
    return out;
}

std::istream& toggle::load(std::istream& in)
{
    const std::streampos start = in.tellg();
    std::string token;
    if (!(in >> token) || token != "<toggle>") {
        in.clear();
        in.seekg(start);
        return in;
    }
    while (in >> token && token != "</toggle>") {
        int32_t flag = 0;
        if (token == "<toggle_item>") {
            item::load(in);
            xml_text::expect_close(in, "</toggle_item>", __FILE__, __LINE__);
        } else if (token == "<value>") {
            in >> flag;
            value_ = flag != 0;
            xml_text::expect_close(in, "</value>", __FILE__, __LINE__);
        } else if (token == "<action_on_mouse_down>") {
            in >> flag;
            action_on_mouse_down_ = flag != 0;
            xml_text::expect_close(in, "</action_on_mouse_down>", __FILE__, __LINE__);
        } else if (token == "<editable>") {
            in >> flag;
            editable_ = flag != 0;
            xml_text::expect_close(in, "</editable>", __FILE__, __LINE__);
        }
    }
    xml_text::check_close(in ? token : std::string(), "</toggle>", __FILE__, __LINE__);
    mark_dirty();
    return in;
}

} // namespace vesk::vglui
