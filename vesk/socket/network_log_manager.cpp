#include "vesk/socket/network_log_manager.h"

#include "vesk/core/log_stream.h"
#include "vesk/socket/linux/socket_platform.h"
#include "vesk/socket/socket_layer.h"
#include "vesk/socket/socket_udp.h"
#include "vesk/timing/clock/clocks.h"

#include <algorithm>
#include <vector>

namespace vesk {

namespace network_log_manager_detail {

const char* const module = "network.log";

// True when a report of a repeated event is due: the first time, then at most once per period.
bool report_due(bool& reported, uint64_t& last_report_ms, uint64_t now_ms, uint64_t period_ms)
{
    if (reported && now_ms - last_report_ms < period_ms)
        return false;
    reported = true;
    last_report_ms = now_ms;
    return true;
}

// A dotted address a server can have: lines are never sent to a multicast or broadcast address (224.0.0.0
// and up), and never to a name, whose look-up could hold up the tick.
bool is_unicast_address(const std::string& address)
{
    if (!socket::is_valid_ip(address))
        return false;
    return (socket::ip_to_uint(address) >> 24) < 224u;
}

} // namespace network_log_manager_detail

network_log_manager::network_log_manager(network_log_settings settings)
    : settings_(std::move(settings)), timer_(std::max(settings_.period_ms, 1), settings_.milliseconds),
      interface_address_(settings_.interface_address), port_(settings_.port)
{
}

network_log_manager::~network_log_manager()
{
    // The tick uses members declared after the timer: it must be over before they go.
    timer_.stop_timer();
}

uint64_t network_log_manager::now_ms() const
{
    return settings_.milliseconds ? settings_.milliseconds() : timing::get_milliseconds64();
}

void network_log_manager::start()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        create_sockets();
        timer_.set_callback([this] { on_timer(); });
    }
    // Outside the mutex: a tick may already wait for it.
    if (!timer_.is_running())
        timer_.start_timer();
}

void network_log_manager::stop()
{
    // Not under the mutex: stopping waits for the tick in progress, which holds it.
    timer_.stop_timer();
}

bool network_log_manager::is_running() const
{
    return timer_.is_running();
}

void network_log_manager::create_sockets()
{
    if (!send_socket_) {
        send_socket_ = std::make_unique<socket::socket_udp>(1);
        bind_send_socket();
    }
    // Bound on the first receive, once receiving is on: the port stays free until then.
    if (!receive_socket_)
        receive_socket_ = std::make_unique<socket::socket_udp>(1);
}

void network_log_manager::bind_send_socket()
{
    // Bound to the interface, so that lines leave from the address the other servers know this one by, and
    // nothing goes out on an interface that was not chosen. A new binding is a new handle: options after it.
    send_socket_->bind(0, interface_address_);
    send_socket_->set_socket_mode(1);
    send_socket_->set_send_buffer_size(settings_.send_buffer_bytes);
}

void network_log_manager::bind_receive_socket()
{
    receive_socket_->bind(port_, interface_address_);
    receive_socket_->set_socket_mode(1);
    receive_socket_->set_receive_buffer_size(settings_.receive_buffer_bytes);
}

void network_log_manager::set_interface(const std::string& address)
{
    if (!socket::is_valid_ip(address)) {
        log_warning << log_module(network_log_manager_detail::module) << "The network log keeps the interface address "
                    << interface_address() << ": \"" << address
                    << "\" is not a dotted IPv4 address. Check the network adapter chosen for the cluster."
                    << log_end();
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    interface_address_ = address;
}

std::string network_log_manager::interface_address()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return interface_address_;
}

std::string network_log_manager::last_received()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return last_received_;
}

void network_log_manager::on_timer()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The log may be gone at the very end of shutdown; the tick then has nothing to do.
    if (!log_manager::exists())
        return;
    log_manager& log = *log_manager::instance();
    create_sockets();
    const uint64_t now = now_ms();
    report_dropped(log, now);
    if (log.forward_enabled())
        send_outgoing(log, now);
    if (log.receive_enabled())
        receive_one(log, now);
}

void network_log_manager::send_outgoing(log_manager& log, uint64_t now_ms)
{
    const std::vector<std::string> lines = log.take_outgoing_lines();
    if (lines.empty())
        return;

    struct target {
        std::string id_name;
        std::string address;
        bool paused = false;
    };
    std::vector<target> targets;
    for (const auto& [name, client] : log.active_clients()) {
        if (client.inactive || !client.logs_requested || client.address == interface_address_ ||
            !network_log_manager_detail::is_unicast_address(client.address))
            continue;
        const auto paused = paused_until_ms_.find(name);
        if (paused != paused_until_ms_.end()) {
            if (now_ms < paused->second)
                continue;
            paused_until_ms_.erase(paused);
        }
        targets.push_back({name, client.address});
    }
    if (targets.empty())
        return;

    if (send_socket_->get_bound_address() != interface_address_)
        bind_send_socket();
    for (const auto& line : lines) {
        // The line the log call queued for the line just received: it came from another server.
        if (line.empty() || line == last_received_)
            continue;
        for (auto& to : targets) {
            if (to.paused)
                continue;
            // 0 after a failure the socket reported; negative when the buffer is full (the line is lost).
            if (send_socket_->send_string(line, port_, to.address) == 0) {
                // The failure was logged, and that line is queued for forwarding too: without a pause, a
                // server that cannot be reached would double the lines to send at every tick.
                paused_until_ms_[to.id_name] = now_ms + settings_.failed_send_pause_ms;
                to.paused = true;
            }
        }
    }
}

