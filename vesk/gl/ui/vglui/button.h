#pragma once

// vglui::button: the push button (item type 2). Its style picks the look: the stretched three-part skin
// picture (style 1, the default), a framed flat box (15), a plain flat box (46), a picture of the caller's
// choice (-1) or any other skin element drawn at the button's size. A click raises button_pressed
// (event kind 0); the click can act on the press instead of the release, and can repeat on every drawn
// frame while the button is held down. An item that asks for confirmation raises its event only when
// the user accepts the confirmation box.
//
// vglui::sub_list_button: the fold triangle a list puts in front of a row with sub-rows; it reports the
// row index as the event id and the row's collapsed flag as the boolean value.
//
// Text form: "<button>" with "<button_item>" (the item block), "<action_on_mouse_down>",
// "<send_event_on_button_hold>"; a bare "<item>" block reads as the item part alone.
//
// Threads: the UI thread.

#include "vesk/gl/gl_vertex_array.h"
#include "vesk/gl/gl_vertex_layouts.h"
#include "vesk/gl/texture_rectangle.h"
#include "vesk/gl/ui/vglui/item.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vesk::vglui {

// What a confirming click asks the user: the box's title, text and place, and the event its "OK" answer
// (value 1, Return) sends; "Cancel" (value 0, Escape) sends nothing.
struct confirmation_request {
    std::string title;
    std::string text;
    int32_t id = invalid_id;
    point position;
    bool modal = true;
    event ok_event;
};

class button : public item {
public:
    button(std::string name, int32_t id);
    ~button() override;

    int32_t type() const override { return type_button; }
    std::istream& load(std::istream& in) override;
    std::ostream& save(std::ostream& out) const override;
    void init_vertex_buffer() override;
    void on_draw(point origin, float alpha) override;
    void invalidate_cache(point origin, float alpha) override;
    bool mouse_event(const vglui::mouse_event& mouse) override;
    // Raises the click, asking first when the item asks for confirmation.
    virtual void activate();

    void set_ask_confirmation(bool value) { ask_confirmation_ = value; }
    void set_confirmation_message(const std::string& text)
    {
        if (&text != &confirmation_message_)
            confirmation_message_ = text;
    }

    bool action_on_mouse_down() const { return action_on_mouse_down_; }
    void set_action_on_mouse_down(bool value) { action_on_mouse_down_ = value; }
    bool send_event_on_button_hold() const { return send_event_on_button_hold_; }
    void set_send_event_on_button_hold(bool value) { send_event_on_button_hold_ = value; }
    bool pressed() const { return pressed_; }
    point last_mouse_position() const { return last_mouse_position_; }
    void set_picture(const gl::texture_rectangle& picture) { picture_ = picture; }
    const gl::texture_rectangle& picture() const { return picture_; }

    // Who shows the confirmation box (the interface installs its message-box presenter). Without one a
    // confirming click is refused and reported: the action never runs unconfirmed.
    using confirmation_presenter = std::function<void(const confirmation_request&)>;
    static void set_confirmation_presenter(confirmation_presenter presenter);

    // Makes "<button>" and "<item>" read back as buttons.
    static void register_tags();

protected:
    // The button's click event: kind 0, the button's type and id.
    event click_event() const;
    // Own colour: the second colour while pressed, else the first.
    const rgba& own_color() const { return pressed_ ? second_color_ : foreground_color_; }
    bool hot() const { return mouse_over_ || drop_hover_; }
    void draw_label(point origin, float alpha);

    bool action_on_mouse_down_ = false;
    bool send_event_on_button_hold_ = false;
    point last_mouse_position_;
    std::unique_ptr<gl::gl_vertex_array<gl::gl_vertex_t2f_v2f>> vertices_;
    // The buffer was left unfilled by a batched draw (the batch builds its own strip): it is filled before
    // anything draws from it.
    bool vertices_unfilled_ = false;
    gl::texture_rectangle picture_{true};
    bool pressed_ = false;
};

class sub_list_button : public button {
public:
    sub_list_button(std::string name, int32_t id);
    ~sub_list_button() override;

    void init_vertex_buffer() override {}
    void invalidate_cache(point origin, float alpha) override { item::invalidate_cache(origin, alpha); }
    void on_draw(point origin, float alpha) override;
    void activate() override;

    int32_t row_index() const { return row_index_; }
    void set_row_index(int32_t value) { row_index_ = value; }
    bool collapsed() const { return collapsed_; }
    void set_collapsed(bool value) { collapsed_ = value; }

private:
    int32_t row_index_ = -1;
    bool collapsed_ = false;
};

} // namespace vesk::vglui
