#include "vesk/show/network_time_sync.h"

#include "vesk/core/assert.h"
#include "vesk/core/config_singleton.h"
#include "vesk/core/log_entry.h"
#include "vesk/core/log_stream.h"
#include "vesk/socket/network_adapter_manager.h"
#include "vesk/socket/report_limiter.h"
#include "vesk/socket/socket_udp.h"
#include "vesk/timing/clock/clocks.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>

namespace vesk::show {

namespace {

constexpr const char* sync_log_module = "show";
// The longest datagram read; a sync line is far shorter, and anything longer is not one.
constexpr size_t sync_max_datagram = 2048;

socket::report_limiter& sync_missing_adapter_report()
{
    static socket::report_limiter limiter(5000);
    return limiter;
}

socket::report_limiter& sync_dropped_report()
{
    static socket::report_limiter limiter(5000);
    return limiter;
}

// An IPv4 address in host order (0 for anything else), so that equal ids are ordered by address.
uint32_t sync_address_value(const std::string& address)
{
    in_addr parsed{};
    if (address.empty() || ::inet_pton(AF_INET, address.c_str(), &parsed) != 1)
        return 0;
    return ntohl(parsed.s_addr);
}

void sync_append_double(std::string& out, double value)
{
    char text[40];
    const int n = std::snprintf(text, sizeof(text), "%.16g", value);
    out.append(text, n > 0 ? static_cast<size_t>(n) : 0);
}

void sync_put_u16(std::string& out, int16_t value)
{
    const auto v = static_cast<uint16_t>(value);
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
}

// A strict reader over one datagram: every token is where the layout puts it or the read fails.
class sync_reader {
public:
    explicit sync_reader(std::string_view text) : text_(text) {}

    bool literal(std::string_view word)
    {
        if (text_.substr(pos_, word.size()) != word)
            return false;
        pos_ += word.size();
        return true;
    }
    bool peek(std::string_view word) const { return text_.substr(pos_, word.size()) == word; }

    template <typename T>
    bool integer(T& value)
    {
        const char* first = text_.data() + pos_;
        const char* last = text_.data() + text_.size();
        const auto [end, error] = std::from_chars(first, last, value);
        if (error != std::errc() || end == first)
            return false;
        pos_ += static_cast<size_t>(end - first);
        return true;
    }

    bool real(double& value)
    {
        const char* first = text_.data() + pos_;
        const char* last = text_.data() + text_.size();
        const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
        if (error != std::errc() || end == first || !std::isfinite(value))
            return false;
        pos_ += static_cast<size_t>(end - first);
        return true;
    }

    bool bytes(size_t count, std::string_view& out)
    {
        if (text_.size() - pos_ < count)
            return false;
        out = text_.substr(pos_, count);
        pos_ += count;
        return true;
    }

