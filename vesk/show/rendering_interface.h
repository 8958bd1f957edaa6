#pragma once

// rendering_interface: the controller module of render to file (type id 0) with its settings, and its section
// of the show XML, <rendering_interface> (inside <show_rendering_interface>).
//
// Threads: main thread.

#include "vesk/gl/texture_rectangle.h"
#include "vesk/show/show_controller_module.h"
#include "vesk/timing/time.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace vesk::gl {
class framebuffer;
}
namespace vesk::video {
class uncompressed_vci_encoder;
class mp4_media_file_encoder;
} // namespace vesk::video

namespace vesk::show {

class sequence_interface;

class rendering_interface : public show_controller_module {
public:
    // The render-to-file settings, with the defaults a new interface has.
    struct settings {
        double output_width = 320.0;
        double output_height = 240.0;
        timing::time time_in;
        timing::time time_out = timing::time::from_timecode(0, 5, 0, 0);
        int32_t msaa = 4;
        int32_t output_video_format = 2;
        int32_t rendering_mode = 0;
        int32_t sequence_id = -1;
        int32_t sub_sequence_id = -1;
        int32_t frame_rate = 30000; // frames per second x 1000
        std::string file_name = "content/default_render.vci";
        // The render panel's quality selector entry; written, read, not applied on reading.
        uint32_t mp4_quality = 0;
        // Frames keep the screen's alpha: the target holds RGBA and the screen is added (GL_ONE, GL_ONE).
        bool alpha = false;
    };

    rendering_interface();
    ~rendering_interface() override;

    int32_t get_type_id() const override { return module_rendering_interface; }
    // Also keeps the show's sequence interface (when data is not null).
    void set_show_data(show_data* data) override;

    // Reads <rendering_interface> (children in any order; format 0 reads as 2), then asks for its own refresh;
    // the stream is put back when the element does not come.
    bool read_xml(std::istream& in);
    void write_xml(std::ostream& out) const;

    // Per frame, and its panel's refresh (bit 0).
    void update();
    void refresh_panel();
    // Starts the render-to-file job: opens the writer of the output video format at the file name (format 1 a
    // VCI recording of BGR frames, format 2 an MP4 file), sets the status "Recording " and the rendering flag.
    // A writer that does not open logs an error naming the file, stops the job with "An error occurred " and
    // answers false.
    bool start();
    // Ends the job: clears the rendering flag and closes the writer (stop_writer).
    void stop();
    bool is_panel_visible() const;
    void set_panel_visible(bool show);
    // "Rendering", item id base + 1800 (show_module_panels.cpp).
    bool is_panel_in_front() const;
    // Whether the render-to-file job renders and captures frames now.
    bool is_rendering() const { return rendering; }

    // --- Render to file (show_render.cpp) --------------------------------------------------------------------
    // One frame of the job at show time t (drawing thread, GL context current): 0 stop (nothing to render or
    // the writer is not open), 1 a frame written, 2 the end time is passed.
    int capture_frame(const timing::time& t);
    // Closes what is open: a VCI recording is stopped and closed (its .vci written), an MP4 file is finalised;
    // progress and the frame count go back to 0.
    void stop_writer();
    // Status texts by index: "Ready ", "Recording ", "Saving ", "Cancelled ", "An error occurred ".
    static const char* status_text(int32_t index);
    void set_status(int32_t index);
    int32_t status_index = 0;
    double progress = 0.0;
    int32_t frame_count = 0;

    settings render;
    bool rendering = false;
    sequence_interface* sequences = nullptr;

protected:
    const char* module_name() const override { return "Rendering"; }

private:
    // The job's own target, remade when the sample count or the size changes (drawing thread).
    std::unique_ptr<gl::framebuffer> target_buffer_;
    gl::texture_rectangle target_texture_;
    std::vector<uint8_t> read_back_;
    std::vector<uint8_t> upright_;
    std::unique_ptr<video::uncompressed_vci_encoder> vci_;
    std::unique_ptr<video::mp4_media_file_encoder> mp4_;
};

} // namespace vesk::show
