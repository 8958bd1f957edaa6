// The confirmation boxes of the standard widgets: a confirming button or combo holds its event back and asks
// through a modal "Confirmation Box"; the OK answer hands the event back to the control that asked.

#include "vesk/core/log_stream.h"
#include "vesk/gl/ui/vglui/button.h"
#include "vesk/gl/ui/vglui/combo.h"
#include "vesk/gl/ui/vglui/message_box.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"

#include <string>
#include <utility>

namespace vesk::vglui {

namespace message_box_confirmations_detail {

// The answer goes back to the control it belongs to, looked up when the answer comes (the control may be
// gone by then): its process_event applies the held change, then it raises the event as its own, so it
// reaches the control's callback or the application exactly as an unconfirmed action would. A control that
// cannot be found any more (or never had an id) leaves the event to the application.
void deliver_answer(const event& answer)
{
    vglui_interface* ui = vglui_interface::instance();
    item* control = nullptr;
    if (answer.id != invalid_id || !answer.string_id.empty())
        control = ui->get_item(answer.id, answer.string_id, answer.type);
    if (!control) {
        ui->post_event(answer);
        return;
    }
    control->process_event(answer);
    control->send_event(answer);
}

// Boxes live on the interface: without it (a panel driven by a stand-in host) there is nobody to ask, and
// the held action is refused rather than run unconfirmed.
bool interface_running(const std::string& text)
{
    if (vglui_interface::exists() && &item_host::current() == static_cast<item_host*>(vglui_interface::instance()))
        return true;
    log_error << log_module("vglui") << "confirmation \"" << text
              << "\" cannot be asked: the UI interface is not running; the action was not performed" << log_end();
    return false;
}

// at_pointer: the box opens at the interface's mouse position, read only once the interface is known to
// run: asking the singleton before would create an interface as a side effect (one that installs itself as
// the host and keeps the box for whoever uses the interface next).
void ask(const std::string& title, const std::string& text, int32_t box_id, point position, bool at_pointer, bool modal,
         const event& ok_event)
{
    if (!interface_running(text))
        return;
    if (at_pointer)
        position = vglui_interface::instance()->mouse_position();
    auto* box = new message_box(title, text, box_id, position, modal,
                                button_definition("OK", 1, ok_event, message_box::key_enter),
                                button_definition("Cancel", 0, event(), message_box::key_escape), nullptr);
    // The box's own answer (type 20) concerns nobody here; the OK event goes back to its control.
    box->set_callback([](const event& value) {
        if (value.type == type_message_box && value.event_type == event_none)
            return;
        deliver_answer(value);
    });
    message_box::show(box, false);
}

} // namespace message_box_confirmations_detail

void install_confirmation_presenters()
{
    using message_box_confirmations_detail::ask;
    button::set_confirmation_presenter([](const confirmation_request& request) {
        ask(request.title, request.text, request.id, request.position, false, request.modal, request.ok_event);
    });
    combo::default_confirmation_hook() = [](const std::string& title, const std::string& message, const event& confirm,
                                            const event&) {
        // Cancel needs no event: the combo kept showing its old selection while the question was open.
        ask(title, message, invalid_id, point(), true, true, confirm);
    };
}

} // namespace vesk::vglui
