#include "vesk/socket/network_config.h"

#include "vesk/core/assert.h"
#include "vesk/core/directory_manager.h"
#include "vesk/core/log_stream.h"
#include "vesk/core/string_utils.h"
#include "vesk/system/atomic_file_writer.h"
#include "vesk/system/system_tools.h"

#include <algorithm>
#include <cstdio>
#include <istream>
#include <sstream>

namespace vesk::socket {

namespace network_config_detail {

std::optional<int> checked_port(int value, const char* tag)
{
    if (value >= 1 && value <= 65535)
        return value;
    log_error << log_module("network.config") << "network_config : the port " << value << " in " << tag
              << " is not a port number (1 to 65535); the current port is kept. Correct the value in the "
                 "network settings and save the project again."
              << log_end();
    return std::nullopt;
}

} // namespace network_config_detail

network_config::values network_config::parse(std::istream& in)
{
    using network_config_detail::checked_port;
    values result;
    std::string token;
    while (in.good() && (in >> token)) {
        if (token == "<hosts_list>") {
            bool closed = false;
            while (in >> token) {
                if (token == "</hosts_list>") {
                    closed = true;
                    break;
                }
                std::string name = string_utils::to_lower(token);
                if (std::find(result.hosts.begin(), result.hosts.end(), name) == result.hosts.end())
                    result.hosts.push_back(std::move(name));
            }
            if (!closed)
                token.clear();
            VESK_ASSERT(token == ::std::string("</hosts_list>"));
        } else if (token == "<udp_port>") {
            int value = 0;
            in >> value;
            if (auto port = checked_port(value, "<udp_port>"))
                result.udp_port = port;
            in >> token;
            VESK_ASSERT(token == ::std::string("</udp_port>"));
        } else if (token == "<udp_show_control_port>") {
            int value = 0;
            in >> value;
            if (auto port = checked_port(value, "<udp_show_control_port>"))
                result.show_control_port = port;
            in >> token;
            VESK_ASSERT(token == ::std::string("</udp_show_control_port>"));
        } else if (token == "<tcp_port>") {
            int value = 0;
            in >> value;
            if (auto port = checked_port(value, "<tcp_port>"))
                result.tcp_port = port;
            in >> token;
            VESK_ASSERT(token == ::std::string("</tcp_port>"));
        }
    }
    return result;
}

std::string network_config::format(const std::vector<std::string>& hosts, int udp_port, int tcp_port,
                                   int show_control_port)
{
    std::ostringstream out;
    out << "<hosts_list>\n";
    for (const std::string& host : hosts)
        out << host << "\n";
    out << "</hosts_list>\n\n";
    out << "<udp_port>\n" << udp_port << "\n</udp_port>\n\n";
    out << "<tcp_port>\n" << tcp_port << "\n</tcp_port>\n\n";
    out << "<udp_show_control_port>\n" << show_control_port << "\n</udp_show_control_port>\n\n";
    return out.str();
}

std::string network_config::default_path()
{
    std::string folder = directory_manager::instance()->get_directory(config_directory);
    if (folder.empty()) {
        log_error << log_module("network.config")
                  << "network_config : the project's configuration folder is not set; the cluster settings file \""
                  << file_name << "\" is neither read nor written." << log_end();
        return {};
    }
    if (folder.back() != '/')
        folder += '/';
    return folder + file_name;
}

bool network_config::write(const std::string& path, const std::string& text)
{
    if (path.empty())
        return false;
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
        const std::string folder = path.substr(0, slash);
        if (!system::system_tools::directory_exists(folder))
            system::system_tools::create_directory(folder, true);
    }
    system::atomic_file_writer writer(path);
    writer.set_new_file_mode(0644);
    if (writer.open() && std::fwrite(text.data(), 1, text.size(), writer.file()) == text.size() && writer.commit())
        return true;
    const std::string error = writer.error().empty() ? std::string("the write failed") : writer.error();
    log_error << log_module("network.config") << "network_config : could not write the cluster settings file \"" << path
              << "\": " << error
              << ". Check that the folder exists and can be written to; the previous file is unchanged." << log_end();
    return false;
}

} // namespace vesk::socket