    // The end: one line feed, or the datagram's end.
    bool at_end() const { return pos_ == text_.size() || (pos_ + 1 == text_.size() && text_[pos_] == '\n'); }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

int16_t sync_get_u16(std::string_view bytes, size_t at)
{
    const auto low = static_cast<uint8_t>(bytes[at]);
    const auto high = static_cast<uint8_t>(bytes[at + 1]);
    return static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
}

// The monotonic reading (µs) at which the kernel stamped a datagram with the wall clock.
double sync_arrival_us(const timespec& stamp)
{
    timespec real{};
    ::clock_gettime(CLOCK_REALTIME, &real);
    const double now_us = timing::get_time_us();
    const double age_us =
        static_cast<double>(real.tv_sec - stamp.tv_sec) * 1e6 + static_cast<double>(real.tv_nsec - stamp.tv_nsec) / 1e3;
    return now_us - (age_us > 0 ? age_us : 0);
}

} // namespace

std::string format_sync_message(const sync_message& message)
{
    std::string out;
    out.reserve(96);
    out += "ID ";
    out += std::to_string(message.id);
    out += " ST ";
    out += std::to_string(message.sender_clock_ms);
    out += " TC ";
    sync_append_double(out, message.show_time_us);
    out += " SP ";
    sync_append_double(out, message.speed);
    out += " GR ";
    out += std::to_string(message.anchor_frame_count);
    out += " GRT ";
    sync_append_double(out, message.frame_base_time_us);
    if (message.has_free_run) {
        out += " FRS ";
        out += std::to_string(message.free_run.size());
        for (const auto& [index, value] : message.free_run) {
            out += ' ';
            out += std::to_string(index);
            out += ' ';
            out += std::to_string(value);
        }
    }
    if (message.has_system_time) {
        out += " SYST ";
        const timing::date_time& t = message.system_time;
        for (int16_t v : {t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond})
            sync_put_u16(out, v);
    }
    out += '\n';
    return out;
}

bool parse_sync_message(std::string_view datagram, sync_message& out)
{
    sync_reader in(datagram);
    out = sync_message{};
    if (!in.literal("ID ") || !in.integer(out.id) || !in.literal(" ST ") || !in.integer(out.sender_clock_ms) ||
        !in.literal(" TC ") || !in.real(out.show_time_us) || !in.literal(" SP ") || !in.real(out.speed) ||
        !in.literal(" GR ") || !in.integer(out.anchor_frame_count) || !in.literal(" GRT ") ||
        !in.real(out.frame_base_time_us))
        return false;
    if (in.literal(" FRS ")) {
        out.has_free_run = true;
        int64_t count = 0;
        if (!in.integer(count) || count < 0)
            return false;
        // The count is the sender's word; the entries present bound what is read, never the count.
        for (int64_t i = 0; i < count && in.peek(" ") && !in.peek(" SYST "); ++i) {
            int32_t index = 0;
            int64_t value = 0;
            if (!in.literal(" ") || !in.integer(index) || !in.literal(" ") || !in.integer(value))
                return false;
            if (index >= 0)
                out.free_run.emplace_back(index, value);
        }
    }
    if (in.literal(" SYST ")) {
        std::string_view raw;
        if (!in.bytes(14, raw))
            return false;
        out.has_system_time = true;
        timing::date_time& t = out.system_time;
        t.year = sync_get_u16(raw, 0);
        t.month = sync_get_u16(raw, 2);
        t.day = sync_get_u16(raw, 4);
        t.hour = sync_get_u16(raw, 6);
        t.minute = sync_get_u16(raw, 8);
        t.second = sync_get_u16(raw, 10);
        t.millisecond = sync_get_u16(raw, 12);
    }
    return in.at_end();
}

// The two sockets of one build: shared with a send or receive in progress, so a rebuild never closes a
// socket in use.
struct network_time_sync::socket_pair {
    socket::socket_udp sender{0};
    socket::socket_udp receiver{1};
    bool configured = false;
};

network_time_sync::network_time_sync(time_engine& engine, trust_check trust)
    : engine_(engine), trust_(std::move(trust)), sync_diff_statistics_("Time engine sync diff:", 1000, 30)
{
}

network_time_sync::~network_time_sync() = default;

void network_time_sync::start()
{
    const bool multicast = config_singleton::get_menu_setting(multicast_menu_setting);
    annotated_lock lock(mutex_);
    if (multicast_mode_ != (multicast ? 1 : 0)) {
        create_sync_sockets(multicast);
        multicast_mode_ = multicast ? 1 : 0;
    }
    log_info << log_module(sync_log_module) << "show::time_engine networked sync. Using network " << sync_address_
             << (multicast_mode_ > 0 ? " (multicast)" : " (broadcast)") << " ip_id : " << ip_id_ << log_end();
}

void network_time_sync::create_sync_sockets(bool multicast)
{
    if (!engine_.network_sync())
        return;
    auto pair = std::make_shared<socket_pair>();
    pair->receiver.set_socket_shared(true);
    socket::network_adapter adapter;
    auto* adapters = socket::network_adapter_manager::instance();
    const bool found = sync_network_id_ != 0 ? adapters->find_adapter(sync_network_id_, adapter)
                                             : adapters->get_default_adapter(adapter);
    if (!found) {
        if (sync_missing_adapter_report().due(timing::get_milliseconds64()))
            log_warning << log_module(sync_log_module) << "time_engine : failed to find an adapter for network id : "
                        << static_cast<int64_t>(sync_network_id_) << ". No sync can be sent or received"
                        << repeated_report_note << log_end();
        sockets_ = pair;
        return;
    }
    if (multicast) {
        sync_address_ = multicast_group;
        pair->sender.set_multicast_interface(adapter.address);
        pair->receiver.set_multicast_interface(adapter.address);
        pair->receiver.bind(sync_port_, "");
        pair->receiver.join_multicast_group(multicast_group, adapter.address);
    } else {
        sync_address_ = adapter.broadcast;
        pair->receiver.bind(sync_port_, "");
    }
    const int on = 1;
    ::setsockopt(static_cast<int>(pair->receiver.get_handle()), SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof(on));
    own_address_ = adapter.address;
    ip_id_ = adapter.host_number;
    pair->configured = true;
    sockets_ = pair;
}

void network_time_sync::check_multicast_setting()
{
    const bool multicast = config_singleton::get_menu_setting(multicast_menu_setting);
    annotated_lock lock(mutex_);
    if (multicast_mode_ != (multicast ? 1 : 0)) {
        create_sync_sockets(multicast);
        multicast_mode_ = multicast ? 1 : 0;
    }
}

void network_time_sync::set_sync_adapter(uint32_t network_id)
{
    annotated_lock lock(mutex_);
    if (network_id == sync_network_id_)
        return;
    sync_network_id_ = network_id;
    if (multicast_mode_ >= 0) // built already: rebuild for the new one
        create_sync_sockets(multicast_mode_ > 0);
}

void network_time_sync::set_sync_port(int port)
{
    annotated_lock lock(mutex_);
    if (port == sync_port_)
        return;
    sync_port_ = port;
    if (multicast_mode_ >= 0) // built already: rebuild for the new one
        create_sync_sockets(multicast_mode_ > 0);
}

bool network_time_sync::udp_send_sync()
{
    if (!engine_.network_sync())
        return false;
    check_multicast_setting();
    std::shared_ptr<socket_pair> pair;
    std::string address;
    int port = 0;
    int32_t id = -1;
    {
        annotated_lock lock(mutex_);
        pair = sockets_;
        address = sync_address_;
        port = sync_port_;
        id = ip_id_;
    }
    if (!pair || !pair->configured || address.empty())
        return false;
    std::string text;
    {
        time_engine_lock lock(engine_.mutex());
        const double now_us = timing::get_time_us();
        sync_message message;
        message.id = id;
        message.sender_clock_ms = static_cast<int64_t>(now_us / 1000.0);
        if (message.sender_clock_ms <= 0)
            return false;
        message.show_time_us = engine_.get_current_time_at_us(now_us);
        message.speed = engine_.get_speed();
        message.anchor_frame_count = engine_.get_anchor_frame_count();
        message.frame_base_time_us = engine_.get_frame_base_time();
        auto entries = engine_.take_free_run_sync_entries();
        if (!entries.empty()) {
            message.has_free_run = true;
            message.free_run.assign(entries.begin(), entries.end());
        }
        if (engine_.get_send_system_time()) {
            message.system_time = timing::date_time::now();
            engine_.set_date_time(message.system_time);
            message.has_system_time = true;
        }
        text = format_sync_message(message);
    }
    return pair->sender.send_string(text, port, address) > 0;
}

bool network_time_sync::udp_receive_sync()
{
    if (!engine_.network_sync())
        return false;
    check_multicast_setting();
    std::shared_ptr<socket_pair> pair;
    {
        annotated_lock lock(mutex_);
        pair = sockets_;
    }
    if (!pair || !pair->configured)
        return false;

    char buffer[sync_max_datagram];
    char control[CMSG_SPACE(sizeof(timespec))];
    sockaddr_in source{};
    iovec vector{buffer, sizeof(buffer)};
    msghdr header{};
    header.msg_name = &source;
    header.msg_namelen = sizeof(source);
    header.msg_iov = &vector;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof(control);
    ssize_t received = -1;
    do {
        received = ::recvmsg(static_cast<int>(pair->receiver.get_handle()), &header, MSG_DONTWAIT);
    } while (received < 0 && errno == EINTR);
    if (received <= 0)
        return false;
    double arrival_us = 0;
    for (cmsghdr* c = CMSG_FIRSTHDR(&header); c != nullptr; c = CMSG_NXTHDR(&header, c))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
            timespec stamp{};
            std::memcpy(&stamp, CMSG_DATA(c), sizeof(stamp));
            arrival_us = sync_arrival_us(stamp);
        }
    if (arrival_us <= 0)
        arrival_us = timing::get_time_us();
    char source_text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &source.sin_addr, source_text, sizeof(source_text));
    // A datagram cut short by the buffer is not a sync line.
    if ((header.msg_flags & MSG_TRUNC) != 0) {
        malformed_.fetch_add(1);
        return true;
    }
    apply_datagram(std::string_view(buffer, static_cast<size_t>(received)), source_text, arrival_us);
    return true;
}

