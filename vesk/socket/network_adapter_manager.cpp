#include "vesk/socket/network_adapter_manager.h"

#include "vesk/core/log_entry.h"
#include "vesk/core/log_manager.h"
#include "vesk/socket/socket_layer.h"

namespace vesk::socket {

namespace network_adapter_manager_detail {

std::mutex& reader_mutex()
{
    static std::mutex mutex;
    return mutex;
}

network_adapter_manager::adapter_reader& reader_override()
{
    static network_adapter_manager::adapter_reader reader;
    return reader;
}

bool qualifies_as_default(const std::string& address)
{
    // Four non-empty all-digit fields, each at most 255, and not "0.0.0.0" (an unplugged cable).
    if (address.empty() || address == "0.0.0.0")
        return false;
    int fields = 0;
    size_t start = 0;
    for (;;) {
        const size_t dot = address.find('.', start);
        const std::string field = address.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (field.empty() || field.size() > 3)
            return false;
        for (char c : field)
            if (c < '0' || c > '9')
                return false;
        if (std::stoi(field) > 255)
            return false;
        ++fields;
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    return fields == 4;
}

} // namespace network_adapter_manager_detail

void network_adapter_manager::set_adapter_reader(adapter_reader reader)
{
    std::lock_guard<std::mutex> lock(network_adapter_manager_detail::reader_mutex());
    network_adapter_manager_detail::reader_override() = std::move(reader);
}

network_adapter_manager::network_adapter_manager()
{
    refresh();
}

void network_adapter_manager::refresh()
{
    adapter_reader reader;
    {
        std::lock_guard<std::mutex> reader_lock(network_adapter_manager_detail::reader_mutex());
        reader = network_adapter_manager_detail::reader_override();
    }
    std::vector<network_adapter> found;
    const bool read = reader ? reader(found) : read_system_adapters(found);
    const network_adapter loopback = network_adapter::from_texts("127.0.0.1", "255.255.255.255", "localhost", "");
    // The reader (a test's own, or the system's) runs outside the mutex; only the result is swapped in.
    std::lock_guard<std::mutex> lock(mutex_);
    adapters_.clear();
    if (!read) {
        adapters_.push_back(loopback);
        int32_t level = log_level::error;
        log_manager::instance()->log(
            "Socket::Adapters Error - GetAdaptersInfo() Failed - Could not get Network Inferfaces Informations", level,
            "", timing::date_time::now());
        return;
    }
    adapters_ = std::move(found);
    bool has_loopback = false;
    for (const network_adapter& adapter : adapters_)
        if (adapter.address.find("127.0.0.1") != std::string::npos)
            has_loopback = true;
    if (!has_loopback)
        adapters_.push_back(loopback);
}

std::vector<network_adapter> network_adapter_manager::get_adapters()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return adapters_;
}

int network_adapter_manager::get_adapter_count()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(adapters_.size());
}

bool network_adapter_manager::get_adapter(int index, network_adapter& out)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (index < 0 || static_cast<size_t>(index) >= adapters_.size())
        return false;
    out = adapters_[static_cast<size_t>(index)];
    return true;
}

bool network_adapter_manager::find_adapter(uint32_t network_id, network_adapter& out)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (network_id == 0)
        return false;
    for (const network_adapter& adapter : adapters_) {
        if (adapter.network_id == network_id) {
            out = adapter;
            return true;
        }
    }
    return false;
}

bool network_adapter_manager::get_default_adapter(network_adapter& out)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const network_adapter* loopback = nullptr;
    for (const network_adapter& adapter : adapters_) {
        if (!network_adapter_manager_detail::qualifies_as_default(adapter.address))
            continue;
        if (adapter.address != "127.0.0.1") {
            out = adapter;
            return true;
        }
        loopback = &adapter;
    }
    if (loopback != nullptr && is_valid_ip(loopback->address)) {
        out = *loopback;
        return true;
    }
    return false;
}

bool network_adapter_manager::get_first_non_loopback(network_adapter& out)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const network_adapter& adapter : adapters_) {
        if (adapter.address != "127.0.0.1") {
            out = adapter;
            return true;
        }
    }
    return false;
}

std::string network_adapter_manager::get_broadcast_for_address(const std::string& address)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const network_adapter& adapter : adapters_)
        if (adapter.address == address)
            return adapter.broadcast;
    return "";
}

void network_adapter_manager::fill_adapter_list(adapter_list_target& target)
{
    // The list is filled outside the mutex: the target is the caller's widget.
    const std::vector<network_adapter> adapters = get_adapters();
    if (target.entry_count() == static_cast<int>(adapters.size()))
        return;
    target.clear_entries();
    for (const network_adapter& adapter : adapters)
        target.add_entry(adapter.address + " - " + adapter.description, adapter.network_id);
}

} // namespace vesk::socket
