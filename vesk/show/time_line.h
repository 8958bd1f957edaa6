#pragma once

// time_line: the controller module of the time line (type id 1). Its widgets and event handling belong to the
// time-line subsystem; the show's part is here: the time line's update for a new time (current region, end of
// sequence) and the calls the show makes.
//
// Threads: main thread.

#include "vesk/core/undo_manager.h"
#include "vesk/show/show_controller_module.h"
#include "vesk/timing/time.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vesk::vglui {
class container;
class item;
} // namespace vesk::vglui

namespace vesk::show {

class keyframe_editor;
class sub_sequence;

// Sets the sub-sequence's current region for t, in whole frames: the first region (list order) with
// start <= f < end; at f == end the next region when it starts exactly there, else that one; none found
// keeps the id.
void update_current_region(sub_sequence& target, const timing::time& t);

class time_line : public undoable_object, public show_controller_module {
public:
    // (item id): a UI event with default contents sent to the time line's own handling.
    using event_sender = std::function<void(int32_t)>;

    int32_t get_type_id() const override { return module_time_line; }

    std::string name() const override { return "time_line"; }
    std::unique_ptr<undo_action> make_inverse_action(const undo_action& action) override;
    void undo(const undo_action& action) override;

    // The time line's update for a new time: current_time := t; on a change the master sub-sequence's current
    // region follows; at or after the sequence's duration the current-time control's event (auto loop) or
    // the pause control's event goes to event_sender.
    void set_current_time(const timing::time& t);
    // An undo action of that name holding the sequence id and, per clip id, the clip's <lc_v4> text as it is
    // now (taken before the change); null while undo recording is off.
    std::unique_ptr<undo_action> build_changed_media_action(int32_t sequence_id, const std::vector<int32_t>& ids,
                                                            const std::string& name);

    // Calls the show makes on the widgets.
    void set_play_speed(double speed);
    void update_layers_w();
    void refresh_clip_properties(type::update_mask mask);
    void refresh_layer_clips(int32_t layer_id);
    void refresh_clip_item(int32_t container_id, bool composition_widget);
    void relayout_toolbar();
    void update_toolbar_w(bool full);
    void refresh_panel();
    void rebuild_clip_menu();
    void refresh_clip_icons(const std::vector<int32_t>& container_ids);
    void set_view_range(double time_min, double time_max);
    void open_advanced_search();
    void handle_search_event(int32_t item_id, int32_t value, const std::string& text, const std::vector<int32_t>& ids);
    void containers_callback(int32_t event_type, int32_t item_id, const std::string& text);
    void set_timeline_option(bool value);
    void show_clip_value(int32_t container_id, const std::string& text);
    // Per frame (render_update_interfaces).
    void update();
    bool is_panel_visible() const;

    // --- Panels (show_module_panels.cpp) -------------------------------------------------------------------
    // The speed set_play_speed last stored (0 until then).
    double get_play_speed() const { return play_speed; }
    double play_speed = 0.0;
    // The time line's main widget once built (null until then): drags from its accepted sources land on it.
    vglui::item* main_widget = nullptr;

    timing::time current_time;
    keyframe_editor* keyframes = nullptr;
    event_sender send_event;
    bool timeline_option = false;

protected:
    const char* module_name() const override { return "Timeline"; }
};

} // namespace vesk::show
