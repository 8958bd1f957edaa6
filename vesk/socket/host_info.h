#pragma once

#include "vesk/socket/log_object.h"

#include <string>

namespace vesk::socket {

// Turns a host name or dotted address into its address, its subnet broadcast text and its last field.
// Threads: one thread at a time per object.
class host_info : public log_object {
public:
    host_info() = default;

    std::string get_log_module() const override { return "network.host_info"; }

    // A dotted IPv4 address is taken as it is; anything else is looked up by name (also a name with dots).
    // Unresolved: address "-1", last field -1, broadcast unchanged.
    void resolve(const std::string& host);

    const std::string& address() const { return address_; }
    const std::string& broadcast() const { return broadcast_; }
    int last_field() const { return last_field_; }

private:
    std::string address_;
    std::string broadcast_;
    int last_field_ = -1;
};

} // namespace vesk::socket
