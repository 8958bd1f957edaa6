#pragma once

// What the event-handler, broadcast and controller tests share: models on ports of their own on the loopback,
// two of them joined as a real cluster (127.0.0.1 and 127.0.0.2, both this machine), the key store in a
// temporary folder, and the cluster messages a model received, taken whole.

#include "products/sorvel/app/sorvel_model.h"
#include "tests/support/test_support.h"
#include "vesk/core/log_manager.h"
#include "vesk/core/undo_manager.h"
#include "vesk/socket/network_adapter.h"
#include "vesk/socket/network_adapter_manager.h"
#include "vesk/socket/socket_layer.h"
#include "vesk/system/registry_store.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace sorvel::events_test {

using ::vesk::test::free_port;

// A model of its own: every port chosen here, no settings file, short cycles, no diagrams.
inline sorvel_model_settings loopback_model_settings(const std::string& name, const std::string& address = "")
{
    sorvel_model_settings settings;
    settings.cluster.host_name = name;
    settings.cluster.network_id = address.empty() ? 0 : vesk::socket::ip_to_uint(address);
    settings.cluster.cluster_udp_port = free_port(SOCK_DGRAM);
    settings.cluster.tcp_port = free_port();
    settings.cluster.first_tcp_port = 0;
    settings.cluster.show_control_port = free_port();
    settings.cluster.hovrane_port = free_port(SOCK_DGRAM);
    settings.cluster.hovrane_reply_port = free_port(SOCK_DGRAM);
    settings.cluster.log_port = free_port(SOCK_DGRAM);
    settings.cluster.use_config_file = false;
    settings.cluster.cycle_period_ms = 20;
    settings.cluster.log_host_period_ms = 50;
    settings.remote_port = 0;
    settings.network_log_port = free_port(SOCK_DGRAM);
    settings.make_monitoring_diagrams = false;
    return settings;
}

// Loopback adapters only, for the life of the object: 127.0.0.1 and 127.0.0.2 are two hosts of one machine.
class loopback_adapters {
public:
    loopback_adapters()
    {
        vesk::socket::network_adapter_manager::set_adapter_reader([](std::vector<vesk::socket::network_adapter>& out) {
            out = {vesk::socket::network_adapter::from_texts("127.0.0.1", "255.255.255.255", "localhost", ""),
                   vesk::socket::network_adapter::from_texts("127.0.0.2", "255.255.255.255", "second loopback", "")};
            return true;
        });
        vesk::socket::network_adapter_manager::instance()->refresh();
    }
    ~loopback_adapters()
    {
        vesk::socket::network_adapter_manager::set_adapter_reader(nullptr);
        vesk::socket::network_adapter_manager::instance()->refresh();
    }
    loopback_adapters(const loopback_adapters&) = delete;
    loopback_adapters& operator=(const loopback_adapters&) = delete;
};

// Two models linked as a cluster over real TCP links on the loopback: "node-a" at 127.0.0.1, "node-b" at
// 127.0.0.2.
struct cluster_pair {
    loopback_adapters adapters;
    std::unique_ptr<sorvel_model> a;
    std::unique_ptr<sorvel_model> b;

    // False (with the reason in `why`) when the links did not come up in time.
    bool start(std::string& why)
    {
        // Every link connects to the same port at each host's own address.
        const sorvel_model_settings settings_a = loopback_model_settings("node-a");
        sorvel_model_settings settings_b = loopback_model_settings("node-b", "127.0.0.2");
        settings_b.cluster.tcp_port = settings_a.cluster.tcp_port;
        settings_b.cluster.cluster_udp_port = settings_a.cluster.cluster_udp_port;
        a = std::make_unique<sorvel_model>(settings_a);
        b = std::make_unique<sorvel_model>(settings_b);
        for (sorvel_model* node : {a.get(), b.get()}) {
            auto& cluster = node->get_network_communication();
            cluster.add_host("node-a");
            cluster.add_host("node-b");
            cluster.register_host("node-a", "127.0.0.1", "node-a");
            cluster.register_host("node-b", "127.0.0.2", "node-b");
        }
        a->start_network(true);
        b->start_network(true);
        const auto linked = [](sorvel_model& node, const std::string& other) {
            return vesk::test::wait_until(
                [&] {
                    const auto hosts = node.get_network_communication().get_active_hosts();
                    return hosts.size() == 1 && hosts.front() == other;
                },
                std::chrono::seconds(15));
        };
        if (!linked(*a, "node-b") || !linked(*b, "node-a")) {
            why = "the two models did not link on the loopback";
            return false;
        }
        return true;
    }
};

// Every cluster message the model received so far, each once (the type bytes of typed messages included).
inline std::vector<std::string> take_messages(sorvel_model& model)
{
    return model.get_network_communication().get_tcp_messages();
}

// Collects what arrives for a while (the cluster's cycle is 20 ms), so a test can say "nothing more came".
inline std::vector<std::string> collect_messages(sorvel_model& model, std::chrono::milliseconds period)
{
    std::vector<std::string> all;
    vesk::test::wait_until(
        [&] {
            for (auto& message : take_messages(model))
                all.push_back(std::move(message));
            return false;
        },
        period);
    return all;
}

// The key store in a temporary folder for the life of the object, with the product's key made.
class scoped_key_store {
public:
    explicit scoped_key_store(const std::string& key = "Software\\Qel\\software\\sorvel")
        : key_(key), saved_(vesk::system::registry_store::file_path())
    {
        vesk::system::registry_store::set_file_path(folder_.file("registry.xml"));
        vesk::system::registry_store::create_key(vesk::system::registry_root::local_machine, key_);
    }
    ~scoped_key_store() { vesk::system::registry_store::set_file_path(saved_ == default_path() ? "" : saved_); }
    scoped_key_store(const scoped_key_store&) = delete;
    scoped_key_store& operator=(const scoped_key_store&) = delete;

    void allow_system_commands(bool on)
    {
        vesk::system::registry_store::write_dword(vesk::system::registry_root::local_machine, key_,
                                                  sorvel_model::system_commands_value, on ? 1u : 0u);
    }
    const vesk::test::temp_dir& folder() const { return folder_; }

private:
    static std::string default_path() { return vesk::system::registry_store::default_file_path(); }

    vesk::test::temp_dir folder_;
    std::string key_;
    std::string saved_;
};

// Log lines holding the piece, from the entry id on.
inline int64_t next_log_id()
{
    const auto all = vesk::log_manager::instance()->messages();
    return all.empty() ? 0 : all.back().id + 1;
}

inline int count_log(const std::string& piece, int64_t since)
{
    int count = 0;
    for (const auto& entry : vesk::log_manager::instance()->messages())
        if (entry.id >= since && entry.text.find(piece) != std::string::npos)
            ++count;
    return count;
}

} // namespace sorvel::events_test
