#pragma once

// The one object with which every colour-correction record of the running system is registered: clips'
// records are created and destroyed here, found again by target kind and id, and changed one parameter
// channel at a time (from the panel, a clip's keyframes or mappings, or another server). It also holds the
// selection the show reports, the looks and the exposed parameter ids that the project stores in <cci>.
//
// Still thin: the panel (and so every UI part of a change), the previews, histograms and look thumbnails,
// auto level, undo and the exposed parameters' values come with the colour-correction panel; their places
// are marked below.
//
// Threads: the main thread, and the dialogs' render threads while the main thread waits; registration
// (create_cc, destroy_cc, find_ccs) also from the threads that build and read clips, under its own lock.

#include "vesk/color/color_correction_data.h"

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace vesk::gl {
class texture_rectangle;
}

namespace vesk::show {

class color_correction_pass;

namespace type {
struct show_update_event;
}

// The values a parameter change carries, as the UI event holds them.
struct cc_parameter_event {
    double d_value = 0.0;       // a number
    bool b_value = false;       // a flag
    std::string s_value;        // a text (the curves)
    double a_data = 0.0;        // the 2D control's hue
    double b_data = 0.0;        // the 2D control's gain
    bool network_event = false; // replayed from another server
};

// Panel-relative numbers of the editable values.
namespace cc_channel {
inline constexpr int reset = 13;
inline constexpr int shadows_hue = 15, shadows_gain = 16, shadows_pair = 17, shadows_reset = 18;
inline constexpr int midtones_hue = 20, midtones_gain = 21, midtones_pair = 22, midtones_reset = 23;
inline constexpr int highlights_hue = 25, highlights_gain = 26, highlights_pair = 27, highlights_reset = 28;
inline constexpr int brightness = 30, contrast = 32, brightness_contrast_reset = 33;
inline constexpr int hue = 35, saturation = 36, lightness = 37, hsl_reset = 38;
inline constexpr int gamma_r = 40, gamma_g = 41, gamma_b = 42, gamma_reset = 43;
inline constexpr int gain_r = 45, gain_g = 46, gain_b = 47, gain_reset = 48;
inline constexpr int invert_r = 49, invert_g = 50, invert_b = 51;
inline constexpr int input_black = 54, input_white = 55, auto_level = 56;
inline constexpr int output_black = 59, output_white = 60;
inline constexpr int curves_reset = 74, curves_text = 75;
} // namespace cc_channel

class color_correction_interface {
public:
    using data_pointer = std::shared_ptr<color::color_correction_data>;
    using show_callback = std::function<void(const type::show_update_event&)>;

    // A look: its record and whether the looks list has it selected (its thumbnail comes with the panel).
    struct look_entry {
        data_pointer data;
        bool selected = false;
    };

    // The one interface of the program, made on first use.
    static color_correction_interface& instance();

    // Registration. A copy of source (every field and the curves) registered as live; an empty pointer with
    // the warning "color_correction_interface::create_cc : Invalid CC." when source is empty.
    data_pointer create_cc(const data_pointer& source);
    // A new neutral record of that target kind (0 look, 1 clip), id -1, registered as live.
    data_pointer create_cc(int target_kind);
    // Unregisters a record; an empty one does nothing, one not registered logs
    // "color_correction_interface::destroy_cc : CC not found.".
    void destroy_cc(const data_pointer& data);
    // The live records of that kind and id, in the live set's order.
    std::vector<data_pointer> find_ccs(int target_kind, int id) const;
    size_t live_count() const;

    // What the clip states call: a clip's new record, a copied clip's record (a new clip record when the
    // source has none) and the record of a state that goes.
    data_pointer create_clip_data() { return create_cc(1); }
    data_pointer duplicate_clip_data(const data_pointer& source) { return source ? create_cc(source) : create_cc(1); }
    void release_clip_data(data_pointer data) { destroy_cc(data); }

