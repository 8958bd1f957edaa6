#pragma once

// data: the project data that the product model owns, and its text form, the project file.
//
//   servers ............ the server_list (one sorvel_data per server name, selected and local names)
//   settings ........... data_settings: network id, master names, display switches, autosave
//   media system ....... the embedded vesk::media::media_system
//   sections ........... project_sections: the section table with the owners of the other components'
//                        sections and the texts kept for sections without an owner yet
//   file form .......... save / load of a text stream; import_show of another file's show, cues and colour
//                        correction
//
// The project file: the magic line, "<data>", the sections of project_sections::table() in that order,
// "</data>" and the magic line again. The reader takes the sections in any order, passes over tokens it does
// not know (counting nested <data> ... </data> pairs inside them), treats missing sections as "keep what is
// there", and accepts the read-only sections of older files. Names are read as whole lines and validated;
// the server count is bounded (server_list). A failed closing-tag check is reported through the assertion
// helper and reading goes on; a stream that fails (end of input, unreadable number) ends the reading.
//
// Diagnostic copies: a text whose first line is not the magic is copied whole to "logs/network_error.log"
// (with four lines on standard output); one whose last line is not the magic to "config/network_error.log".
// Both paths are relative to the working directory (the project folder).
//
// data::load reads whatever stream it is given; project_file (project_file.h) is what the model calls for
// a path: it inflates, checks that the text holds a whole <data> block before anything is changed, and
// reports with a status.
//
// Threads: main thread only (the model and its commands); no lock of its own. Owners' readers and writers
// take their own locks.

#include "products/sorvel/project/project_sections.h"
#include "products/sorvel/project/server_list.h"
#include "products/sorvel/project/sorvel_data.h"
#include "products/sorvel/project/ui_options.h"

