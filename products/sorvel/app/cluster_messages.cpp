// The receiving side of the servers' exchange: the state messages of the other servers (applied at the start
// of every frame, and at once when their arrival woke the main loop) and one control text of the cluster's UDP
// message port per frame; the name announcement once a second.
//
// Trust: what changes this server's project, show, undo, devices or UI (kinds 0, 1, 4, 9, 12, 15 to 18, and a
// relayed event in a control text) is taken only from a configured host of the cluster at the address it was
// registered at; anything else is refused with a warning naming the sender. Discovery replies, removals and
// server-info texts come from hosts the directory has heard of (a name announcement registers a host at the
// address its datagram came from, never at an address its text claims), and name the host they come from; an
// announcement never moves a configured host (the cluster layer keeps its first address).
#include "products/sorvel/app/sorvel_model.h"

#include "products/sorvel/app/cluster_messages.h"
#include "products/sorvel/app/views.h"
#include "products/sorvel/project/data.h"
#include "products/sorvel/project/sorvel_data.h"
#include "products/sorvel/project/zlib_utils.h"
#include "products/sorvel/remote/remote_connexion.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/core/string_utils.h"
#include "vesk/core/undo_action.h"
#include "vesk/core/undo_manager.h"
#include "vesk/core/xml_stream.h"
#include "vesk/gl/ui/vglui/event.h"
#include "vesk/timing/clock/clocks.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <zlib.h>