bool network_time_sync::apply_datagram(std::string_view datagram, const std::string& source_address, double arrival_us)
{
    std::string own_address;
    int32_t own_id = -1;
    {
        annotated_lock lock(mutex_);
        own_address = own_address_;
        own_id = ip_id_;
    }
    const bool own = !own_address.empty() && source_address == own_address;
    if (!own && !(trust_ && trust_(source_address))) {
        if (sync_dropped_report().due(timing::get_milliseconds64(), 1))
            log_warning << log_module(sync_log_module) << "time_engine : a sync message from " << source_address
                        << ", which is not a server of this cluster, was ignored. Add the host to the cluster's "
                           "servers if it should take part in the show time"
                        << repeated_report_note << log_end();
        untrusted_.fetch_add(1);
        return false;
    }
    sync_message message;
    if (!parse_sync_message(datagram, message) || (own && message.id != own_id)) {
        if (sync_dropped_report().due(timing::get_milliseconds64(), 1))
            log_warning << log_module(sync_log_module) << "time_engine::udp_receive_sync : invalid sync message from "
                        << source_address << "; it was ignored" << repeated_report_note << log_end();
        malformed_.fetch_add(1);
        return false;
    }

    const auto arrival_ms = static_cast<int64_t>(arrival_us / 1000.0);
    time_engine_lock lock(engine_.mutex());
    if (arrival_ms <= 0)
        return false;

    // Election: the lowest (id, address) heard within the time-out leads.
    const uint32_t address = sync_address_value(source_address);
    if (message.id != master_id_ || address != master_address_) {
        const bool master_lower =
            master_id_ >= 0 && (master_id_ < message.id || (master_id_ == message.id && master_address_ < address));
        if (master_lower && arrival_ms - last_sync_receive_ms_ <= master_timeout_ms)
            return false;
        master_id_ = message.id;
        master_address_ = address;
        log_info << log_module(sync_log_module) << "New sync master : " << master_id_ << log_end();
    }

    const bool master_here = engine_.is_sync_master();
    engine_.set_frame_anchor(message.anchor_frame_count, message.frame_base_time_us);
    if (message.has_free_run && !master_here && !own) {
        std::map<int32_t, int64_t> entries;
        for (const auto& [index, value] : message.free_run)
            entries[index] = value;
        engine_.set_free_run_sync_entries(std::move(entries));
    }
    if (message.has_system_time && !master_here && !own) {
        timing::date_time t = engine_.get_date_time();
        const timing::date_time& r = message.system_time;
        t.year = r.year;
        t.month = r.month;
        t.day = r.day;
        t.hour = r.hour;
        t.minute = r.minute;
        t.second = r.second;
        t.millisecond = r.millisecond;
        engine_.set_date_time(t);
    }
    last_sync_receive_ms_ = arrival_ms;
    if (own) {
        engine_.set_sync_master(true);
        return true;
    }
    engine_.set_sync_master(false);
    follow_master(message, arrival_us);
    return true;
}

