// The cluster settings file of network_communication.

#include "vesk/socket/network_communication.h"

#include "vesk/core/log_stream.h"
#include "vesk/socket/network_config.h"
#include "vesk/system/system_tools.h"

#include <fstream>
#include <iostream>

namespace vesk::socket {

void network_communication::read_network_config()
{
    if (config_path_.empty())
        return;
    std::ifstream in(config_path_);
    if (!in) {
        if (system::system_tools::file_exists(config_path_)) {
            // Never replace a file that is there but cannot be read: it holds the installation's hosts.
            log_error << log_module("network.config") << "network_communication : the cluster settings file \""
                      << config_path_ << "\" cannot be read; the cluster runs with its current hosts and ports. "
                      << "Check the file's permissions." << log_end();
            return;
        }
        {
            annotated_lock lock(state_mutex_);
            if (hosts_list_.empty())
                hosts_list_.push_back(own_host_name_);
        }
        std::cerr << "error: \nunable to find file : " << config_path_ << std::endl;
        write_network_config(config_path_);
        return;
    }
    const network_config::values values = network_config::parse(in);
    for (const std::string& host : values.hosts)
        add_host(host);
    if (values.udp_port)
        udp_port_.store(*values.udp_port);
    if (values.show_control_port)
        set_show_control_port(*values.show_control_port);
    if (values.tcp_port)
        set_tcp_port(*values.tcp_port, true);
}

bool network_communication::write_network_config(const std::string& path)
{
    std::vector<std::string> hosts;
    int tcp_port = 0;
    {
        annotated_lock lock(state_mutex_);
        hosts = hosts_list_;
        tcp_port = tcp_port_;
    }
    return network_config::write(path,
                                 network_config::format(hosts, udp_port_.load(), tcp_port, show_control_port_.load()));
}

} // namespace vesk::socket
