// The model's show-control step: the messages that arrived since the last frame, read and applied in order.
#include "products/sorvel/app/show_control.h"
#include "products/sorvel/app/sorvel_model.h"

#include "vesk/core/config_singleton.h"

namespace sorvel {

void sorvel_model::set_maintenance_word(const std::string& word)
{
    maintenance_word_ = is_maintenance_word_form(word) ? word : std::string();
}

void sorvel_model::run_show_control_step()
{
    // Disabled show control takes nothing, TCP lines included: they wait in the communication's bounded queue.
    if (vesk::config_singleton::instance()->get_d_show_control())
        return;
    if (!maintenance_word_)
        maintenance_word_ = read_maintenance_word(settings_.registry_key);
    const std::vector<std::string> messages = network_communication_->get_show_control_messages();
    if (messages.empty())
        return;
    show_control_hooks hooks;
    hooks.send_reply = [this](const std::string& text) { network_communication_->send_show_control_reply(text); };
    // Remote: the handler's origin rules hold for a controller as for any other computer.
    hooks.apply = [this](vesk::vglui::event& value) { process_event(value, {event_origin::remote, std::string()}); };
    hooks.computer_data = [this] { return write_computer_data(); };
    hooks.warnings_limit = &show_control_warnings_;
    for (const std::string& message : messages)
        run_show_control_message(message, *maintenance_word_, hooks);
}

} // namespace sorvel