void network_log_manager::receive_one(log_manager& log, uint64_t now_ms)
{
    if (receive_socket_->get_bound_port() != port_ || receive_socket_->get_bound_address() != interface_address_)
        bind_receive_socket();
    std::string payload;
    const int received = receive_socket_->receive(payload, port_, std::string(), 0, interface_address_);
    if (received <= 0) {
        last_received_.clear();
        return;
    }
    const std::string sender = receive_socket_->get_peer_ip();
    const std::string line = clean_received_line(payload);
    // A datagram from anywhere else is ignored altogether: it cannot enter the log, nor hold back a line.
    if (!is_known_sender(sender, log.active_clients(), interface_address_)) {
        note_refused(sender, now_ms);
        return;
    }
    if (!line.empty() && line != last_received_) {
        log_entry entry;
        if (parse_accepted(log, line, entry)) {
            int32_t level = entry.level;
            log.log(entry.text, level, entry.module, entry.time);
        }
    }
    last_received_ = line;
}

bool network_log_manager::parse_accepted(log_manager& log, const std::string& line, log_entry& entry)
{
    entry = log.parse_line(line);
    if (log_manager::is_dropped_level(entry.level))
        return false;
    // Lines carry whole seconds: one stamped in the second the file began is not earlier than its start.
    timing::date_time start = log.log_start();
    start.millisecond = 0;
    return !(entry.time < start);
}

bool network_log_manager::accept_received(const std::string& payload, const std::string& sender, log_entry& entry)
{
    std::lock_guard<std::mutex> lock(mutex_);
    log_manager& log = *log_manager::instance();
    if (!is_known_sender(sender, log.active_clients(), interface_address_)) {
        note_refused(sender, now_ms());
        return false;
    }
    const std::string line = clean_received_line(payload);
    return !line.empty() && parse_accepted(log, line, entry);
}

std::string network_log_manager::clean_received_line(const std::string& payload)
{
    size_t length = std::min(payload.size(), log_manager::max_forwarded_line_bytes);
    if (length < payload.size()) {
        while (length > 0 && (static_cast<unsigned char>(payload[length]) & 0xC0u) == 0x80u)
            --length;
    }
    // The message text starts after the third colon ("... - 14:05:09 : text"); before it, in the module,
    // level, date and time, a line break has no place.
    size_t text_start = std::string::npos;
    for (size_t i = 0, colons = 0; i < length; ++i) {
        if (payload[i] == ':' && ++colons == 3) {
            text_start = i;
            break;
        }
    }
    std::string line;
    line.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(payload[i]);
        if (c == '\t') {
            line += ' ';
        } else if (c >= 0x20u && c != 0x7Fu) {
            line += static_cast<char>(c);
        } else if (c == '\n' && text_start != std::string::npos && i > text_start) {
            line += '\n';
        }
    }
    return line;
}

bool network_log_manager::is_known_sender(const std::string& sender, const active_client_map& clients,
                                          const std::string& interface_address)
{
    // This server never sends to itself: a datagram from its own address is not from its network log.
    if (sender.empty() || sender == interface_address)
        return false;
    return std::any_of(clients.begin(), clients.end(),
                       [&](const auto& client) { return !client.second.inactive && client.second.address == sender; });
}

void network_log_manager::note_refused(const std::string& sender, uint64_t now_ms)
{
    ++refused_count_;
    if (!network_log_manager_detail::report_due(refused_reported_, last_refused_report_ms_, now_ms,
                                                settings_.report_period_ms))
        return;
    log_warning << log_module(network_log_manager_detail::module) << "Ignored " << refused_count_
                << " log line(s) received on port " << port_ << ", the last one from " << sender
                << ", which is not an active server of the cluster. If it is one, add it to the cluster's hosts."
                << log_end();
    refused_count_ = 0;
}

void network_log_manager::report_dropped(log_manager& log, uint64_t now_ms)
{
    dropped_count_ += log.take_dropped_outgoing_lines();
    if (dropped_count_ == 0 || !network_log_manager_detail::report_due(dropped_reported_, last_dropped_report_ms_,
                                                                       now_ms, settings_.report_period_ms))
        return;
    log_warning << log_module(network_log_manager_detail::module) << dropped_count_
                << " log line(s) were not forwarded to the other servers: more than "
                << static_cast<unsigned long long>(log_manager::max_outgoing_lines) << " lines were waiting to be sent."
                << log_end();
    dropped_count_ = 0;
}

} // namespace vesk