void network_time_sync::follow_master(const sync_message& message, double arrival_us)
{
    engine_.set_speed_keep_anchor(message.speed);
    const double current = engine_.get_current_time_at_us(arrival_us);
    const auto diff = static_cast<int32_t>(static_cast<int64_t>(message.show_time_us / 1000.0) -
                                           static_cast<int64_t>(current / 1000.0));
    sync_diff_statistics_.add_sample(diff, false);
    int32_t frame_rate = engine_.get_frame_rate();
    if (frame_rate <= 1)
        frame_rate = 1;
    const double limit_ms = engine_.get_network_sync_max_frame_offset() * 1000000.0 / frame_rate;
    const double mean = sync_diff_statistics_.mean();
    // The mean tolerance is in milliseconds as stored (0.1 means 0.1 ms), not converted from frames.
    const bool drift = std::fabs(mean) > sync_diff_statistics_.standard_deviation() &&
                       std::fabs(mean) >= engine_.get_network_sync_max_avg_frame_offset();
    if (std::abs(static_cast<double>(diff)) >= limit_ms || drift || !engine_.has_started()) {
        engine_.set_clock_anchor_at_us(message.show_time_us, arrival_us);
        sync_diff_statistics_ = timing::sample_statistics("Time engine sync diff:", 1000, 30);
        ++reanchor_count_;
    }
}

