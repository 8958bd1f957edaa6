#include "products/sorvel/remote/remote_connexion.h"

#include "products/sorvel/remote/remote_event_policy.h"
#include "vesk/core/assert.h"
#include "vesk/core/config_singleton.h"
#include "vesk/core/log_stream.h"
#include "vesk/gl/ui/vglui/event.h"
#include "vesk/system/compression.h"
#include "vesk/timing/clock/clocks.h"

#include <arpa/inet.h>

#include <algorithm>
#include <iostream>
#include <sstream>

namespace sorvel {

namespace remote_connexion_detail {

const char* const log_module_name = "sorvel.remote";
constexpr uint64_t report_period_ms = 5000;

int zlib_compress(const std::string& payload, std::string& compressed)
{
    std::istringstream input(payload);
    return vesk::system::zlib_utils::compress(input, compressed, 1, nullptr, 16384);
}

// Reads a number where the request has one: 0 when the word there is not a number (the word is then
// left for the closing-word check).
int read_index(std::istream& in)
{
    int value = 0;
    if (!(in >> value)) {
        value = 0;
        in.clear();
    }
    return value;
}

bool begins_with(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

bool contains(const std::string& text, const char* piece)
{
    return text.find(piece) != std::string::npos;
}

} // namespace remote_connexion_detail

const char* remote_request_name(remote_request kind)
{
    switch (kind) {
    case remote_request::none:
    case remote_request::count: break;
    case remote_request::scene_graph: return "</get_scene_graph>";
    case remote_request::sg_transform: return "send_sg_transform";
    case remote_request::outputs_info: return "</get_outputs_info>";
    case remote_request::artnet_presets: return "</get_artnet_presets>";
    case remote_request::cue_list: return "</get_cue_list>";
    case remote_request::layer_list: return "</get_layer_list>";
    case remote_request::media_list: return "</get_media_list>";
    case remote_request::fixture_info: return "<get_dml_infos>";
    case remote_request::get_output_data: return "<get_output_data>";
    case remote_request::update_output_data: return "<update_output_data>";
    case remote_request::get_preset_info: return "</get_preset_info>";
    case remote_request::registration_mode: return "set_registration_mode";
    case remote_request::toggle_display_tex_grid: return "</toggle_display_tex_grid>";
    case remote_request::toggle_draw_calib_lines: return "</toggle_draw_calib_lines>";
    case remote_request::increase_pixels_size: return "</increase_pixels_size>";
    case remote_request::decrease_pixels_size: return "</decrease_pixels_size>";
    case remote_request::toggle_enable_blending: return "</toggle_enable_blending>";
    case remote_request::save_artnet_preset: return "<save_artnet_preset>";
    case remote_request::set_artnet_preset: return "<set_artnet_preset>";
    case remote_request::update_fixture: return "<fixture>";
    case remote_request::load_default_project: return "<load_default_project>";
    case remote_request::save_default_project: return "<save_default_project>";
    }
    return "(none)";
}

double next_p2d_size(double current, double step)
{
    const double next = current + step;
    // A size that is not a number (or was never set) starts again from the smallest.
    if (!(next >= min_p2d_size))
        return min_p2d_size;
    return next;
}

bool is_loopback_address(const std::string& address)
{
    in_addr parsed{};
    if (inet_pton(AF_INET, address.c_str(), &parsed) != 1)
        return false;
    return (ntohl(parsed.s_addr) >> 24) == 127;
}

remote_connexion::remote_connexion(remote_connexion_settings settings) : settings_(std::move(settings))
{
    if (!settings_.host_check)
        settings_.host_check = is_loopback_address;
    if (!settings_.compressor)
        settings_.compressor = remote_connexion_detail::zlib_compress;
    server_ = std::make_unique<vesk::socket::tcp_server>(settings_.port, settings_.local_address, settings_.host_check);
    server_->set_max_clients(settings_.max_clients);
    server_->set_idle_timeout_ms(settings_.idle_timeout_ms);
    server_->set_max_message_bytes(settings_.max_request_bytes);
    server_->set_max_buffered_bytes(settings_.max_buffered_bytes);
    server_->set_max_gathered_messages(settings_.max_requests_per_update);
}

remote_connexion::~remote_connexion()
{
    remote_marks_.clear();
    server_.reset();
}

void remote_connexion::set_event_callback(event_callback callback)
{
    event_callback_ = std::move(callback);
}

void remote_connexion::set_cluster_sender(cluster_sender sender)
{
    cluster_sender_ = std::move(sender);
}

void remote_connexion::set_event_check(event_check check)
{
    event_check_ = std::move(check);
}

void remote_connexion::set_mark_expiry(mark_expiry expiry)
{
    mark_expiry_ = std::move(expiry);
}

void remote_connexion::set_handler(remote_request kind, remote_handler handler)
{
    if (kind <= remote_request::none || kind >= remote_request::count) {
        vesk::log_error << vesk::log_module(remote_connexion_detail::log_module_name)
                        << "remote_connexion::set_handler : no request kind " << static_cast<int>(kind)
                        << "; the handler is not registered." << vesk::log_end();
        return;
    }
    handlers_[static_cast<size_t>(kind)] = std::move(handler);
}

bool remote_connexion::has_handler(remote_request kind) const
{
    return kind > remote_request::none && kind < remote_request::count && handlers_[static_cast<size_t>(kind)];
}

uint64_t remote_connexion::now_ms() const
{
    return settings_.clock ? settings_.clock() : vesk::timing::get_milliseconds64();
}

void remote_connexion::update()
{
    if (!cluster_sender_) {
        // The model sets the sender at construction; until then the requests wait in the server.
        if (!sender_missing_reported_) {
            sender_missing_reported_ = true;
            VESK_ASSERT(cluster_sender_, "remote_connexion::update : no cluster sender set");
        }
        return;
    }
    for (std::string& message : server_->take_messages()) {
        cluster_sender_(std::to_string(cluster_message_type) + " " + message);
        process_message(std::move(message));
    }
    expire_marks();
}

void remote_connexion::expire_marks()
{
    const uint64_t now = now_ms();
    const uint64_t lifetime = static_cast<uint64_t>(std::max<int64_t>(settings_.remote_mark_lifetime_ms, 0));
    for (auto it = remote_marks_.begin(); it != remote_marks_.end();) {
        if (now > it->second && now - it->second > lifetime) {
            if (mark_expiry_)
                mark_expiry_(it->first);
            it = remote_marks_.erase(it);
        } else {
            ++it;
        }
    }
}

void remote_connexion::mark_remote(int primitive_id)
{
    remote_marks_[primitive_id] = now_ms();
}

void remote_connexion::process_message(std::string message)
{
    using remote_connexion_detail::begins_with;
    using remote_connexion_detail::contains;

    std::string token;
    {
        std::istringstream words(message);
        words >> token;
    }
    if (token == "<event>") {
        dispatch_event(message);
        return;
    }
    // A request forwarded by another server begins with "11 ": the cut drops it.
    if (const size_t first = message.find('<'); first != std::string::npos)
        message.erase(0, first);

    remote_request_args args;
    args.message = message;
    if (message == "</get_scene_graph>") {
        send_scene_graph();
    } else if (begins_with(message, "<get_output_data>")) {
        run(remote_request::get_output_data, args);
    } else if (begins_with(message, "<update_output_data>")) {
        run(remote_request::update_output_data, args);
    } else if (begins_with(message, "</get_preset_info>")) {
        run(remote_request::get_preset_info, args);
    } else if (message == "</get_outputs_info>") {
        send_outputs_info();
    } else if (message == "</set_no_registration_mode>") {
        set_registration_mode(0);
    } else if (message == "</set_normal_registration_mode>") {
        set_registration_mode(2);
    } else if (message == "</set_silent_registration_mode>") {
        set_registration_mode(1);
    } else if (message == "</toggle_display_tex_grid>") {
        run(remote_request::toggle_display_tex_grid, args);
    } else if (message == "</toggle_draw_calib_lines>") {
        run(remote_request::toggle_draw_calib_lines, args);
    } else if (message == "</increase_pixels_size>") {
        run(remote_request::increase_pixels_size, args);
    } else if (message == "</decrease_pixels_size>") {
        run(remote_request::decrease_pixels_size, args);
    } else if (message == "</compute_blending>") {
        // Known, and does nothing.
    } else if (message == "</toggle_enable_blending>") {
        run(remote_request::toggle_enable_blending, args);
    } else if (message == "</get_layer_list>") {
        send_layer_list();
    } else if (message == "</get_media_list>") {
        send_media_list();
    } else if (message == "</get_cue_list>") {
        send_cue_list();
    } else if (message == "</get_thumb_list>") {
        // Known, and does nothing.
    } else if (message == "</get_artnet_presets>") {
        send_artnet_presets();
    } else if (message == "<save_artnet_preset>") {
        run(remote_request::save_artnet_preset, args);
    } else if (contains(message, "<set_artnet_preset>")) {
        std::istringstream in(message);
        std::string opening;
        in >> opening;
        args.index = remote_connexion_detail::read_index(in);
        std::string token;
        in >> token;
        if (token != "</set_artnet_preset>" && artnet_closing_report_.due(now_ms()))
            VESK_ASSERT(token == "</set_artnet_preset>");
        std::cout << "Preset select : " << args.index << std::endl;
        run(remote_request::set_artnet_preset, args);
    } else if (message == "</get_dml_infos>") {
        send_fixture_info(0);
    } else if (contains(message, "<get_dml_infos>")) {
        std::istringstream in(message);
        std::string opening;
        in >> opening;
        const int index = remote_connexion_detail::read_index(in);
        std::string token;
        in >> token;
        if (token == "</get_dml_infos>")
            send_fixture_info(index);
        else if (dml_closing_report_.due(now_ms()))
            VESK_ASSERT(token == "</get_dml_infos>");
    } else if (contains(message, "<barco_dml_1200>") || contains(message, "<fixture>")) {
        run(remote_request::update_fixture, args);
    } else if (message == "<load_default_project>") {
        run(remote_request::load_default_project, args);
    } else if (message == "<save_default_project>") {
        run(remote_request::save_default_project, args);
    }
    // Anything else is not a request of this protocol: ignored, no reply.
}

void remote_connexion::dispatch_event(const std::string& text)
{
    std::istringstream in(text);
    std::string token;
    in >> token;
    vesk::vglui::event event;
    // The reader logs what it refuses; events read from here are network events whatever their text says.
    if (!vesk::vglui::read_event(in, event, vesk::vglui::event_source::network))
        return;
    std::string why = remote_event_refusal(event);
    if (why.empty() && event_check_ && !event_check_(event))
        why = "the application does not take it from a remote client";
    if (!why.empty()) {
        ++refused_events_;
        if (refusal_report_.due(now_ms()))
            vesk::log_warning << vesk::log_module(remote_connexion_detail::log_module_name)
                              << "Remote connection : refused " << refusal_report_.take_count()
                              << " event(s) from remote clients, the last with identifier " << event.id << ": " << why
                              << ". Remote clients may not run system commands, choose files or pose as another "
                                 "server; use the server's own UI for these."
                              << vesk::log_end();
        return;
    }
    if (!event_callback_) {
        if (!event_missing_reported_) {
            event_missing_reported_ = true;
            vesk::log_warning << vesk::log_module(remote_connexion_detail::log_module_name)
                              << "Remote connection : nothing handles UI events from remote clients yet; \"<event>\" "
                                 "requests are ignored (reported once)."
                              << vesk::log_end();
        }
        return;
    }
    event.remote_event = true;
    event.network_event = true;
    event_callback_(event);
}

std::optional<std::string> remote_connexion::run(remote_request kind, const remote_request_args& args)
{
    const size_t slot = static_cast<size_t>(kind);
    if (kind <= remote_request::none || kind >= remote_request::count)
        return std::nullopt;
    if (!handlers_[slot]) {
        if (!missing_reported_[slot]) {
            missing_reported_[slot] = true;
            vesk::log_warning << vesk::log_module(remote_connexion_detail::log_module_name)
                              << "Remote connection : the request \"" << remote_request_name(kind)
                              << "\" is not served by this version yet; it is ignored without a reply (reported "
                                 "once)."
                              << vesk::log_end();
        }
        return std::nullopt;
    }
    return handlers_[slot](args);
}

void remote_connexion::reply(remote_request kind, const remote_request_args& args, const char* length_line)
{
    const std::optional<std::string> payload = run(kind, args);
    if (!payload)
        return;
    if (length_line != nullptr)
        std::cout << length_line << payload->size() << std::endl;
    send(*payload);
}

void remote_connexion::send(const std::string& payload)
{
    if (server_->get_client_count() == 0)
        return;
    if (!vesk::config_singleton::instance()->get_zlib()) {
        server_->send_to_all(payload);
        return;
    }
    std::string compressed;
    const int result = settings_.compressor(payload, compressed);
    if (result != 0) {
        if (compress_report_.due(now_ms()))
            vesk::log_error << vesk::log_module(remote_connexion_detail::log_module_name)
                            << "Remote connection : " << compress_report_.take_count()
                            << " reply(ies) could not be compressed and were not sent, the last of " << payload.size()
                            << " bytes (zlib error " << result
                            << "). Switch \"zlib\" off in Advanced Options to send replies uncompressed."
                            << vesk::repeated_report_note << vesk::log_end();
        return;
    }
    server_->send_to_all("<zlib> " + std::to_string(compressed.size()) + " " + compressed);
}

void remote_connexion::set_registration_mode(int mode)
{
    if (mode < 0 || mode > 2)
        return;
    remote_request_args args;
    args.index = mode;
    run(remote_request::registration_mode, args);
}

void remote_connexion::send_scene_graph()
{
    reply(remote_request::scene_graph, {}, "Scene Graph length ");
}

void remote_connexion::send_sg_transform()
{
    reply(remote_request::sg_transform, {});
}

void remote_connexion::send_outputs_info()
{
    reply(remote_request::outputs_info, {}, "Outputs_Info length ");
}

void remote_connexion::send_artnet_presets()
{
    reply(remote_request::artnet_presets, {});
}

void remote_connexion::send_cue_list()
{
    reply(remote_request::cue_list, {}, "Cue List length ");
}

void remote_connexion::send_layer_list()
{
    reply(remote_request::layer_list, {});
}

void remote_connexion::send_media_list()
{
    reply(remote_request::media_list, {});
}

void remote_connexion::send_fixture_info(int index)
{
    remote_request_args args;
    args.index = index;
    reply(remote_request::fixture_info, args);
}

int remote_connexion::client_count() const
{
    return server_->get_client_count();
}

int remote_connexion::listening_port() const
{
    return server_->get_listening_port();
}

uint64_t remote_connexion::refused_host_count() const
{
    return server_->get_untrusted_count();
}

} // namespace sorvel
