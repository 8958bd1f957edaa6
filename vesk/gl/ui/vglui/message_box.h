#pragma once

// vglui::message_box (type 20): the toolkit's dialog. A window with a title, an optional message text, an
// optional content item and a row of up to four answer buttons; the chosen answer comes back as events:
// first the chosen definition's own event (when it has one), then the box's result event (type 20, the box's
// id, the definition's value as an integer). The first answer closes the box (hides it); the interface fades
// it out and destroys it. Later clicks and keys do nothing.
//
// Answer buttons are described by button_definition (ui_records.h): a definition with an empty caption gets
// no button, but its key still chooses it. A box whose four captions are all empty gets one "Ok" button.
//
// Life: created with new, configured by its constructor, handed to show() (or directly to
// vglui_interface::show_message_box), which owns it from then on.
//
// Derived dialogs (the file dialog) use the bare constructor, fill definitions_ and the content themselves,
// call build_buttons, and override on_button_1 .. on_button_4 (and, as they need, key_event, hide,
// mouse_event, on_draw) to check or act before calling the base operation.
//
// Children, top to bottom: the text label (when the text is not empty), the content item (when given), the
// button row. Items the box makes for itself carry the no-id value and an empty name.
//
// Threads: the thread that runs the UI.

#include "vesk/gl/ui/vglui/event.h"
#include "vesk/gl/ui/vglui/ui_records.h"
#include "vesk/gl/ui/vglui/widget.h"

#include <array>
#include <cstdint>
#include <string>

namespace vesk::vglui {

class label;

class message_box : public widget {
public:
    static constexpr int32_t key_enter = 13;
    static constexpr int32_t key_escape = 27;
    static constexpr int32_t box_margin = 10;
    static constexpr int32_t box_item_spacing = 10;
    static constexpr const char* default_caption = "Ok";
    static constexpr const char* information_title = "Information Box";
    static constexpr const char* confirmation_title = "Confirmation Box";

    // Full constructors: title (also the window's name), message text, id, position, modal flag, the button
    // definitions in button order (the missing ones are empty), the content item (owned; may be null).
    message_box(std::string title, std::string text, int32_t id, point position, bool modal, button_definition b1,
                button_definition b2, button_definition b3, button_definition b4, item* content);
    message_box(std::string title, std::string text, int32_t id, point position, bool modal, button_definition b1,
                button_definition b2, button_definition b3, item* content);
    message_box(std::string title, std::string text, int32_t id, point position, bool modal, button_definition b1,
                button_definition b2, item* content);
    message_box(std::string title, std::string text, int32_t id, point position, bool modal, button_definition b1,
                item* content);
    // Bare: the name is the title, no text, four empty definitions, no children. For derived dialogs.
    message_box(std::string name, int32_t id, point position, bool modal);
    ~message_box() override;

    int32_t type() const override { return type_message_box; }
    // The container's key handling first; on a key press, the first definition (1 to 4) whose key equals
    // the key code is chosen and the key counts as handled.
    bool key_event(int32_t key, vglui::key_state key_state) override;

    // Choose definition 1 .. 4 (the received event is not used).
    virtual void on_button_1(const event& value);
    virtual void on_button_2(const event& value);
    virtual void on_button_3(const event& value);
    virtual void on_button_4(const event& value);

    // Builds the button row from the definitions, appends it to the box and returns it.
    widget* build_buttons();
    // Appends the multi-line text label when the text is not empty.
    void add_text_label();

    const std::string& title() const { return title_; }
    const std::string& text() const { return text_; }
    bool modal() const { return modal_; }
    item* content() const { return content_; }
    // True from construction until an answer was chosen.
    bool is_open() const { return open_; }
    // Definition 1 .. 4; null outside that range.
    const button_definition* definition(int32_t number) const;
    vglui::label* text_label() const { return text_label_; }
    widget* button_row() const { return button_row_; }

    // Hands the box to the interface (with the box's modal flag), centred or where it stands.
    static void show(message_box* box, bool centre);

    // A yes/no question answered as a button-pressed event of the control (id, string_id): yes carries
    // i_value yes_value and b_value true (Enter), no carries no_value and false (Escape).
    static void show_confirmation(int32_t id, std::string string_id, const char* text, int32_t yes_value,
                                  int32_t no_value, std::string yes_caption, std::string no_caption, bool fixed);

protected:
    // Chooses definition number (1 .. 4): its event, then the result event; closes the box. Once per box.
    void choose(int32_t number);

    std::string title_;
    std::string text_;
    bool modal_ = false;
    item* content_ = nullptr;
    std::array<button_definition, 4> definitions_;
    bool open_ = true;
    vglui::label* text_label_ = nullptr;
    widget* button_row_ = nullptr;

private:
    void setup_window();
    void build_children();
    // Calls the (overridable) handler of button number 1 .. 4; anything above 4 goes to the fourth.
    void press(int32_t number, const event& value);
};

// Shows a centred "Information Box" with one "OK" button (Enter).
void show_information_box(const char* text, bool fixed, bool modal);

// Installs the message-box presenters of the confirming button and combo (button::set_confirmation_presenter,
// combo::default_confirmation_hook): a modal "Confirmation Box" with "OK" (Enter) and "Cancel" (Escape). OK
// hands the held event back to the control that asked (its process_event applies it, then it is raised as
// the control's own event); Cancel sends nothing. The standard widgets' registration calls it.
void install_confirmation_presenters();

} // namespace vesk::vglui