void network_time_sync::step(bool may_send)
{
    const auto now_ms = static_cast<int64_t>(timing::get_milliseconds64());
    if (may_send) {
        if (listen_until_ms_ == 0)
            listen_until_ms_ = now_ms + 500; // hear an existing master before speaking
        const int64_t interval = was_master_ ? 33 : 100;
        if (now_ms >= listen_until_ms_ && now_ms - last_send_ms_ > interval) {
            udp_send_sync();
            last_send_ms_ = now_ms;
        }
    }
    udp_receive_sync();
    was_master_ = is_sync_master();
}

bool network_time_sync::is_sync_master()
{
    return engine_.is_sync_master();
}

int32_t network_time_sync::get_master_id()
{
    time_engine_lock lock(engine_.mutex());
    return master_id_;
}

std::string network_time_sync::get_master_address()
{
    time_engine_lock lock(engine_.mutex());
    if (master_id_ < 0)
        return {};
    in_addr a{};
    a.s_addr = htonl(master_address_);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &a, text, sizeof(text));
    return text;
}

int32_t network_time_sync::get_ip_id()
{
    annotated_lock lock(mutex_);
    return ip_id_;
}

std::string network_time_sync::get_own_address()
{
    annotated_lock lock(mutex_);
    return own_address_;
}

std::string network_time_sync::get_sync_address()
{
    annotated_lock lock(mutex_);
    return sync_address_;
}

int network_time_sync::get_sync_port()
{
    annotated_lock lock(mutex_);
    return sync_port_;
}

bool network_time_sync::multicast()
{
    annotated_lock lock(mutex_);
    return multicast_mode_ > 0;
}

uint64_t network_time_sync::get_untrusted_count()
{
    return untrusted_.load();
}

uint64_t network_time_sync::get_malformed_count()
{
    return malformed_.load();
}

uint64_t network_time_sync::get_reanchor_count()
{
    time_engine_lock lock(engine_.mutex());
    return reanchor_count_;
}

void network_time_sync::set_identity_for_test(const std::string& address)
{
    annotated_lock lock(mutex_);
    own_address_ = address;
    const size_t dot = address.rfind('.');
    ip_id_ = dot == std::string::npos ? -1 : std::atoi(address.c_str() + dot + 1);
}

} // namespace vesk::show
