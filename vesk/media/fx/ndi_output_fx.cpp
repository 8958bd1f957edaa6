#include "vesk/media/fx/ndi_output_fx.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/core/string_utils.h"
#include "vesk/core/xml_utils.h"
#include "vesk/gl/ui/vglui/event.h"
#include "vesk/media/fx/fx_registration.h"
#include "vesk/media/fx/fx_support.h"
#include "vesk/socket/network_communication.h"
#include "vesk/system/os_tools.h"

#include <GL/glew.h>

#include <algorithm>
#include <atomic>
#include <istream>
#include <mutex>
#include <ostream>

namespace vesk::media::fx {

namespace ndi_output_fx_detail {

std::atomic<int32_t> instance_counter{0};

std::mutex server_source_mutex;
ndi_source_fx::server_list_source server_source;

std::vector<std::string> server_names()
{
    ndi_source_fx::server_list_source source;
    {
        std::lock_guard lock(server_source_mutex);
        source = server_source;
    }
    std::vector<std::string> names = source ? source() : std::vector<std::string>{};
    names.erase(std::remove(names.begin(), names.end(), std::string()), names.end());
    return names;
}

bool is_sendable_format(int32_t format)
{
    return format == GL_RGB || format == GL_RGB8 || format == GL_RGBA || format == GL_RGBA8;
}

bool is_rgb_format(int32_t format)
{
    return format == GL_RGB || format == GL_RGB8;
}

} // namespace ndi_output_fx_detail

int32_t ndi_server_id(const std::string& text)
{
    uint32_t h = 0;
    for (const char c : text) {
        h += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
        h *= 1025u;
        h ^= h >> 6;
    }
    h *= 9u;
    h ^= h >> 11;
    h *= 32769u;
    return static_cast<int32_t>(h);
}

ndi_sender::ndi_sender(const std::string& source_name)
    : framebuffer_(std::make_unique<gl::framebuffer>(0, true)), source_name_(source_name)
{
    if (platform::ndi::NDIlib_initialize()) {
        platform::ndi::ndi_send_create_settings settings;
        settings.source_name = source_name;
        settings.clock_video = false;
        settings.clock_audio = false;
        instance_ = platform::ndi::NDIlib_send_create(settings);
    } else {
        log_error << "NDI initialization failed." << log_end();
    }
}

ndi_sender::~ndi_sender()
{
    platform::ndi::NDIlib_send_destroy(instance_);
    // The framebuffer releases its objects in the context that made them when it goes.
    texture_.reset();
    pixel_buffers_.reset();
}

void ndi_sender::send(const gl::texture_rectangle& input, int32_t width, int32_t height)
{
    using namespace ndi_output_fx_detail;
    const int32_t format = input.get_internal_format();
    if (!is_sendable_format(format) || instance_ == nullptr || width <= 0 || height <= 0)
        return;
    width += width % 2;

    const int32_t size = width * bytes_per_pixel_ * height;
    if (!pixel_buffers_ || pixel_buffers_->size() != size)
        pixel_buffers_ = gl::gl_pbo::create(size, GL_STREAM_READ, GL_PIXEL_PACK_BUFFER, nullptr);
    read_back_top_row_first(*framebuffer_, texture_, GL_RGBA, input, width, height, GL_BGRA, *pixel_buffers_);

    // The current buffer is the one read at the previous send; in a new pair it was never filled, and an
    // unfilled buffer is never handed over.
    if (!pixel_buffers_->is_current_filled())
        return;
    const auto* pixels = static_cast<const uint8_t*>(pixel_buffers_->map(GL_READ_ONLY));
    if (pixels == nullptr)
        return;
    platform::ndi::ndi_video_frame frame;
    frame.xres = width;
    frame.yres = height;
    frame.fourcc = is_rgb_format(format) ? platform::ndi::fourcc_bgrx : platform::ndi::fourcc_bgra;
    frame.frame_rate_n = 30000;
    frame.frame_rate_d = 1001;
    frame.picture_aspect_ratio = 0;
    frame.frame_format = platform::ndi::frame_format_progressive;
    frame.timecode = platform::ndi::timecode_synthesize;
    frame.data = pixels;
    frame.line_stride_bytes = bytes_per_pixel_ * width;
    frame.metadata = nullptr;
    frame.timestamp = 0;
    platform::ndi::NDIlib_send_send_video_v2(instance_, frame);
    pixel_buffers_->unmap();
}

ndi_source_fx::ndi_source_fx() : light_fx(registered_fx_name, "ndi_source_fx", 1)
{
    source_number_ = ++ndi_output_fx_detail::instance_counter;
    host_name_ = string_utils::to_lower(system::system_tools::get_computer_name());
    if (host_name_.empty())
        host_name_ = "localhost";
    fx_parameter& name = add_parameter(source_name_id, "NDI Source Name", fx_parameter_text, 0, 0, 1,
                                       "Network video source name must be unique");
    name.default_value = 0;
    name.s_value = class_id + std::to_string(source_number_);
    add_parameter(server_id, "Select Streaming Server", fx_parameter_list, 0, -2147483648.0, 2147483647.0,
                  "Select streaming server");
}

ndi_source_fx::~ndi_source_fx()
{
    sender_.reset();
}

void ndi_source_fx::set_server_list_source(server_list_source source)
{
    std::lock_guard lock(ndi_output_fx_detail::server_source_mutex);
    ndi_output_fx_detail::server_source = std::move(source);
}

std::vector<std::string> ndi_source_fx::cluster_server_names(socket::network_communication& cluster)
{
    std::vector<std::string> names;
    for (const std::string& host : cluster.get_hosts_list())
        if (!host.empty() && !cluster.resolve_host(host).empty())
            names.push_back(host);
    return names;
}

void ndi_source_fx::register_row(const builtin_fx_row& row)
{
    register_fx_class<ndi_source_fx>(row);
}

int32_t ndi_source_fx::instance_counter()
{
    return ndi_output_fx_detail::instance_counter.load();
}

void ndi_source_fx::start()
{
    // The old sender goes first: a renamed source must not be announced twice at once.
    sender_.reset();
    sender_ = std::make_unique<ndi_sender>(get_parameter(source_name_id).s_value);
}

void ndi_source_fx::release_resources()
{
    sender_.reset();
}

void ndi_source_fx::render(int32_t width, int32_t height)
{
    // Read in place: the record (with every server's entry) is not copied each frame.
    const std::string* chosen = nullptr;
    if (const fx_parameter* server = find_parameter(server_id)) {
        const auto chosen_id = static_cast<int32_t>(server->value);
        for (const fx_combo_item& item : server->combo_items)
            if (item.id == chosen_id) {
                chosen = &item.name;
                break;
            }
    }
    if (chosen == nullptr || *chosen != host_name_) {
        sender_.reset();
        return;
    }
    if (!sender_)
        start();
    if (width <= 0 || height <= 0)
        return;
    if (inputs.empty() || !inputs[0].is_valid())
        return;
    GLfloat colour[4] = {1, 1, 1, 1};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    glColor4f(1, 1, 1, 1);
    gl::texture_rectangle input = inputs[0];
    draw_over_viewport(input);
    sender_->send(input, width, height);
    glColor4fv(colour);
}

bool ndi_source_fx::on_ui_event(vglui::event& event, std::vector<fx_parameter*>& changed)
{
    const int32_t id = event.id - base_item_id;
    for (fx_parameter& parameter : parameters) {
        if (parameter.id != id)
            continue;
        if (parameter.type == fx_parameter_text) {
            if (event.event_type == fx_event_value_query) {
                event.s_value = parameter.s_value;
            } else {
                std::string text = event.s_value;
                std::replace(text.begin(), text.end(), ' ', '_');
                parameter.s_value = text;
            }
        } else if (parameter.type == fx_parameter_list) {
            if (event.event_type == fx_event_value_query)
                event.i_value = static_cast<int32_t>(parameter.value);
            else
                parameter.value = event.i_value;
        } else {
            continue;
        }
        changed.push_back(&parameter);
        apply_parameters();
        return true;
    }
    return false;
}

void ndi_source_fx::panel_hook(vglui::widget*)
{
    fx_parameter server = get_parameter(server_id);
    const double previous = server.value;
    const std::vector<std::string> names = ndi_output_fx_detail::server_names();
    if (names.size() != server.combo_items.size()) {
        server.combo_items.clear();
        for (const std::string& name : names)
            server.add_item({name, ndi_server_id(name)});
    } else {
        // In place: an entry that names a listed server keeps its place; the others take, in order, the
        // servers no entry names yet.
        std::vector<bool> named(names.size(), false);
        for (const fx_combo_item& item : server.combo_items)
            for (size_t i = 0; i < names.size(); ++i)
                if (ndi_server_id(names[i]) == item.id)
                    named[i] = true;
        for (fx_combo_item& item : server.combo_items) {
            bool found = false;
            for (size_t i = 0; i < names.size() && !found; ++i)
                if (ndi_server_id(names[i]) == item.id) {
                    item.name = names[i];
                    found = true;
                }
            for (size_t i = 0; i < names.size() && !found; ++i)
                if (!named[i]) {
                    item = {names[i], ndi_server_id(names[i])};
                    named[i] = true;
                    found = true;
                }
        }
        for (const fx_combo_item& item : server.combo_items) {
            server.min_value = std::min(server.min_value, static_cast<double>(item.id));
            server.max_value = std::max(server.max_value, static_cast<double>(item.id));
        }
    }
    replace_parameter(server_id, server);
    set_parameter(server_id, previous, true);
}

void ndi_source_fx::apply_parameters()
{
    if (sender_ && get_parameter(source_name_id).s_value != sender_->source_name())
        start();
}

std::ostream& ndi_source_fx::save_xml(std::ostream& out) const
{
    out << "<" << get_save_name() << ">\n";
    out << "<ndi_source_name>\n" << get_parameter(source_name_id).s_value << "\n</ndi_source_name>\n";
    out << "<ndi_source_number>\n" << source_number_ << "\n</ndi_source_number>\n";
    out << "<ndi_sender_name>\n" << static_cast<int32_t>(get_parameter(server_id).value) << "\n</ndi_sender_name>\n";
    out << xml_utils::get_close_tag_line(get_save_name());
    return out;
}

std::istream& ndi_source_fx::load_xml(std::istream& in)
{
    const std::istream::pos_type start_position = in.tellg();
    std::string token;
    in >> token;
    if (token != "<" + get_save_name() + ">") {
        in.clear();
        in.seekg(start_position);
        return in;
    }
    while (in >> token) {
        if (token == xml_utils::get_close_tag(get_save_name()))
            break;
        if (token == "<ndi_source_name>") {
            std::string name;
            if (xml_utils::read_value(in, "ndi_source_name", name))
                set_parameter_text(source_name_id, name, true);
        } else if (token == "<ndi_source_number>") {
            int number = 0;
            if (xml_utils::read_value(in, "ndi_source_number", number)) {
                source_number_ = number;
                int32_t counter = ndi_output_fx_detail::instance_counter.load();
                while (counter < number &&
                       !ndi_output_fx_detail::instance_counter.compare_exchange_weak(counter, number)) {
                }
            }
        } else if (token == "<ndi_sender_name>") {
            int value = 0;
            if (xml_utils::read_value(in, "ndi_sender_name", value))
                set_parameter(server_id, value, true);
        }
    }
    // Kept in this spelling: the assertion report quotes the expression as written.
    // clang-format off
    VESK_ASSERT(token == ::vesk::xml_utils::get_close_tag( get_save_name() ));
    // clang-format on
    return in;
}

} // namespace vesk::media::fx
