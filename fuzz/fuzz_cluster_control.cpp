// Feeds arbitrary bytes to a product model as control texts of the cluster's UDP message port (discovery,
// removal, server information, name announcements, relayed events), from a host of the directory and from a
// stranger, and to the readers of recipients and ports. Nothing may crash or hang; a stranger changes no
// port; ports are taken only as three valid ones.
#include "fuzz/fuzz_support.h"
#include "products/sorvel/app/cluster_messages.h"
#include "products/sorvel/app/sorvel_model.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

sorvel::sorvel_model* model = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vesk::fuzz::quiet_log("fuzz_cluster_control");
    sorvel::sorvel_model_settings settings = sorvel::standalone_model_settings("fuzz-b");
    model = new sorvel::sorvel_model(settings);
    model->get_network_communication().register_host("fuzz-c", "127.0.0.3", "fuzz-c");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool stranger = (data[0] & 1) != 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    auto& network = model->get_network_communication();
    const int tcp_port = network.get_tcp_port();
    const int show_control_port = network.get_show_control_port();
    model->apply_control_text(text, stranger ? "127.0.0.9" : "127.0.0.3");
    if (stranger && (network.get_tcp_port() != tcp_port || network.get_show_control_port() != show_control_port))
        std::abort();
    if (const auto ports = sorvel::parse_group_ports(text))
        for (const int32_t port : *ports)
            if (port < sorvel::min_group_port || port > sorvel::max_group_port)
                std::abort();
    for (const std::string& name : sorvel::split_recipients(text))
        if (name.empty() || name.find('|') != std::string::npos || !sorvel::names_recipient(text, name))
            std::abort();
    return 0;
}
