#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace sorvel {

// One output window of a server: the name shown in the settings lists, where its view sits inside the
// window when the server uses custom sizes, and which scene projector it shows.
//
// Saved form ("<sorvel_output>" block): "<name>\n" name "\n</name>\n", then "<id>", "<c_width>",
// "<c_height>", "<o_x>", "<o_y>", "<linked_output>" each as "<tag>\n" integer "\n</tag>\n". The reader also
// takes the "<projector_data>" … "</projector_data>" block of older files, reads "no_name" as an empty
// name and takes the last line before "</name>" as the name. A name that is not a valid name
// (record_text::is_valid_name) is refused with a log line and the output keeps its name.
// Threads: a value; the owner of its `sorvel_data` guards it.
struct sorvel_output {
    std::string name;
    std::string default_name; // shown where name is empty; not saved
    int32_t id = -1;
    int32_t c_width = -1;  // 0 or less: the server's projector_resolution_x
    int32_t c_height = -1; // 0 or less: projector_resolution_y
    int32_t o_x = -1;      // negative: automatic placement
    int32_t o_y = -1;
    int32_t linked_output = -1;                            // id of the scene projector shown; -1 none
    std::array<double, 3> background_color{0.0, 0.0, 0.0}; // set by remote clients; not saved

    // name, or default_name where name is empty.
    const std::string& display_name() const { return name.empty() ? default_name : name; }

    std::istream& read_xml(std::istream& in);
    std::ostream& write_xml(std::ostream& out) const;

    bool operator==(const sorvel_output&) const = default;
};

} // namespace sorvel
