#pragma once

#include "vesk/core/singleton.h"
#include "vesk/socket/network_adapter.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace vesk::socket {

// What an adapter choice list in the user interface offers to fill_adapter_list (the UI's combo adapts it).
class adapter_list_target {
public:
    virtual ~adapter_list_target() = default;
    virtual int entry_count() const = 0;
    virtual void clear_entries() = 0;
    // One entry: the text shown ("address - description") and its value (the network id).
    virtual void add_entry(const std::string& text, uint32_t value) = 0;
};

// The machine's IPv4 addresses, one record per address of every interface (however many there are),
// loopback last unless the system lists 127.0.0.1 itself. Built once at creation; rebuilt only by refresh.
//
// Threads: any thread; every operation takes the manager's lock and hands out copies.
class network_adapter_manager : public singleton<network_adapter_manager> {
    friend class singleton<network_adapter_manager>;

public:
    // Where refresh reads the system's interfaces (tests give their own table); nullptr restores the
    // system's. The reader returns false when the table could not be read.
    using adapter_reader = std::function<bool(std::vector<network_adapter>& out)>;
    static void set_adapter_reader(adapter_reader reader);

    // Rebuilds the list from the system.
    void refresh();
    std::vector<network_adapter> get_adapters();
    int get_adapter_count();
    bool get_adapter(int index, network_adapter& out);
    // The first record with the network id; false for 0 or when none has it.
    bool find_adapter(uint32_t network_id, network_adapter& out);
    // The first valid address that is not 127.0.0.1, else the loopback record.
    bool get_default_adapter(network_adapter& out);
    bool get_first_non_loopback(network_adapter& out);
    // The broadcast text of the record with exactly that address; "" when none.
    std::string get_broadcast_for_address(const std::string& address);
    // Refills the list when its entry count differs from the number of records.
    void fill_adapter_list(adapter_list_target& target);

private:
    network_adapter_manager();
    ~network_adapter_manager() = default;

    std::mutex mutex_;
    std::vector<network_adapter> adapters_;
};

// Reads every IPv4 address of every interface that is up-or-down but not a loopback interface
// (getifaddrs; no fixed-size table). False when the system call fails.
bool read_system_adapters(std::vector<network_adapter>& out);

} // namespace vesk::socket
