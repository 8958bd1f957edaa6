#pragma once

// show_interface: the root of the show. The product model owns exactly one: it holds the show data (settings,
// show clock, time-code inputs, sequences) and the show controller with its eight modules, and it is the glue
// between them: every module reports through on_update, and the show either acts at once or marks modules
// for the refresh that update_vglui_interface carries out once per drawn frame.
//
// It also observes the media task manager ("MEDIA_TASK_MANAGER"): task notifications are only queued on the
// task threads and processed at the start of the show's render (process_media_task_notifications), so clip
// changes never race the frame's evaluation.
//
// Lock order: show mutex (cue-clip times, used_media_names) before the show clock's mutex. The used-media set
// is rebuilt aside and swapped in under the show mutex, so readers never wait for a rebuild.
//
// Threads: main thread (or the drawing thread while the main thread waits); the media-name signal may fire
// on another thread and hands its work to the main-thread action queue.

#include "vesk/core/bit_field.h"
#include "vesk/core/noncopyable.h"
#include "vesk/core/observer_single_thread.h"
#include "vesk/core/signal.h"
#include "vesk/show/show_controller.h"
#include "vesk/show/show_data.h"
#include "vesk/show/show_update_event.h"
#include "vesk/timing/time.h"

#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace vesk::media {
class media_system;
}
namespace vesk::sg {
class scene_graph;
}

namespace vesk::show {

// The clip types offered for creation and in the time line's clip search, in that order.
const std::vector<int32_t>& get_creatable_clip_types();
bool is_creatable_clip_type(int32_t type);

// The media system the show was handed (null until then).
media::media_system* get_media_system();

// Called when time code decides to play or pause an own-clock screen: a click on the time line's Play or
// Pause (set by the show's constructor).
extern std::function<void()> time_code_play_callback;
extern std::function<void()> time_code_pause_callback;

// The text match of the show's searches: every blank-separated word of text (lower case) is in name.
bool contains_all_words(const std::string& name, const std::string& text);

// Sets a clip's media name (Media clips: in point, extension and out point from the library, and with
// reset_duration the clip's duration); Cue, Input Device, Proxy, FX Graph and Shadow Session clips keep the
// name only; other types are reported and unchanged; type 14 never changes.
void set_container_media_name(sub_sequence& target, int32_t container_id, const std::string& name, bool reset_duration);

// The composition seek of a Composition clip: the free-run position in ms that makes the composition show t
// (reverse clips count back from their out point, or the composition's end when in and out are equal).
int64_t composition_seek_ms(const layer_container& clip, const sequence& composition, const timing::time& t);

class show_interface : public noncopyable, public single_thread_observer {
public:
    // (item id, event type, text): a UI event handed to the UI toolkit as a click would be.
    using ui_event_sender = std::function<void(int32_t, int32_t, const std::string&)>;

    show_interface();
    ~show_interface() override;

    show_data& data() { return data_; }
    show_controller& controller() { return controller_; }

    // --- Module events and refreshes --------------------------------------------------------------------
    void on_update(type::show_update_event& event);
    // Sets one bit of the pending mask (32 or more: reported, unchanged).
    void request_module_update(unsigned bit);
    // Refreshes the modules whose bits are set (0, 1, 4, 5, 2, 7, 9), then clears the mask.
    void update_vglui_interface();
    // Every module's per-frame update (time line, rendering, LTC, previews, time code, keyframes, clip
    // panels, FX graphs).
    void render_update_interfaces();
    // A new project: every module is refreshed at the next frame.
    void request_full_update();

    // --- Show operations ----------------------------------------------------------------------------------
    void set_media_system(media::media_system* system);
    void apply_media_clip_defaults(int32_t container_id);
    void apply_audio_volume_default(int32_t container_id);
    void get_used_object_ids(std::set<int32_t>& ids, int32_t clip_type) const;
    void update_used_media_names();
    bool is_media_used(const std::string& name) const;
    std::set<std::string> get_used_media_names() const;
    void find_in_timeline(const std::string& name, int32_t kind, int32_t id);
    void register_dmx_control_types();
    uint32_t media_category_key() const { return media_category_key_; }
    uint32_t timeline_category_key() const { return timeline_category_key_; }

    // --- Show time ----------------------------------------------------------------------------------------
    // The show's seek. A follower that heard the master within 5 s ignores it when check_sync is set or the
    // menu setting "Timeline Jump Fix (v2)" is on.
    void set_current_time(const timing::time& t, int64_t timestamp_ms, bool check_sync);
    // Per frame: the master's time to the time line and the enabled time-code outputs.
    void update_current_time();
    // Per frame: Cue clips whose cue pauses the show exactly at their start.
    void pre_check_pause_cue();
    // The local clock reading of the last accepted sync message of the master (0: never); the owner of the
    // network time synchronisation installs it.
    void set_last_sync_receive_source(std::function<int64_t()> source);