namespace sorvel {

namespace cluster_messages_detail {

constexpr const char* module = "sorvel.cluster";

enum message_kind : int32_t {
    kind_project = 0,
    kind_event = 1,
    kind_server_record = 4,
    kind_short_state = 8,
    kind_show = 9,
    kind_computer_data = 10,
    kind_remote = 11,
    kind_mouse = 12,
    kind_compressed = 15,
    kind_undo_action = 16,
    kind_io_manager = 17,
    kind_sequence = 18,
};

// UI parts refreshed after the server list changed: the server page and the Network Monitor; the group
// window too after a discovery reply or a removal.
constexpr int32_t server_page_id = 10003008;
constexpr int32_t network_monitor_id = 15;
constexpr int32_t group_window_id = 317;

bool lower_equal(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// An element's value after its opening word: the lines up to the one that equals the closing tag, joined by
// line feeds (the line feed right after the opening word is skipped).
std::string read_until_tag(std::istream& in, const std::string& closing)
{
    if (in.peek() == '\r')
        in.get();
    if (in.peek() == '\n')
        in.get();
    std::string value;
    std::string line;
    bool first = true;
    bool closed = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (vesk::string_utils::trim(line) == closing) {
            closed = true;
            break;
        }
        if (!first)
            value += "\n";
        value += line;
        first = false;
    }
    VESK_ASSERT(closed, "an element's closing tag");
    return value;
}

// Reads words to the closing word; false (with the assertion report) when the text ended first.
bool expect_word(std::istream& in, const std::string& closing)
{
    std::string word;
    const bool found = static_cast<bool>(in >> word) && word == closing;
    VESK_ASSERT(found, closing.c_str());
    return found;
}

// What follows the stream's position in the text.
std::string rest_of(const std::string& text, std::istream& in)
{
    const std::streamoff at = in.tellg();
    return at < 0 || size_t(at) >= text.size() ? std::string() : text.substr(size_t(at));
}

bool kind_needs_cluster_host(int32_t kind)
{
    switch (kind) {
    case kind_project:
    case kind_event:
    case kind_server_record:
    case kind_show:
    case kind_mouse:
    case kind_compressed:
    case kind_undo_action:
    case kind_io_manager:
    case kind_sequence: return true;
    default: return false;
    }
}

// The display settings of the local record whose change rebuilds the windows.
struct display_settings {
    int32_t sorvel_type = 0;
    bool auto_window_creation = false;
    bool letter_boxed_window = false;
    bool msaa = false;
    int32_t context_type = 0;
    std::vector<std::array<int32_t, 4>> outputs;
    bool operator==(const display_settings&) const = default;
};

display_settings display_settings_of(const sorvel_data& record)
{
    display_settings settings{record.sorvel_type, record.auto_window_creation, record.letter_boxed_window,
                              record.msaa,        record.context_type,         {}};
    for (const sorvel_output& output : record.outputs)
        settings.outputs.push_back({output.c_width, output.c_height, output.o_x, output.o_y});
    return settings;
}

// The fields of a ring message (discovery request or reply, removal) up to its closing word; other words are
// passed over. closed is false when the text ended first.
struct ring_message {
    std::string recipients;
    std::string ports;
    std::string server_name;
    bool closed = false;
};

ring_message read_ring_message(std::istream& in, const std::string& closing)
{
    ring_message message;
    std::string word;
    while (in >> word) {
        if (word == closing) {
            message.closed = true;
            break;
        }
        if (word == "<recipients>")
            message.recipients = read_until_tag(in, "</recipients>");
        else if (word == "<ports>")
            message.ports = read_until_tag(in, "</ports>");
        else if (word == "<server_name>")
            message.server_name = vesk::string_utils::trim(read_until_tag(in, "</server_name>"));
    }
    return message;
}

} // namespace cluster_messages_detail

namespace cmd = cluster_messages_detail;

// --- Pure readers (cluster_messages.h) ----------------------------------------------------------------------

std::vector<std::string> split_recipients(const std::string& recipients)
{
    std::vector<std::string> names;
    std::string piece;
    std::istringstream in(recipients);
    while (std::getline(in, piece, '|')) {
        piece = vesk::string_utils::trim(piece);
        if (!piece.empty())
            names.push_back(piece);
    }
    return names;
}

bool names_recipient(const std::string& recipients, const std::string& name)
{
    if (vesk::string_utils::trim(recipients).empty())
        return true;
    for (const std::string& piece : split_recipients(recipients))
        if (cmd::lower_equal(piece, name))
            return true;
    return false;
}

std::optional<std::array<int32_t, 3>> parse_group_ports(const std::string& text)
{
    std::array<int32_t, 3> ports{};
    std::istringstream in(vesk::string_utils::trim(text));
    std::string piece;
    size_t count = 0;
    while (std::getline(in, piece, '|')) {
        piece = vesk::string_utils::trim(piece);
        if (count >= 3 || piece.empty() || piece.size() > 5 ||
            !std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        const int32_t port = std::stoi(piece);
        if (port < min_group_port || port > max_group_port)
            return std::nullopt;
        ports[count++] = port;
    }
    if (count != 3 || (!text.empty() && vesk::string_utils::trim(text).back() == '|'))
        return std::nullopt;
    return ports;
}

compressed_result inflate_compressed_message(const std::string& text, size_t max_inflated_bytes)
{
    compressed_result result;
    std::istringstream in(text);
    int32_t kind = -1;
    int64_t length = -1;
    if (!(in >> kind) || kind != cmd::kind_compressed || !(in >> result.inner_kind >> length)) {
        result.status = compressed_status::malformed;
        return result;
    }
    in.get(); // the blank after the length
    const std::streamoff start = in.tellg();
    if (start < 0 || length <= 0 || uint64_t(length) >= text.size()) {
        result.status = compressed_status::length_out_of_range;
        return result;
    }
    if (uint64_t(start) + uint64_t(length) > text.size()) {
        result.status = compressed_status::length_out_of_range;
        return result;
    }
    const std::string bytes = text.substr(size_t(start), size_t(length));
    result.zlib_code =
        zlib_utils::decompress(bytes, result.text, nullptr, zlib_utils::default_chunk, false, max_inflated_bytes);
    if (result.zlib_code != 0) {
        // The helper refuses output beyond the bound with the code of a truncated stream (keeping what it
        // inflated before the step that would pass it); tell them apart.
        const bool at_bound =
            result.zlib_code == Z_BUF_ERROR && result.text.size() + zlib_utils::default_chunk > max_inflated_bytes;
        result.status = at_bound ? compressed_status::too_large : compressed_status::inflate_error;
        result.text.clear();
        return result;
    }
    result.status = compressed_status::ok;
    return result;
}

// --- The frame's steps ----------------------------------------------------------------------------------------

void sorvel_model::message_update()
{
    message_update_running_ = true;
    struct reset_flag {
        bool& flag;
        ~reset_flag() { flag = false; }
    } reset{message_update_running_};
    apply_state_messages();
    process_show_control_messages();
    process_hovrane_messages();
}

void sorvel_model::receive_cluster_messages()
{
    apply_state_messages();
    apply_control_datagram();
}

void sorvel_model::apply_state_messages()
{
    if (!network_communication_)
        return;
    std::vector<vesk::socket::network_communication::peer_message> messages =
        network_communication_->take_peer_messages();
    if (messages.empty())
        return;
    const cmd::display_settings before = cmd::display_settings_of(local_data());
    for (const auto& message : messages)
        if (!message.text.empty())
            apply_state_message(message.text, message.host, message.address);
    // (A running camera-tracking device is stopped before a project, compressed or I/O message and given its
    // run state again here, once the tracking hub exists.)
    if (application_ && cmd::display_settings_of(local_data()) != before)
        application_->reset_dialogs(local_data().auto_window_creation);
}

bool sorvel_model::cluster_sender_refused(const char* what, const std::string& host, const std::string& address)
{
    vesk::socket::network_communication& network = *network_communication_;
    const std::string lower = vesk::string_utils::to_lower(host);
    const std::vector<std::string> hosts = network.get_hosts_list();
    const bool configured = !lower.empty() && std::find(hosts.begin(), hosts.end(), lower) != hosts.end();
    if (configured && !address.empty() && network.resolve_host(lower) == address && network.is_trusted_peer(address))
        return false;
    ++refused_cluster_message_count_;
    const uint64_t now = now_ms();
    if (!refusal_reported_ || now - last_refusal_report_ms_ >= cluster_settings_.refusal_report_period_ms) {
        const bool repeated = refusal_reported_;
        refusal_reported_ = true;
        last_refusal_report_ms_ = now;
        const std::string sender = host.empty() ? address : "\"" + host + "\" at " + address;
        vesk::log_warning << vesk::log_module(cmd::module) << "A " << what << " from "
                          << (sender.empty() ? std::string("an unknown sender") : sender)
                          << " was refused: only configured hosts of the cluster, at the address they were "
                             "registered at, may send it. Add the server to the network group to accept it."
                          << (repeated ? vesk::repeated_report_note : "") << vesk::log_end();
    }
    return true;
}

void sorvel_model::apply_state_message(const std::string& text, const std::string& host, const std::string& address)
{
    std::istringstream in(text);
    int32_t kind = -1;
    if (!(in >> kind))
        kind = -1;
    if (cmd::kind_needs_cluster_host(kind) &&
        cluster_sender_refused(("cluster message of kind " + std::to_string(kind)).c_str(), host, address))
        return;
    switch (kind) {
    case cmd::kind_project: {
        const bool blank = in.get() == ' ';
        VESK_ASSERT(blank, "a blank after the kind of a project message");
        data_->load(in);
        break;
    }
    case cmd::kind_event: {
        vesk::vglui::event value;
        if (vesk::vglui::read_event(in, value, vesk::vglui::event_source::network))
            process_event(value, {event_origin::relayed, address});
        break;
    }
    case cmd::kind_server_record: receive_server_record(text); break;
    case cmd::kind_short_state:
    case cmd::kind_computer_data: receive_computer_data(text); break;
    case cmd::kind_show:
        if (cluster_hooks_.show)
            cluster_hooks_.show(cmd::rest_of(text, in));
        else
            unbuilt_cluster_message("show");
        break;
    case cmd::kind_remote:
        if (remote_connexion_)
            remote_connexion_->process_message(text);
        break;
    case cmd::kind_mouse: receive_mouse_record(text); break;
    case cmd::kind_compressed: {
        const compressed_result inflated = inflate_compressed_message(text, cluster_settings_.max_inflated_bytes);
        if (inflated.status == compressed_status::length_out_of_range ||
            inflated.status == compressed_status::malformed)
            break;
        std::printf("Zlib assign string \n");
        if (inflated.status == compressed_status::inflate_error) {
            std::printf("Zlib error : %d\n", inflated.zlib_code);
            std::fflush(stdout);
            break;
        }
        std::fflush(stdout);
        if (inflated.status == compressed_status::too_large) {
            vesk::log_warning << vesk::log_module(cmd::module) << "A compressed cluster message of kind "
                              << inflated.inner_kind << " from " << (host.empty() ? address : host)
                              << " was dropped: it inflates to more than " << cluster_settings_.max_inflated_bytes
                              << " bytes." << vesk::log_end();
            break;
        }
        apply_inflated(inflated.inner_kind, inflated.text);
        break;
    }
    case cmd::kind_undo_action: {
        apply_relayed_undo_action(in);
        break;
    }
    case cmd::kind_io_manager: {
        const bool blank = in.get() == ' ';
        VESK_ASSERT(blank, "a blank after the kind of an I/O manager message");
        if (cluster_hooks_.io_manager)
            cluster_hooks_.io_manager(cmd::rest_of(text, in));
        else
            unbuilt_cluster_message("I/O manager");
        break;
    }
    case cmd::kind_sequence:
        if (cluster_hooks_.sequence)
            cluster_hooks_.sequence(text);
        else
            unbuilt_cluster_message("show's sequence list");
        break;
    default: break; // unknown kinds (the load test's 14 among them) are ignored
    }
}

void sorvel_model::apply_relayed_undo_action(std::istream& in)
{
    vesk::undo_action action;
    const vesk::xml_stream::ptr tree = vesk::xml_stream::create(in, false);
    // The owner applies it with its undo operation; an action without a registered owner does nothing.
    if (tree && vesk::undo_manager::instance()->action_from_xml(action, tree) && action.target())
        action.target()->undo(action);
}

void sorvel_model::unbuilt_cluster_message(const char* receiver)
{
    if (unbuilt_cluster_messages_[receiver]++ == 0)
        vesk::log_info << vesk::log_module(cmd::module) << "A cluster message for the " << receiver
                       << " arrived; this version does not have it yet, so it is dropped (said once)."
                       << vesk::log_end();
}

void sorvel_model::apply_inflated(int32_t inner_kind, const std::string& text)
{
    switch (inner_kind) {
    case cmd::kind_project: {
        std::istringstream in(text);
        data_->load(in);
        break;
    }
    case cmd::kind_undo_action: {
        std::istringstream in(text);
        apply_relayed_undo_action(in);
        break;
    }
    case cmd::kind_io_manager:
        if (cluster_hooks_.io_manager)
            cluster_hooks_.io_manager(text);
        else
            unbuilt_cluster_message("I/O manager");
        break;
    case cmd::kind_sequence:
        if (cluster_hooks_.sequence)
            cluster_hooks_.sequence("18 " + text);
        else
            unbuilt_cluster_message("show's sequence list");
        break;
    default: break; // other inner kinds are dropped
    }
}

void sorvel_model::receive_server_record(const std::string& text)
{
    std::istringstream in(text);
    int32_t kind = -1;
    in >> kind;
    const std::string name = vesk::string_utils::read_non_empty_line(in);
    if (name.empty())
        return;
    sorvel_data* record = data_->get_or_create_sorvel_data(name);
    if (!record)
        return;
    record->read_xml(in);
    data_->set_selected_name(name);
    if (application_)
        application_->update_vglui();
}

void sorvel_model::receive_mouse_record(const std::string& text)
{
    std::istringstream in(text);
    int32_t kind = -1;
    in >> kind;
    const std::string rest = cmd::rest_of(text, in);
    if (cluster_hooks_.mouse)
        cluster_hooks_.mouse(rest);
    else
        unbuilt_cluster_message("show's controllers, scene editor and device panels (relayed mouse records)");
}

// --- Control texts --------------------------------------------------------------------------------------------

void sorvel_model::apply_control_datagram()
{
    if (!network_communication_)
        return;
    std::string sender;
    const std::string text = network_communication_->get_udp_message(sender);
    if (!text.empty())
        apply_control_text(text, sender);
}

bool sorvel_model::directory_host(const std::string& sender, std::string* name)
{
    if (sender.empty())
        return false;
    vesk::socket::network_communication& network = *network_communication_;
    const std::string found = network.get_host_name_by_address(sender);
    // The directory gives the address back when no host is registered there.
    if (found == sender)
        return false;
    const std::string lower = vesk::string_utils::to_lower(found);
    if (network.resolve_host(lower) != sender)
        return false;
    if (name)
        *name = lower;
    return true;
}

void sorvel_model::refresh_server_views(bool group_page)
{
    if (!application_)
        return;
    application_->update_vglui(cmd::server_page_id);
    application_->update_vglui(cmd::network_monitor_id);
    if (group_page)
        application_->update_vglui(cmd::group_window_id);
}

void sorvel_model::apply_control_text(const std::string& text, const std::string& sender)
{
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        if (word == "<sorvel_network_info>") {
            const std::string name = vesk::string_utils::read_non_empty_line(in);
            cmd::expect_word(in, "</sorvel_network_info>");
            std::string registered;
            // A server names itself only: it must be the host the directory heard at the sender's address.
            if (name.empty() || !directory_host(sender, &registered) || !cmd::lower_equal(registered, name)) {
                cluster_sender_refused("server information text", name, sender);
                continue;
            }
            data_->get_or_create_sorvel_data(name);
            network_communication_->add_host(name);
            refresh_server_views(false);
        } else if (word == "<get_local_sorvel_id>") {
            cmd::expect_word(in, "</get_local_sorvel_id>");
            network_communication_->send_udp_message("<sorvel_network_info>\n" + local_server_name() +
                                                     "\n</sorvel_network_info>");
        } else if (word == "<server_discovery_request>") {
            apply_discovery_request(in);
        } else if (word == "<server_discovery_reply>") {
            apply_discovery_reply(in, sender);
        } else if (word == "<remove_server_from_ring>") {
            apply_removal(in, sender);
        } else if (word == "<sorvel_name_ip>") {
            // The cluster layer registered the name at the address the datagram came from when it read it;
            // the address the text claims is never taken.
            std::string inner;
            while (in >> inner && inner != "</sorvel_name_ip>") {
            }
        } else if (word == "<udp_event_message>") {
            vesk::vglui::event value;
            const bool read = vesk::vglui::read_event(in, value, vesk::vglui::event_source::network);
            cmd::expect_word(in, "</udp_event_message>");
            if (!read)
                continue;
            std::string host;
            directory_host(sender, &host);
            if (cluster_sender_refused("relayed UI event", host, sender))
                continue;
            process_event(value, {event_origin::relayed, sender});
        }
        // any other word is skipped
    }
}

void sorvel_model::apply_discovery_request(std::istream& in)
{
    const cmd::ring_message request = cmd::read_ring_message(in, "</server_discovery_request>");
    VESK_ASSERT(request.closed, "expected </server_discovery_request>");
    const std::string& recipients = request.recipients;
    const std::string& ports = request.ports;
    const std::string local = local_server_name();
    if (!names_recipient(recipients, local))
        return;
    std::string reply = "<server_discovery_reply>\n";
    reply += "<server_name>\n" + local + "\n</server_name>\n";
    reply += "<recipients>\n" + recipients + "\n</recipients>\n";
    reply += "<ports>\n" + ports + "\n</ports>\n";
    reply += "</server_discovery_reply>\n";
    network_communication_->send_udp_message(reply);
}

void sorvel_model::apply_ports(const std::string& ports_text)
{
    if (vesk::string_utils::trim(ports_text).empty())
        return;
    const std::optional<std::array<int32_t, 3>> ports = parse_group_ports(ports_text);
    if (!ports) {
        vesk::log_warning << vesk::log_module(cmd::module) << "The ports \"" << ports_text
                          << "\" of a network group were not taken: three ports between " << min_group_port << " and "
                          << max_group_port << " joined by \"|\" are expected. The ports are unchanged."
                          << vesk::log_end();
        return;
    }
    vesk::socket::network_communication& network = *network_communication_;
    network.set_tcp_port((*ports)[0], false);
    network.set_udp_port((*ports)[1]);
    if (cluster_hooks_.time_sync_port)
        cluster_hooks_.time_sync_port((*ports)[1]);
    network.set_show_control_port((*ports)[2]);
    network_ports_[0] = *ports;
}

void sorvel_model::apply_discovery_reply(std::istream& in, const std::string& sender)
{
    const cmd::ring_message reply = cmd::read_ring_message(in, "</server_discovery_reply>");
    VESK_ASSERT(reply.closed, "expected </server_discovery_reply>");
    const std::string& recipients = reply.recipients;
    const std::string& ports = reply.ports;
    const std::string& server_name = reply.server_name;
    if (!names_recipient(recipients, local_server_name()))
        return;
    std::string registered;
    if (!directory_host(sender, &registered) || !cmd::lower_equal(registered, server_name)) {
        cluster_sender_refused("discovery reply", server_name, sender);
        return;
    }
    apply_ports(ports);
    if (!server_name.empty()) {
        data_->get_or_create_sorvel_data(server_name);
        network_communication_->add_host(server_name);
    }
    refresh_server_views(true);
}

void sorvel_model::apply_removal(std::istream& in, const std::string& sender)
{
    const cmd::ring_message removal = cmd::read_ring_message(in, "</remove_server_from_ring>");
    VESK_ASSERT(removal.closed, "expected </remove_server_from_ring>");
    const std::string& recipients = removal.recipients;
    const std::string& server_name = removal.server_name;
    const std::string local = local_server_name();
    if (!names_recipient(recipients, local))
        return;
    if (!directory_host(sender)) {
        cluster_sender_refused("removal from the server group", server_name, sender);
        return;
    }
    if (server_name.empty())
        return;
    vesk::socket::network_communication& network = *network_communication_;
    if (!cmd::lower_equal(server_name, local))
        data_->remove_server(server_name);
    network.remove_host(server_name);
    if (cmd::lower_equal(server_name, local)) {
        data_->servers().clear_servers();
        network.clear_hosts_list();
        network.add_host(local);
        const std::array<int32_t, 3>& ports = cluster_settings_.standalone_ports;
        network.set_tcp_port(ports[0], false);
        network.set_udp_port(ports[1]);
        if (cluster_hooks_.time_sync_port)
            cluster_hooks_.time_sync_port(ports[1]);
        network.set_show_control_port(ports[2]);
        network_ports_[0] = ports;
    }
    refresh_server_views(true);
}

void sorvel_model::announce_name()
{
    const uint64_t now = now_ms();
    if (!announcement_clock_started_) {
        announcement_clock_started_ = true;
        last_announcement_ms_ = now;
        return;
    }
    if (now - last_announcement_ms_ <= 1000)
        return;
    last_announcement_ms_ = now;
    const std::string name = vesk::string_utils::to_lower(network_communication_->get_own_host_name());
    const std::string address = network_communication_->get_own_address();
    if (!name.empty() && !address.empty())
        network_communication_->send_udp_message("<sorvel_name_ip> <name/> " + name + " <ip/> " + address +
                                                 " </sorvel_name_ip>\n");
}

} // namespace sorvel
