// The Hovrane tool's commands and the model's step that takes them.
#include "products/sorvel/app/hovrane_commands.h"

#include "products/sorvel/app/sorvel_model.h"

#include "vesk/core/log_stream.h"
#include "vesk/socket/hovrane_defs.h"
#include "vesk/system/system_tools.h"

namespace sorvel {

namespace hovrane_commands_detail {
constexpr const char* module = "hovrane";
constexpr int32_t quit = 242;
} // namespace hovrane_commands_detail

void run_hovrane_message(const std::string& datagram, const hovrane_hooks& hooks)
{
    int32_t type = -1;
    std::string value;
    std::string bin;
    if (!vesk::socket::read_hovrane_message(datagram, type, value, bin))
        return;
    if (type == vesk::socket::hovrane_quit) {
        vesk::vglui::event quit;
        quit.id = hovrane_commands_detail::quit;
        if (hooks.apply)
            hooks.apply(quit);
    } else if (type == vesk::socket::hovrane_ask_program_name) {
        if (hooks.send)
            hooks.send(vesk::socket::write_hovrane_message(vesk::socket::hovrane_program_name, hooks.program_name, ""));
    } else {
        vesk::log_error << vesk::log_module(hovrane_commands_detail::module)
                        << "Received invalid Hovrane command : " << type << vesk::log_end();
    }
}

const std::string& own_program_file_name()
{
    static const std::string name = [] {
        const std::string& full = vesk::system::system_tools::get_executable_path();
        if (full.empty())
            return std::string("sorvel");
        const size_t slash = full.rfind('/');
        return slash == std::string::npos ? full : full.substr(slash + 1);
    }();
    return name;
}

void sorvel_model::run_hovrane_step()
{
    for (const std::string& datagram : network_communication_->get_hovrane_messages()) {
        if (datagram.empty())
            continue;
        hovrane_hooks hooks;
        hooks.send = [this](const std::string& text) { network_communication_->send_hovrane_reply(text); };
        // The tool runs on this computer; its quit takes the handler's path as any remote command does.
        hooks.apply = [this](vesk::vglui::event& value) {
            process_event(value, {event_origin::remote, std::string()});
        };
        hooks.program_name = own_program_file_name();
        run_hovrane_message(datagram, hooks);
    }
}

} // namespace sorvel
