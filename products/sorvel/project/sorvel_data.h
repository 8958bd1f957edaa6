#pragma once

#include "products/sorvel/project/computer_data.h"
#include "products/sorvel/project/sorvel_output.h"
#include "products/sorvel/project/ui_options.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace sorvel {

// System modes (sorvel_data::sorvel_type), as the settings panel's "System Mode" list names them.
inline constexpr int32_t sorvel_type_controller = 0;
inline constexpr int32_t sorvel_type_display_master = 1;
inline constexpr int32_t sorvel_type_display = 2;
inline constexpr int32_t sorvel_type_corvax = 3;

// The record of one server of the installation: its outputs, window and screen options, canvas size,
// system mode, window options and last reported state. The project keeps one per server under its
// ip_id; the model sends one server's record to the others in this saved form, and its undo record of a
// settings change holds the text of all records.
//
// Saved form (written exactly so; every block is optional when reading, unknown tags are passed over,
// each closing tag is checked with an assertion report and reading goes on):
//   <sorvel_data>
//   <next_generate_projector_id> n </next_generate_projector_id>
//   <outputs>
//   <output_iter>  sorvel_output block  </output_iter>   (one per output, each tag on its own line)
//   (empty line)
//   </outputs>
//   <ui_options>  ui_options block (which opens with its own <ui_options>)  </ui_options>
//   <ip_id>  identifier line  </ip_id>
//   <canvas_width>, <canvas_height>, <sorvel_type>, <auto_window_creation>, <letter_boxed_window>, <msaa>,
//   <context_type>: "<tag>\n" value "\n</tag>\n"
//   </sorvel_data>
// The reader empties the outputs first; everything else keeps its value where a tag is absent. It also
// reads "<controller>" of older files (1: Controller, 0: Display). After reading, output ids are unique
// and next_generate_projector_id is above every one of them. A damaged file cannot make it hold more than
// max_outputs outputs (further ones are passed over and logged), nor an ip_id or a name that is not a
// valid name (refused and logged; the field keeps its value).
//
// Threads: a value without a lock; the project data's owner guards it.
class sorvel_data {
public:
    static constexpr size_t max_outputs = 1024;

    sorvel_data() = default;
    explicit sorvel_data(const std::string& ip_id);

    // Adds an output named "<ip_id> <nn>" (two digits at least) with id next_generate_projector_id, which
    // then grows by one. A Controller gets none unless forced. Null when nothing was added (also at
    // max_outputs). The pointer is valid until the list changes.
    sorvel_output* add_output(bool force);
    // Erases the output at index (nothing outside the list); with no output left the ids restart at 0.
    void remove_output(int index);
    // Exchanges two outputs' places; nothing when either index is outside the list.
    void swap_outputs(int a, int b);
    // Null when index is negative or not below output_count.
    sorvel_output* get_output(int index);
    const sorvel_output* get_output(int index) const;
    int output_count() const { return static_cast<int>(outputs.size()); }
    // The outputs' addresses in list order, valid until the list changes.
    std::vector<sorvel_output*> get_outputs();
    std::string get_ip_id() const { return ip_id; }
    // Replaces every field of the options, the display list included.
    void set_ui_options(const sorvel::ui_options& options) { ui_options = options; }

    std::istream& read_xml(std::istream& in);
    std::ostream& write_xml(std::ostream& out) const;

    bool operator==(const sorvel_data&) const = default;

    std::vector<sorvel_output> outputs; // in display order
    sorvel::ui_options ui_options;
    std::string ip_id; // the key of the project's server map; never empty once written
    int32_t canvas_width = 1280;
    int32_t canvas_height = 1024;
    int32_t sorvel_type = sorvel_type_display;
    int32_t selected_output = -1; // index in outputs the settings panel shows; not saved
    bool auto_window_creation = true;
    bool letter_boxed_window = false;
    bool msaa = true;
    int32_t context_type = 0;           // pixel format of the server's GL windows
    sorvel::computer_data system_state; // not saved
    int32_t next_generate_projector_id = 0;
};

} // namespace sorvel