    // --- Media tasks --------------------------------------------------------------------------------------
    // Processes the queued notifications; the show's render calls it first.
    void process_media_task_notifications() { process_notifications(); }

    // --- Show XML: the controller modules' sections inside <show_interface> --------------------------------
    // Writes <time_code_interface>, <show_pwm>, <media_file_interface> and <show_rendering_interface> (the
    // time line, keyframe editor and FX graph sections come with those modules).
    void write_module_sections(std::ostream& out) const;
    // With the stream before a token inside <show_interface>: reads the module section that comes (wrappers in
    // any order; <canvas> ... </show_pwm> accepted) and answers true, or puts the stream back and answers false.
    bool read_module_section(std::istream& in);

    // --- Show frame render (show_render.cpp) ----------------------------------------------------------------
    // One frame of the show on the drawing thread, with its GL context current: notifications, LTC follow,
    // free-run re-synchronisation, pause cues, the current sequence at the time line's time, render to file,
    // a requested layer snapshot, the modules' per-frame updates, the colour-correction selection and the
    // free-run positions for the cluster. low_res: a Controller's reduced screens (never for a snapshot).
    void render(bool low_res);
    // Saves the current layer's picture (the whole screen for the base clip) as an upright PNG
    // "snapshot_<layer>_<YYYYMMDD>_<HHMMSS>.png" in the snapshot folder (render_parameter's directory); the
    // layer's name becomes one path component. The path written, empty when nothing was saved.
    std::string save_current_layer_picture();
    // The sync master publishes the free-run positions of the current sequence's layers in the show clock; a
    // follower moves its free-running layers (and own-clock screens) to the positions it received.
    void send_free_run_sync();
    void receive_free_run_positions();
    // Asks for a snapshot of the current layer at the next frame (rendered at full size).
    void request_snapshot() { snapshot_requested = true; }
    bool snapshot_requested = false;
    // Whether the UI item (id, type) is shown, itself and its ancestors (empty: no UI, nothing is shown).
    std::function<bool(int32_t item_id, int32_t type)> ui_item_shown;

    // The UI toolkit's event entry (empty: no UI; the Play/Pause callbacks and searches then do nothing).
    void set_ui_event_sender(ui_event_sender sender);

    // --- Scene binding (sequence_data_update.cpp) --------------------------------------------------------
    // Gives the show its scene: the show, its modules and every sequence keep it; every sequence then runs
    // update_data in list order.
    void set_scene(sg::scene_graph* scene);

    // --- Controller module panels (show_module_panels.cpp) -------------------------------------------------
    // A panel is in front when it is the UI's top container; a panel never built is neither visible nor in
    // front. Main thread.
    bool is_timeline_panel_in_front() const;
    bool is_screen_mixer_panel_visible() const;
    bool is_screen_mixer_panel_in_front() const;
    // Lets drags that start on the item land on the time line (nothing for ids below 0 or before the time
    // line has its main widget).
    void add_timeline_drag_source(int32_t item_id);

    type::update_mask pending_update_mask;
    int32_t base_item_id = 0;
    bool editing = false;
    int32_t super_widget_width = 0;
    int32_t super_widget_height = 0;
    timing::time last_processed_time;
    int32_t render_parameter = 0;
    sg::scene_graph* scene = nullptr;
    // The mirror of the current time the modules read.
    timing::time module_time;

protected:
    void handle_notification(observable* source, std::shared_ptr<base_notification> notification) override;

private:
    void seek_composition(const type::seek_request& request);
    void search_objects(type::object_search_request& request);
    void find_in_editor(const type::show_update_event& event);
    void set_view_range(const type::view_range& range);
    void identify_drag_source(type::drag_source_request& request);
    void show_clip_value(bool range_length);
    void apply_changed_media(const std::string& media_name);
    // After the media library's media-name signal, on the main thread: every layer of the current sequence
    // (and of the compositions its clips play) closes the players whose media the library lists.
    void reload_changed_media();

    show_data data_;
    show_controller controller_;
    // Guards cue_clip_times_ and used_media_names_.
    mutable std::recursive_mutex mutex_;
    std::map<int32_t, timing::time> cue_clip_times_;
    std::set<std::string> used_media_names_;
    std::unique_ptr<signal_token_base> media_signal_token_;
    std::function<int64_t()> last_sync_receive_ms_;
    ui_event_sender ui_event_sender_;
    uint32_t media_category_key_ = 0;
    uint32_t timeline_category_key_ = 0;
};

} // namespace vesk::show
