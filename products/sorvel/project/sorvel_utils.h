#pragma once

#include "vesk/calibration_tools/calibration_3d_interface.h"
#include "vesk/color/color_correction_data.h"
#include "vesk/math/quad.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

// The calibration records of older project files: per-projector calibration presets and the calibrations
// of each projector. They are only read (the project loader turns them into outputs, scene projectors and
// scene presets, legacy_sections.h); nothing writes them any more.
//
// Every reader follows the records' convention: when the next token is not its opening tag the stream
// goes back and the record is unchanged; inside, unknown tokens are passed over, each value's closing tag
// is checked (an assertion report, and reading goes on), fields whose tags are absent keep their values.
// Names are whole lines; a name that is not a valid name (record_text.h) is refused with a log line. The
// counts in the file are bounded: a damaged count never makes a reader hold more than the limits below.
// Threads: values and readers without state; the loading thread only.
namespace sorvel {

// The colour values a calibration preset entry starts from: the record's defaults, with contrast 1.
vesk::color::color_correction_data default_preset_color_correction();

// One entry of a calibration preset: which calibration (preset_id, a multi_calibration_data id) the output
// projector_id of server sorvel_id shows under this preset, and its colour values.
struct calibration_preset_data {
    std::string name;
    int32_t id = -1;
    std::string sorvel_id; // the server's ip_id
    int32_t projector_id = -1;
    int32_t preset_id = -1;
    vesk::color::color_correction_data cc_data = default_preset_color_correction();
    bool selected = false;
};

struct calibration_preset {
    // More entries than this in one preset is damage: the list is cut there (and reported).
    static constexpr int32_t max_entries = 4096;

    std::string name;
    int32_t id = 0;
    std::vector<calibration_preset_data> preset_list;
};

// The calibrations of one projector, by key (only keys of 0 and above are kept).
struct multi_calibration_data {
    // More calibrations than this in one record is damage: further keys are read and dropped (and reported).
    static constexpr size_t max_calibrations = 4096;

    std::string name;
    int32_t id = -1;
    std::map<int32_t, vesk::calibration_tools::calibration_3d_interface> calibrations;
    int32_t current_calibration_data_id = -1;
    bool mode_flat = false;
    vesk::math::quad video_render_bb;
    int32_t mcd_view_rotation = 0;
    int32_t mcd_view_flip = 0;
};

// "<color_correction_data>": the eleven projector values (brightness, contrast, proj_gamma, alpha_brightness,
// alpha_contrast, alpha_gamma, alpha_blend_1, alpha_offset_x, alpha_offset_y, black_level,
// black_level_gamma; "<proj_gamma_new>" and "<alpha_gamma_new>" for the gammas). Older forms store
// reciprocals: "<proj_gamma>", and "<alpha_gamma>" or "<gamma>" (either closing tag accepted after either),
// set 1 / v, and only when v > 0. Other fields of the record are left as they are.
std::istream& read_color_correction_data(std::istream& in, vesk::color::color_correction_data& cc);
// "<calibration_data>" with one "<calib_interface>" holding the interface's own block.
std::istream& read_calibration_data(std::istream& in, vesk::calibration_tools::calibration_3d_interface& calibration);
// "<calibration_preset_data>".
std::istream& operator>>(std::istream& in, calibration_preset_data& entry);
// "<calibration_preset>": the list takes "<calibration_preset_list_size>" entries (bounded by max_entries),
// each "<calibration_preset_list_iter>" item read from a default entry; items beyond the size are passed
// over and reported, as is a size that differs from the number of items.
std::istream& operator>>(std::istream& in, calibration_preset& preset);
// "<multi_calibration_data>": afterwards the map holds exactly the non-negative keys of the file's
// "<multi_calibration_data_map_list>" (values under negative keys are read and dropped).
std::istream& operator>>(std::istream& in, multi_calibration_data& record);

} // namespace sorvel