    // What the show reports each frame while the source choice is 0.
    int get_preview_source() const { return preview_source_; }
    // The selected ids and display name of a kind; for the edited kind the record becomes the current one.
    void set_selection(int target_kind, const data_pointer& data, const std::vector<int>& ids, const std::string& name);
    const data_pointer& current_record() const { return current_; }
    const std::vector<int>& selection(int target_kind) const;
    const std::string& display_name(int target_kind) const;

    // Applies one channel to every live record of the edited kind with that id; true when the curves editor
    // must show the current record again (channels 13 and 74, and 75 from another server).
    bool set_clip_parameter(int id, int channel, const cc_parameter_event& event, bool notify, bool fire_callbacks);
    // While set (and with notify), a gain or gamma change moves the other two channels by the same step.
    void set_gain_lock(bool on) { gain_lock_ = on; }
    void set_gamma_lock(bool on) { gamma_lock_ = on; }
    // The four curves back to the identity (with a panel, shown in its curves editor).
    void reset_curves(const data_pointer& data);
    // The four curves from text: per curve a count n, then n pairs x y; a count is bounded as in <ccc>.
    static void set_curves_from_text(const std::string& text, color::color_correction_data& data);

    // Looks, as the project stores them.
    const std::map<int, look_entry>& looks() const { return looks_; }
    int last_look_id() const { return last_look_id_; }
    // Exposed parameter ids, in the order they were exposed (their parameters come with the panel).
    const std::vector<int>& exposed_ids() const { return exposed_ids_; }
    void expose_parameter(int id);

    // The <cci> element: the looks, the last look id and the exposed parameter ids. The reader is a probe:
    // a stream not at "<cci>" is left where it was and nothing changes.
    std::istream& read_xml(std::istream& in);
    std::ostream& write_xml(std::ostream& out) const;

    // A new project: looks, source choice, pause and exposed parameters go; the last look id stays.
    void reset();

    // The show's callback for the panel's reports; the panel that calls it comes with the colour correction.
    void set_show_update_callback(show_callback callback) { show_callback_ = std::move(callback); }
    void set_show_callback(show_callback callback) { set_show_update_callback(std::move(callback)); }
    const show_callback& get_show_callback() const { return show_callback_; }

    // --- Render pass (color_correction_render.cpp) ---
    // Draws source into the bound framebuffer and viewport corrected by data (color_correction_pass::render):
    // false for a null record. Profiled as "color_correct::render". The interface's program and curves
    // texture live as long as the interface.
    bool render(const data_pointer& data, const gl::texture_rectangle& source);

    // --- Shutdown (color_correction_shutdown.cpp) ---
    // After the main loop, while the application's GL context lives: the render pass's GL objects go.
    void release_gpu_resources();
    // The first singleton destroyed at shutdown: looks, selection, callback and GPU objects go. The object
    // itself stays, so that clip states outliving main can still hand back their records.
    static void destroy();

private:
    struct by_address {
        bool operator()(const data_pointer& a, const data_pointer& b) const { return a.get() < b.get(); }
    };
    static constexpr int display_kinds = 7;

    color_correction_interface() = default;
    void apply_channel(color::color_correction_data& data, int channel, const cc_parameter_event& event, bool notify);
    void select_looks(const std::vector<int>& ids);

    int last_look_id_ = -1;
    int edited_kind_ = 1;
    data_pointer current_;
    std::map<int, std::vector<int>> selection_;
    std::string display_names_[display_kinds];
    mutable std::mutex live_mutex_;
    std::set<data_pointer, by_address> live_; // under live_mutex_
    std::map<int, look_entry> looks_;
    int preview_source_ = 0;
    bool preview_paused_ = false;
    bool looks_list_dirty_ = false;
    bool gain_lock_ = false;
    bool gamma_lock_ = false;
    std::vector<int> exposed_ids_;
    show_callback show_callback_;
    std::shared_ptr<color_correction_pass> pass_; // render pass, made on first render
};

} // namespace vesk::show
