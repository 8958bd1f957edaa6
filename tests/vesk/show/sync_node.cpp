// One server's show clock for the time-sync cluster tests and the offset benchmark: a master time engine with
// network synchronisation, stepped every 5 ms on a thread of its own as the application's timer does, driven
// through standard input and reporting on standard output (lines that start with "@@ ").
//
// Arguments: --port P --multicast 0|1 --known A,B,... --start-time US --log-dir DIR
// Commands:  time T_US (the show time at that monotonic reading) | state | multicast 0|1 | quit
// Reports:   ready OWN_ADDRESS SYNC_ADDRESS | master ID ADDRESS IS_MASTER | log TEXT | time T SHOW | state ...

#include "vesk/core/config_singleton.h"
#include "vesk/core/log_entry.h"
#include "vesk/core/log_manager.h"
#include "vesk/show/network_time_sync.h"
#include "vesk/timing/clock/clocks.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace {

std::mutex sync_node_output_mutex;

void say(const std::string& line)
{
    std::lock_guard<std::mutex> lock(sync_node_output_mutex);
    std::cout << "@@ " << line << std::endl;
}

std::string number(double value)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%.3f", value);
    return text;
}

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
    vesk::config_singleton::set_menu_setting(vesk::show::network_time_sync::multicast_menu_setting,
                                             options["--multicast"] != "0");

    std::set<std::string> known;
    std::istringstream list(options["--known"]);
    for (std::string host; std::getline(list, host, ',');)
        known.insert(host);

    {
        vesk::time_engine engine(30000, true);
        vesk::show::network_time_sync sync(engine, [&known](const std::string& a) { return known.count(a) != 0; });
        sync.set_sync_port(options.count("--port") ? std::stoi(options["--port"]) : 55502);
        sync.start();
        if (options.count("--start-time"))
            engine.set_current_time(std::stod(options["--start-time"]));
        say("ready " + sync.get_own_address() + " " + sync.get_sync_address());

        std::atomic<bool> stop{false};
        std::thread timer([&] {
            auto next = std::chrono::steady_clock::now();
            while (!stop) {
                sync.step(true);
                next += std::chrono::milliseconds(5);
                std::this_thread::sleep_until(next);
            }
        });

        std::string pending;
        bool closed = false;
        int32_t shown_master = -2;
        bool shown_is_master = false;
        int64_t last_log_id = 0;
        for (bool quit = false; !quit && !closed;) {
            std::string line;
            while (!quit && poll_line(pending, line, closed)) {
                std::istringstream command(line);
                std::string word;
                command >> word;
                if (word == "time") {
                    double t = 0;
                    command >> t;
                    say("time " + number(t) + " " + number(engine.get_current_time_at_us(t)));
                } else if (word == "state") {
                    say("state master=" + std::to_string(sync.get_master_id()) +
                        " is_master=" + std::to_string(sync.is_sync_master()) +
                        " untrusted=" + std::to_string(sync.get_untrusted_count()) +
                        " malformed=" + std::to_string(sync.get_malformed_count()) +
                        " speed=" + number(engine.get_speed()) + " address=" + sync.get_sync_address());
                } else if (word == "multicast") {
                    int on = 1;
                    command >> on;
                    vesk::config_singleton::set_menu_setting(vesk::show::network_time_sync::multicast_menu_setting,
                                                             on != 0);
                } else if (word == "quit") {
                    quit = true;
                }
            }
            const int32_t master = sync.get_master_id();
            const bool is_master = sync.is_sync_master();
            if (master != shown_master || is_master != shown_is_master) {
                shown_master = master;
                shown_is_master = is_master;
                say("master " + std::to_string(master) + " " + sync.get_master_address() + " " +
                    std::to_string(is_master));
            }
            vesk::log_manager::instance()->flush();
            for (const vesk::log_entry& entry : vesk::log_manager::instance()->messages())
                if (entry.id > last_log_id) {
                    last_log_id = entry.id;
                    if (entry.module.find("show") != std::string::npos)
                        say("log " + entry.text.substr(0, entry.text.find('\n')));
                }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        stop = true;
        timer.join();
    }
    say("bye");
    if (vesk::log_manager::exists())
        vesk::log_manager::instance()->stop();
    return 0;
}