#include "vesk/media/media_system.h"

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sorvel {

class legacy_sections;

// The project's own values (the project-value rows of the section table besides the servers).
struct data_settings {
    uint32_t local_network_id = 0;
    // Masters of the camera-tracking, auto-calibration, DMX, depth-sensor and I/O functions: empty = the
    // default server, "-inactive-" or a server's name.
    std::string corvax_master;
    std::string autocalib_master;
    std::string dmx_master;
    std::string ds_master;
    std::string io_master;
    float autosave_frequency = 5.0f; // minutes between autosaves
    bool autosave_enable = false;
    bool accurate_vsync = false; // the frame limiter
    double vsync_fps = 60.0;     // its rate; stored as read (the UI clamps to 1..240)
    bool show_linked_displays_only = false;
    bool gl_threaded = false; // "GL Sync Outputs": windows draw on their render threads
    bool gsync_time = false;
    bool individual_genlock = false;
    bool alt_tab_fix = true;

    bool operator==(const data_settings&) const = default;
};

// Values of the configuration section that tune other components when a file carries them (the
// configuration's own writer never does); the model hands them to the time engine and the show.
struct data_tuning_keys {
    std::optional<double> max_sync_frame_diff;        // network-sync maximum frame offset
    std::optional<double> max_audio_seek_time_offset; // seconds, before scaling by the show's duration
};

class data {
public:
    static constexpr const char* magic = "F2939F2F-B7F6-4AAF-B9D1-DAC84C6A6696";
    static constexpr const char* version_text = "Sorvel 10.3.9639";
    static constexpr const char* first_magic_copy = "logs/network_error.log";
    static constexpr const char* last_magic_copy = "config/network_error.log";
    // The inactive choice of the master settings.
    static constexpr const char* inactive_master = "-inactive-";
    // Longest master name or version line taken from a file.
    static constexpr size_t max_text_length = 1024;

    // Registers the owners that exist in the engine: configuration, media system, profiler settings,
    // undo state and log manager.
    data();
    // Prints "~data() duration : <seconds> sec".
    ~data();
    data(const data&) = delete;
    data& operator=(const data&) = delete;

    // --- Servers -----------------------------------------------------------------------------------------------
    server_list& servers() { return servers_; }
    const server_list& servers() const { return servers_; }
    // The record of that name, inserted when missing (null only for a name server_list refuses).
    sorvel_data* get_or_create_sorvel_data(const std::string& name);
    // The local record; a missing one is reported ("local_sorvel_data != 0") and gives null.
    sorvel_data* get_local_sorvel_data();
    void set_local_name(const std::string& name);
    const std::string& get_local_name() const { return servers_.local_name(); }
    // Empties the map and puts a fresh record back under the local name.
    void reset();
    void remove_server(const std::string& name);
    void refresh_server_names() { servers_.refresh_names(); }
    const std::vector<std::string>& server_names() const { return servers_.names(); }
    sorvel_data* find_sorvel_data(const std::string& name) { return servers_.find_server(name); }
    sorvel_data* get_selected_sorvel_data() { return servers_.selected_server(); }
    std::string get_selected_name() const { return servers_.selected_name(); }
    void set_selected_name(const std::string& name) { servers_.set_selected_name(name); }
    // One pointer per record, in key order.
    std::vector<sorvel_data*> get_all_sorvel_data();

    // --- Server-wide setters -------------------------------------------------------------------------------
    // all: every record; else the selected one (nothing when it has no record).
    void set_canvas_width(int32_t value, bool all);
    void set_canvas_height(int32_t value, bool all);
    // The local record takes a copy; a missing local record is reported and nothing changes.
    void set_local_ui_options(const ui_options& options);
    void set_selected_ui_options(const ui_options& options);
    // Every output of every server gets the background colour (0, 0, 0).
    void reset_output_background_colors();
    // Outputs holding exactly this colour are reset to (0, 0, 0), then every output linked to the id takes it:
    // a colour is held only by the outputs of one linked id.
    void set_output_background_color(int32_t linked_output, const std::array<double, 3>& color);

    // --- Settings and embedded members ----------------------------------------------------------------------
    data_settings& settings() { return settings_; }
    const data_settings& settings() const { return settings_; }
    vesk::media::media_system& get_media_system() { return media_system_; }
    project_sections& sections() { return sections_; }
    const project_sections& sections() const { return sections_; }
    // From the last load's configuration section (empty when it carried none).
    const data_tuning_keys& tuning_keys() const { return tuning_keys_; }
    // The older calibration sections and their conversion (the scene graph installs its hook there).
    legacy_sections& legacy() { return *legacy_; }

    // --- File form ---------------------------------------------------------------------------------------------
    // Writes the whole project text ("Sorvel::save duration : ..." on standard output). Not flushed here.
    std::ostream& save(std::ostream& out);
    // Reads a project text into this object ("Sorvel::load duration : ..."). Sections absent from the text
    // leave their owners unchanged; the caller resets what must start empty (reset()).
    std::istream& load(std::istream& in);
    // Items 4 and 5 of the file: map size and list.
    std::ostream& write_server_map(std::ostream& out) const;
    // false when token is not "<sorvel_data_map_list>"; records are converted from their older forms too.
    bool read_server_map(const std::string& token, std::istream& in, int64_t expected_count);

    // Reads only the show, the cue lists and the colour correction of another project file; everything else
    // stays. A file that cannot be opened gives "error: \nunable to find file : <path>" on standard error
    // and false. The empty path is the caller's to resolve (it asks the user first).
    bool import_show(const std::string& path);

private:
    void register_engine_owners();
    // The media system's section (preferences and library through their owners; the view's part, whose
    // owner comes with the media manager's views, kept as read).
    void register_media_system_owner();
    // Reading: one token of the <data> block; returns the current token afterwards (the closing tag read by a
    // check, or the token itself when it is not known).
    std::string dispatch(std::istream& in, const std::string& token, std::streampos position);
    std::string read_project_value(std::istream& in, const std::string& token, std::streampos position);
    // A name section ("<corvax_master>" ...): an immediate closing tag empties it.
    std::string read_master(std::istream& in, const std::string& tag, std::string& name);
    void read_configuration(std::istream& in);
    void write_project_value(std::ostream& out, const section_info& section);
    // The older sections (legacy_sections): calibration presets at the top level, projector blocks inside
    // the server records, and the rebuild after the main loop.
    void begin_legacy_reading();
    bool read_legacy_section(std::istream& in, const std::string& token, std::string& current);
    void end_legacy_reading(std::istream& in);
    server_list::record_hook legacy_record_hook();

    server_list servers_;
    data_settings settings_;
    vesk::media::media_system media_system_;
    project_sections sections_;
    data_tuning_keys tuning_keys_;
    std::unique_ptr<legacy_sections> legacy_;
    // Reading state of one load.
    int64_t expected_server_count_ = -1;
    int32_t expected_preset_count_ = 0;
    std::streamoff server_map_position_ = -1;
    // The media system's <view> part, kept as read until the media manager's views own it.
    std::string media_view_text_;
};

// Writes the whole input (from its beginning; the position is kept) to the file at path, replacing it.
// Used for the diagnostic copies of a project text with a wrong magic line. False when the file could not
// be written (logged).
bool write_diagnostic_copy(std::istream& in, const std::string& path);

} // namespace sorvel
