#pragma once

#include "vesk/core/noncopyable.h"
#include "vesk/monitoring/server_message.h"
#include "vesk/monitoring/view/hierarchy_panel.h"
#include "vesk/monitoring/view/plot_panel.h"
#include "vesk/monitoring/view/view_data.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace vesk::vglui {
class container;
struct event;
} // namespace vesk::vglui

namespace vesk::monitoring {
class profiler_client;
class profiler_recorder;
class profiler_server;
} // namespace vesk::monitoring

namespace vesk::monitoring::view {

// The version 2 monitoring view: the window onto the profiles the servers of the installation publish.
// It lists threads and sections with their statistics (hierarchy_panel), plots chosen sections
// (plot_panel), switches sections on and off, sets the publication's network options, records what it
// receives and replays a recording frame by frame.
//
// Every id is the base id B (the id of the container given to build) plus an offset: 1 "Profiling", 2 the
// inner widget, 3 the "File" menu with 7 "Open Recording" and 8 "Resume live preview", 26 "Network
// Options" with its rows 27 (28 multicast address, 29 adapter, 30 server send port, 31 client receive
// port), 33 (34 "Enable", 35 "Record", 36 "Reset") and 37 (the replay row: 38 "<<", 39 ">>", 40 the frame
// slider); 9 to 24 the hierarchy panel, 41 to 53 the plot panel. Events 5 and 6 load and save the
// monitoring settings file.
//
// Work is deferred: events and messages set flags, and update (once per frame while the window is
// visible) rebuilds what they name.
//
// Threads: build, on_ui_event and update on the UI thread; on_statistics and on_hierarchy on the profile
// client's timer thread. The recursive mutex guards the data and every flag. Lock order: the view's mutex,
// then the recorder's, then the plot panel's; the view's mutex also comes before the client's state lock
// (requests are sent with it held). The client's and server's set_enabled and open and the recorder's
// start and stop are never called with the view's mutex held.
class profiler_view : private noncopyable {
public:
    static constexpr int profiling_offset = 1;
    static constexpr int inner_offset = 2;
    static constexpr int file_menu_offset = 3;
    static constexpr int load_settings_offset = 5;
    static constexpr int save_settings_offset = 6;
    static constexpr int open_recording_offset = 7;
    static constexpr int resume_live_offset = 8;
    static constexpr int network_options_offset = 26;
    static constexpr int settings_row_offset = 27;
    static constexpr int multicast_address_offset = 28;
    static constexpr int local_address_offset = 29;
    static constexpr int server_send_port_offset = 30;
    static constexpr int client_send_port_offset = 31;
    static constexpr int control_row_offset = 33;
    static constexpr int enable_offset = 34;
    static constexpr int record_offset = 35;
    static constexpr int reset_offset = 36;
    static constexpr int replay_row_offset = 37;
    static constexpr int previous_frame_offset = 38;
    static constexpr int next_frame_offset = 39;
    static constexpr int frame_slider_offset = 40;
    static constexpr int last_offset = 119;

    static constexpr unsigned flag_menu = 0x01;
    static constexpr unsigned flag_replay_rows = 0x04;
    static constexpr unsigned flag_fill_options = 0x08;
    static constexpr unsigned flag_options_width = 0x20;
    static constexpr unsigned flag_window_size = 0x40;

    // Asks the user for a file: a title, the filters (description, pattern) and the starting folder; the
    // chosen path, or empty when cancelled.
    using file_chooser = std::function<std::string(const std::string& title,
                                                   const std::vector<std::pair<std::string, std::string>>& filters,
                                                   const std::string& folder)>;

    profiler_view(std::shared_ptr<profiler_client> client, std::shared_ptr<profiler_server> server,
                  std::shared_ptr<profiler_recorder> recorder);
    ~profiler_view();

    void build(vglui::container& panel);
    // True for the view's own ids.
    bool on_ui_event(const vglui::event& value);
    void update();

    void on_statistics(const std::shared_ptr<server_message>& message);
    void on_hierarchy(const std::shared_ptr<server_message>& message);

    // The open-file dialog the view asks for recordings and settings files (the application installs it).
    void set_file_chooser(file_chooser chooser);

    int base_id() const { return base_id_; }
    unsigned flags() const;
    bool is_replaying() const;
    // Runs the function on the data, the panels and the view under the view's mutex.
    void inspect(const std::function<void(view_data&, hierarchy_panel&, plot_panel&)>& function);

    // The monitoring folder (directory 16), made when missing; empty when it is not available.
    static std::string get_monitoring_folder();

private:
    void apply_network_options(int base_id);
    void fill_network_options(int base_id);
    void fill_network_options(vglui::container& profiling, int base_id);
    void load_settings_file(const std::string& path);
    void save_settings_file();
    void open_recording();
    void apply_frame();
    void leave_replay();
    void step_frame(int step);
    void set_frame_from_slider(double value);
    void on_enable(bool on);
    void on_record(bool on);
    void on_value_kind(int kind);
    void send_request(const server_request& request);
    vglui::container* profiling_widget() const;
    void set_toggle(int offset, bool value);

    struct callback_guard;

    // Released first, in this order, by the destructor.
    std::shared_ptr<profiler_recorder> recorder_;
    std::shared_ptr<profiler_client> client_;
    std::shared_ptr<profiler_server> server_;
    std::shared_ptr<callback_guard> guard_;

    plot_panel plot_panel_;
    hierarchy_panel hierarchy_panel_;
    int base_id_ = 0;
    view_data data_;
    // Recursive: handlers that hold it call the toolkit (close_menu, set_menu_bar, set_toggle), which may
    // deliver an event to on_ui_event, whose handlers take it again.
    mutable std::recursive_mutex mutex_;
    unsigned flags_ = flag_menu | flag_fill_options | flag_options_width | flag_window_size;
    file_chooser file_chooser_;
};

} // namespace vesk::monitoring::view
