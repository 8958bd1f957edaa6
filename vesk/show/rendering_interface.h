#pragma once

// rendering_interface: the controller module of render to file (type id 0) with its settings, and its section
// of the show XML, <rendering_interface> (inside <show_rendering_interface>).
//
// Threads: main thread.

#include "vesk/show/show_controller_module.h"
#include "vesk/timing/time.h"

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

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
    };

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
    void stop();
    bool is_panel_visible() const;
    void set_panel_visible(bool show);
    // "Rendering", item id base + 1800 (show_module_panels.cpp).
    bool is_panel_in_front() const;
    // Whether the render-to-file job renders and captures frames now.
    bool is_rendering() const { return rendering; }

    // --- Render to file (show_render.cpp) --------------------------------------------------------------------
    // One frame of the job at show time t (drawing thread): 0 stop (nothing to render or no writer), 1 a frame
    // written, 2 the end time is passed. No writer is available yet: the first frame logs that and stops.
    int capture_frame(const timing::time& t);
    // Status texts by index: "Ready ", "Recording ", "Saving ", "Cancelled ", "An error occurred ".
    static const char* status_text(int32_t index);
    void set_status(int32_t index);
    int32_t status_index = 0;
    double progress = 0.0;

    settings render;
    bool rendering = false;
    sequence_interface* sequences = nullptr;

protected:
    const char* module_name() const override { return "Rendering"; }
};

} // namespace vesk::show
