// One cluster server for the cluster tests: a network_communication object driven through standard input,
// reporting on standard output (lines that start with "@@ "). It plays the application's part: announces
// its name once every 200 ms by cluster datagram, registers the hosts it hears of, prints the typed
// messages it receives.
//
// Arguments: --name N --subnet A.B.C.D --config PATH --log-dir DIR [--cycle MS]
// Commands:  add HOST | send TYPE TEXT | sendraw TEXT | status | save | quit

#include "vesk/core/log_manager.h"
#include "vesk/socket/cluster_datagram.h"
#include "vesk/socket/network_communication.h"
#include "vesk/socket/socket_layer.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

namespace {

std::mutex output_mutex;

void say(const std::string& line)
{
    std::lock_guard<std::mutex> lock(output_mutex);
    std::cout << "@@ " << line << std::endl;
}

std::string join(const std::vector<std::string>& list)
{
    std::string text;
    for (const std::string& item : list)
        text += (text.empty() ? "" : ",") + item;
    return text.empty() ? "-" : text;
}

// A line from standard input when one is complete; false at the end of the input.
bool poll_line(std::string& pending, std::string& line, bool& closed)
{
    for (;;) {
        const size_t newline = pending.find('\n');
        if (newline != std::string::npos) {
            line = pending.substr(0, newline);
            pending.erase(0, newline + 1);
            return true;
        }
        pollfd p{0, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0)
            return false;
        char chunk[1024];
        const ssize_t n = ::read(0, chunk, sizeof(chunk));
        if (n <= 0) {
            closed = true;
            return false;
        }
        pending.append(chunk, static_cast<size_t>(n));
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::map<std::string, std::string> options;
    for (int i = 1; i + 1 < argc; i += 2)
        options[argv[i]] = argv[i + 1];

    vesk::log_file_options log_options;
    log_options.write_standard_output = false;
    vesk::log_manager::set_options(log_options);
    vesk::log_manager::set_log_directory(options["--log-dir"]);

    vesk::socket::network_communication_settings settings;
    settings.host_name = options["--name"];
    settings.network_id = vesk::socket::ip_to_uint(options["--subnet"]);
    settings.config_path = options["--config"];
    if (options.count("--cycle"))
        settings.cycle_period_ms = std::stoi(options["--cycle"]);

    int exit_code = 0;
    {
        vesk::socket::network_communication communication(settings);
        const std::string own = communication.get_own_host_name();
        communication.set_handler(42,
                                  [](const std::string& payload, const std::string& host, const std::string& address) {
                                      say("recv 42 " + host + " " + address + " " + payload);
                                  });
        communication.start(true);
        say("ready " + own + " " + communication.get_own_address());

        std::string pending;
        bool closed = false;
        auto last_announcement = std::chrono::steady_clock::now() - std::chrono::seconds(1);
        for (bool quit = false; !quit && !closed;) {
            std::string line;
            while (!quit && poll_line(pending, line, closed)) {
                std::istringstream command(line);
                std::string word;
                command >> word;
                if (word == "add") {
                    std::string host;
                    command >> host;
                    communication.add_host(host);
                } else if (word == "send" || word == "sendraw") {
                    uint32_t type = 0;
                    if (word == "send")
                        command >> type;
                    std::string text;
                    command >> text;
                    if (word == "send")
                        communication.send_message(type, text);
                    else
                        communication.send(text);
                } else if (word == "status") {
                    say("status alive=" + join(communication.get_alive_hosts()) +
                        " active=" + join(communication.get_active_hosts()) + " incoming=" +
                        join(communication.get_incoming_hosts()) + " hosts=" + join(communication.get_hosts_list()));
                } else if (word == "save") {
                    say(communication.write_network_config(settings.config_path) ? "saved" : "save failed");
                } else if (word == "quit") {
                    quit = true;
                }
            }
            const auto now = std::chrono::steady_clock::now();
            if (now - last_announcement >= std::chrono::milliseconds(200)) {
                last_announcement = now;
                communication.send_udp_message(
                    vesk::socket::cluster_datagram::make_name_announcement(own, communication.get_own_address()));
            }
            // Taking the datagrams registers the announcements in them, its own too: that keeps this server
            // alive in its own view.
            for (int i = 0; i < 16; ++i)
                if (communication.get_udp_message().empty())
                    break;
            for (const std::string& message : communication.get_tcp_messages())
                say("msg " + (message.size() > 4
                                  ? std::to_string(static_cast<unsigned char>(message[0])) + " " + message.substr(4)
                                  : message));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    say("bye");
    if (vesk::log_manager::exists())
        vesk::log_manager::instance()->stop();
    return exit_code;
}
