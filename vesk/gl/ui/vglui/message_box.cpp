#include "vesk/gl/ui/vglui/message_box.h"

#include "vesk/gl/ui/vglui/button.h"
#include "vesk/gl/ui/vglui/label.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"

#include <utility>

namespace vesk::vglui {

message_box::message_box(std::string title, std::string text, int32_t id, point position, bool modal,
                         button_definition b1, button_definition b2, button_definition b3, button_definition b4,
                         item* content)
    : widget(title, id, true, true, false, position), title_(std::move(title)), text_(std::move(text)), modal_(modal),
      content_(content), definitions_{std::move(b1), std::move(b2), std::move(b3), std::move(b4)}
{
    setup_window();
    build_children();
}

message_box::message_box(std::string title, std::string text, int32_t id, point position, bool modal,
                         button_definition b1, button_definition b2, button_definition b3, item* content)
    : message_box(std::move(title), std::move(text), id, position, modal, std::move(b1), std::move(b2), std::move(b3),
                  button_definition(), content)
{
}

message_box::message_box(std::string title, std::string text, int32_t id, point position, bool modal,
                         button_definition b1, button_definition b2, item* content)
    : message_box(std::move(title), std::move(text), id, position, modal, std::move(b1), std::move(b2),
                  button_definition(), button_definition(), content)
{
}

message_box::message_box(std::string title, std::string text, int32_t id, point position, bool modal,
                         button_definition b1, item* content)
    : message_box(std::move(title), std::move(text), id, position, modal, std::move(b1), button_definition(),
                  button_definition(), button_definition(), content)
{
}

message_box::message_box(std::string name, int32_t id, point position, bool modal)
    : widget(name, id, true, true, false, position), title_(std::move(name)), modal_(modal)
{
    setup_window();
}

message_box::~message_box()
{
    // The content is normally one of the children, which the container destroys; a content a derived
    // dialog took out of the box (or never inserted) is still the box's to delete.
    if (content_ && !contains(content_))
        delete content_;
    content_ = nullptr;
}

void message_box::setup_window()
{
    set_margin(box_margin);
    set_item_spacing(box_item_spacing);
    set_minimizable(false);
    restore();
    // The box is left only through its buttons.
    set_closable(false);
}

void message_box::build_children()
{
    add_text_label();
    if (content_)
        insert_item(content_);
    build_buttons();
}

void message_box::add_text_label()
{
    if (text_.empty())
        return;
    auto* text_item = new vglui::label("", invalid_id);
    text_item->set_text_mode(text_multi_line);
    text_item->set_text(text_);
    insert_item(text_item);
    text_label_ = text_item;
}

widget* message_box::build_buttons()
{
    auto* row = new widget("", invalid_id, true, false, true);
    row->set_layout(layout_horizontal);
    row->compute_size();

    bool any_caption = false;
    for (const button_definition& definition : definitions_)
        any_caption = any_caption || !definition.caption.empty();
    if (!any_caption)
        definitions_[0] = button_definition(default_caption, 0, event(), -1);

    for (int32_t number = 1; number <= 4; ++number) {
        const button_definition& definition = definitions_[size_t(number - 1)];
        if (definition.caption.empty())
            continue;
        auto* answer = new button(definition.caption, invalid_id);
        answer->set_callback([this, number](const event& value) { press(number, value); });
        row->insert_item(answer);
    }
    insert_item(row);
    button_row_ = row;
    return row;
}

const button_definition* message_box::definition(int32_t number) const
{
    if (number < 1 || number > 4)
        return nullptr;
    return &definitions_[size_t(number - 1)];
}

void message_box::on_button_1(const event&)
{
    choose(1);
}
void message_box::on_button_2(const event&)
{
    choose(2);
}
void message_box::on_button_3(const event&)
{
    choose(3);
}
void message_box::on_button_4(const event&)
{
    choose(4);
}

void message_box::press(int32_t number, const event& value)
{
    switch (number) {
    case 1: on_button_1(value); break;
    case 2: on_button_2(value); break;
    case 3: on_button_3(value); break;
    default: on_button_4(value); break;
    }
}

void message_box::choose(int32_t number)
{
    if (!open_ || number < 1 || number > 4)
        return;
    const button_definition& chosen = definitions_[size_t(number - 1)];
    if (chosen.has_event())
        send_event(chosen.event);
    event result(type(), id_, int(chosen.value));
    result.event_type = event_none;
    send_event(std::move(result));
    open_ = false;
    hide();
}

bool message_box::key_event(int32_t key, vglui::key_state key_state)
{
    const bool handled = widget::key_event(key, key_state);
    if (key_state != key_state::pressed)
        return handled;
    for (int32_t number = 1; number <= 4; ++number) {
        const button_definition& definition = definitions_[size_t(number - 1)];
        if (definition.key == -1 || definition.key != key)
            continue;
        press(number, event());
        return true;
    }
    return handled;
}

void message_box::show(message_box* box, bool centre)
{
    if (!box)
        return;
    vglui_interface::instance()->show_message_box(box, box->modal(), centre);
}

void message_box::show_confirmation(int32_t id, std::string string_id, const char* text, int32_t yes_value,
                                    int32_t no_value, std::string yes_caption, std::string no_caption, bool fixed)
{
    event question;
    question.event_type = event_button_pressed;
    question.id = id;
    question.string_id = std::move(string_id);
    event yes = question;
    yes.i_value = yes_value;
    yes.b_value = true;
    event no = question;
    no.i_value = no_value;
    no.b_value = false;
    auto* box = new message_box(confirmation_title, text ? text : "", invalid_id, point(0, 0), true,
                                button_definition(std::move(yes_caption), 1, std::move(yes), key_enter),
                                button_definition(std::move(no_caption), 0, std::move(no), key_escape), nullptr);
    box->set_fixed(fixed);
    show(box, true);
}

void show_information_box(const char* text, bool fixed, bool modal)
{
    auto* box = new message_box(message_box::information_title, text ? text : "", invalid_id, point(0, 0), modal,
                                button_definition("OK", 0, event(), message_box::key_enter), nullptr);
    box->set_fixed(fixed);
    message_box::show(box, true);
}

} // namespace vesk::vglui
