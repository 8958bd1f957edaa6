#pragma once

// ndi_source_fx ("ndi_out", category 14 External Devices/IO): passes its input through and publishes it as
// an NDI source under the name in parameter 1, on the one server of the cluster chosen in parameter 2; every
// other server sends nothing, so the name appears once on the network. The NDI library is reached through
// platform/ndi (a stand-in here: "NDI initialization failed." unless a test records frames).
//
// Parameters: 1 "NDI Source Name" (text, starts as "ndi_source_fx" + the instance number; blanks typed into
// it become "_"), 2 "Select Streaming Server" (list: one entry per server, id = ndi_server_id of the
// server's host name).
//
// Servers: the panel hook reads the server list source (set_server_list_source; the application gives the
// cluster's configured hosts that have a known address, see cluster_server_names). An entry's label and the
// text its id hashes are both the server's host name, the one stable text the cluster keeps for a server,
// so a saved choice survives reordering and address changes, and the render compares that same name with
// this computer's lower-case host name.
//
// Sending: the input is redrawn top row first into the sender's RGBA texture (width rounded up to even),
// read into one of two pixel-pack buffers in turn, and the buffer read at the previous send is handed to
// NDI: a send never waits for the read-back of its own picture. A buffer pair that is new holds nothing yet,
// so the first send after the buffers are made hands nothing over; from the second send on each frame
// carries the picture of the send before.
//
// XML form (in place of the base form): "<ndi_source_fx>" then "ndi_source_name", "ndi_source_number" and
// "ndi_sender_name" (parameter 2's value as a signed integer), each as "<tag>\n" value "\n</tag>\n", then
// "</ndi_source_fx>".
//
// Threads: parameters, panel and XML on the main thread; render on the thread that draws the owner, with its
// GL context current, while the main thread does not edit it. The instance counter is atomic; the server
// list source is read under its own lock.

#include "platform/ndi/ndi_sender_library.h"
#include "vesk/gl/framebuffer.h"
#include "vesk/gl/pixel_buffer_ring.h"
#include "vesk/gl/texture_rectangle.h"
#include "vesk/media/fx/light_fx.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vesk::socket {
class network_communication;
}

namespace vesk::media::fx {

struct builtin_fx_row;

// One-at-a-time hash of a server text (bytes as signed chars, 32-bit wrap-around), as a signed id.
int32_t ndi_server_id(const std::string& text);

// The sending state of one NDI source.
class ndi_sender {
public:
    // Initialises the library and creates the NDI sender; "NDI initialization failed." (error log) and no
    // instance when the library cannot run.
    explicit ndi_sender(const std::string& source_name);
    ~ndi_sender();
    ndi_sender(const ndi_sender&) = delete;
    ndi_sender& operator=(const ndi_sender&) = delete;

    // Copies one frame of the input (GL_RGB or GL_RGBA forms only) and hands the previous one to NDI.
    void send(const gl::texture_rectangle& input, int32_t width, int32_t height);

    const std::string& source_name() const { return source_name_; }
    bool has_instance() const { return instance_ != nullptr; }

private:
    platform::ndi::ndi_send_instance instance_ = nullptr;
    std::unique_ptr<gl::framebuffer> framebuffer_;
    gl::texture_rectangle texture_;
    std::shared_ptr<gl::gl_pbo> pixel_buffers_;
    std::string source_name_;
    int32_t bytes_per_pixel_ = 4;
};

class ndi_source_fx : public light_fx {
public:
    static constexpr const char* registered_fx_name = "ndi_out";
    static constexpr int32_t source_name_id = 1;
    static constexpr int32_t server_id = 2;

    using server_list_source = std::function<std::vector<std::string>()>;

    ndi_source_fx();
    ~ndi_source_fx() override;

    // Where every NDI output reads the server host names, in cluster order (empty names are skipped).
    // Without a source the list is empty and no server sends.
    static void set_server_list_source(server_list_source source);
    // The cluster's configured hosts that have a known address, in configured order.
    static std::vector<std::string> cluster_server_names(socket::network_communication& cluster);
    // The registration of the built-in row "ndi_out".
    static void register_row(const builtin_fx_row& row);

    bool on_ui_event(vglui::event& event, std::vector<fx_parameter*>& changed) override;
    void panel_hook(vglui::widget* panel) override;
    void apply_parameters() override;
    std::istream& load_xml(std::istream& in) override;
    std::ostream& save_xml(std::ostream& out) const override;

    // Replaces the sender by a new one named by parameter 1.
    void start();

    int32_t source_number() const { return source_number_; }
    const std::string& host_name() const { return host_name_; }
    const ndi_sender* sender() const { return sender_.get(); }
    // The process-wide instance counter (the number of the last effect made or loaded).
    static int32_t instance_counter();

protected:
    void create_resources() override {}
    void release_resources() override;
    void render(int32_t width, int32_t height) override;

private:
    std::string get_save_name() const { return class_id; }

    int32_t source_number_ = 0;
    std::unique_ptr<ndi_sender> sender_;
    std::string host_name_;
};

} // namespace vesk::media::fx
