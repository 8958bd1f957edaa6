#pragma once

// time_code_interface: the controller module of the time-code inputs (type id 4): one LTC decoder per input of
// the show's time_code_data, the time-code outputs the show hands its time to, and the "Time Code" panel.
// Its section of the show XML is <time_code_interface_v2> (the older <time_code_interface> reads too).
//
// Threads: main thread.

#include "vesk/show/ltc_decoder.h"
#include "vesk/show/show_controller_module.h"
#include "vesk/show/time_code_data.h"
#include "vesk/timing/time.h"

#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <ostream>
#include <vector>

namespace vesk::show {

class time_code_interface : public show_controller_module {
public:
    // A time-code output: the show hands it the current time each frame while enabled.
    struct output {
        bool enabled = false;
        timing::time last_time;
        int32_t updates = 0;
    };

    time_code_interface();
    int32_t get_type_id() const override { return module_time_code_interface; }
    void set_show_data(show_data* data) override;

    // Decoders: false (and a warning by the caller) when the input already has one.
    bool create_decoder(const type::time_code_parameters& input);
    bool has_decoder(int32_t input_id) const;
    void clear_decoders();
    // A new input ("Time Code <id>") with its decoder, selected; null without time-code data.
    type::time_code_parameters* create_default_input();

    // Reads <time_code_interface_v2> or <time_code_interface>; the stream is put back when neither comes.
    bool read_xml(std::istream& in);
    void write_xml(std::ostream& out) const;

    void update_output(const timing::time& t, size_t index);
    void render_ltc();
    void update_vglui();
    bool is_panel_visible() const;
    void set_panel_visible(bool show);
    // "Time Code", item id base + 70 (show_module_panels.cpp).
    bool is_panel_in_front() const;

    std::vector<output> outputs;
    // The interface's own time (kept just before the show time, see show_interface::update_current_time).
    timing::time current_time;
    int32_t selected_input_id = -1;
    bool editing = false;

protected:
    const char* module_name() const override { return "Time Code"; }

private:
    type::time_code_data* table() const;
    std::map<int32_t, std::unique_ptr<ltc_decoder>> decoders_;
};

} // namespace vesk::show
