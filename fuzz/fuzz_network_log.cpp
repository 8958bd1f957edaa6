// Feeds arbitrary datagrams to the network log's received-line path: cleaning and cutting, the sender
// check against the cluster's servers, the line parser and the time check. Nothing may crash or hang; a
// cleaned line keeps to its cap and holds no control character but a line break in the message text; a
// sender that is not an active server is always refused.
//
// Input: the first byte picks the sender among a few addresses, the rest is the datagram.
#include "fuzz/fuzz_support.h"
#include "vesk/core/log_manager.h"
#include "vesk/socket/network_log_manager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

vesk::network_log_manager* network = nullptr;

// 127.0.0.2 is an active server, 127.0.0.3 an inactive one, 127.0.0.1 this server, the rest unknown.
const char* const senders[] = {"127.0.0.2", "127.0.0.3", "127.0.0.1", "10.1.2.3", ""};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vesk::fuzz::quiet_log("fuzz_network_log", true);
    vesk::log_manager* log = vesk::log_manager::instance();

    vesk::active_client_map clients;
    for (const auto& [id, address, inactive] :
         {std::tuple{"A", "127.0.0.1", false}, std::tuple{"B", "127.0.0.2", false},
          std::tuple{"C", "127.0.0.3", true}}) {
        vesk::active_client client;
        client.id_name = id;
        client.display_name = id;
        client.address = address;
        client.inactive = inactive;
        clients[id] = client;
    }
    log->update_active_clients(clients);
    log->set_local_server("A");
    // Refusals are logged: the log is stopped, so each line is built and dropped instead of filling the disk.
    log->stop();
    network = new vesk::network_log_manager();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string sender = senders[data[0] % (sizeof(senders) / sizeof(senders[0]))];
    const std::string payload(reinterpret_cast<const char*>(data + 1), size - 1);

    const std::string cleaned = vesk::network_log_manager::clean_received_line(payload);
    if (cleaned.size() > vesk::log_manager::max_forwarded_line_bytes || cleaned.size() > payload.size())
        std::abort();
    const size_t colon = [&] {
        size_t at = std::string::npos;
        for (size_t i = 0, n = 0; i < cleaned.size(); ++i) {
            if (cleaned[i] == ':' && ++n == 3) {
                at = i;
                break;
            }
        }
        return at;
    }();
    for (size_t i = 0; i < cleaned.size(); ++i) {
        const auto c = static_cast<unsigned char>(cleaned[i]);
        if ((c < 0x20u && !(c == '\n' && colon != std::string::npos && i > colon)) || c == 0x7Fu)
            std::abort();
    }
    if (vesk::network_log_manager::clean_received_line(cleaned) != cleaned)
        std::abort();

    vesk::log_manager* log = vesk::log_manager::instance();
    (void)log->parse_line(payload);

    vesk::log_entry entry;
    const bool accepted = network->accept_received(payload, sender, entry);
    if (accepted) {
        if (sender != "127.0.0.2" || vesk::log_manager::is_dropped_level(entry.level))
            std::abort();
        (void)vesk::log_manager::format_line(entry);
    }
    return 0;
}
