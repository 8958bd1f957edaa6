#pragma once

// fx_parameter: the one parameter record of every effect. An effect keeps a vector of them; its panel is
// generated from them (fx_parameter_panel.h), UI events and saved projects write into them, and the effect
// copies their values into its own fields (apply_parameters) and back (store_parameters).
//
// Text form of one record (write_fx_parameter / read_fx_parameter), each tag and value on its own line:
//   <fx_parameter>
//   <name> <tooltip> <id> <type> <value> <s_value> <min_value> <max_value> <default_value>, each as
//   "<tag>\n" value "\n</tag>\n"; then per list entry "<combo_item>\n<name>\n" text "\n</name>\n<id>\n" id
//   "\n</id>\n\n</combo_item>\n"; then "\n</fx_parameter>\n".
// Texts are written as they are; numbers as the shortest text that reads back to the same value.
// precision and edit_precision are neither written nor read: a record read back keeps its own.
//
// Threads: a plain value.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace vesk::media::fx {

// The editor kind of a parameter (the record keeps it as a plain int, as files store it).
enum fx_parameter_type : int32_t {
    fx_parameter_toggle = 0, // on when value > 0.5
    fx_parameter_list = 1,   // value is the selected entry's id
    fx_parameter_slider = 2, // value in [min_value, max_value]
    fx_parameter_text = 3,   // editable text in s_value
    fx_parameter_label = 4,  // read-only text in s_value (section titles)
    fx_parameter_button = 5, // pressing it calls the effect's on_button with the id
    fx_parameter_time = 6,   // no editor; shader-described effects feed it the effect's time in ms
};

// One entry of a list parameter.
struct fx_combo_item {
    std::string name;
    int32_t id = -1;
    bool operator==(const fx_combo_item&) const = default;
};

struct fx_parameter {
    // The default record: what get_parameter answers for a missing id and what a reader starts from
    // (empty name and tooltip, id -1, a slider over 0..1 at 0, precision 2, edit precision -1).
    fx_parameter() = default;
    // Text and label records (types 3, 4) start with s_value equal to name.
    fx_parameter(std::string name, int32_t id, int32_t type, double value, double min_value, double max_value,
                 double default_value, std::string tooltip = {}, int32_t precision = 2, int32_t edit_precision = -1);
    fx_parameter(const fx_parameter&) = default;
    fx_parameter& operator=(const fx_parameter&) = default;
    // A moved-from record keeps its numbers and has empty texts and no entries.
    fx_parameter(fx_parameter&& other) noexcept;
    fx_parameter& operator=(fx_parameter&& other) noexcept;
    ~fx_parameter() = default;

    bool operator==(const fx_parameter&) const = default;

    // Appends the entry; min_value and max_value widen to take its id in.
    void add_item(fx_combo_item item);

    std::string name; // label; the key of the effect's short-form lines
    std::string tooltip;
    int32_t id = -1; // unique within the effect; the editor's item id is the effect's base item id + id
    int32_t type = fx_parameter_slider;
    double value = 0;
    std::string s_value; // text of types 3 and 4
    double min_value = 0;
    double max_value = 1;
    double default_value = 0;
    int32_t precision = 2;       // digits the slider shows
    int32_t edit_precision = -1; // digits when the slider value is typed; -1 the slider's default
    std::vector<fx_combo_item> combo_items;
};

// Writes one <fx_parameter> element.
std::ostream& write_fx_parameter(const fx_parameter& parameter, std::ostream& out);

// Reads one <fx_parameter> element into parameter. When the next token is not "<fx_parameter>" the stream
// is put back and the record is unchanged. Otherwise the list entries are emptied and the tags are read in
// any order (unknown tokens skipped, a repeated tag overwrites); a wrong closing tag is reported and
// reading goes on with what was read. Counts are bounded: at most max_fx_parameter_text_lines lines per
// text and max_fx_combo_items entries per record; past them the rest is reported and skipped.
std::istream& read_fx_parameter(fx_parameter& parameter, std::istream& in);

inline constexpr size_t max_fx_parameter_text_lines = 4096;
inline constexpr size_t max_fx_combo_items = 65536;

} // namespace vesk::media::fx
