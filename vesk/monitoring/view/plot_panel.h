#pragma once

#include "vesk/monitoring/profiler_data.h"
#include "vesk/monitoring/recording_header.h"
#include "vesk/monitoring/view/plot_data_source.h"
#include "vesk/monitoring/view/view_data.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace vesk::vglui {
class container;
}

namespace vesk::monitoring::view {

// The monitoring view's "Plot" widget: one line per plotted section, all showing the chosen statistic,
// either live (the last 100 one-second periods) or over the frames of a loaded recording with a white
// cursor at the current frame. Black background, grey grid, values mapped linearly into the range and
// clamped to the plot's height; the top axis label is the editable range maximum.
//
// Ids are the view's base id B plus: 41 the Plot widget, 42 the plot area, 43 the top axis label, 44 the
// axis widget, 48 the statistic menu, 49 to 53 its entries (49 is also the menu bar's id).
//
// Threads: add_sample on the profile client's thread (inside the view's statistics callback); everything
// else on the UI thread. The panel's mutex guards the series and their histories; it is taken after the
// view's mutex, and the draw callbacks take only it. The flags belong to the view's mutex.
class plot_panel {
public:
    static constexpr int plot_widget_offset = 41;
    static constexpr int plot_area_offset = 42;
    static constexpr int axis_label_offset = 43;
    static constexpr int axis_widget_offset = 44;
    static constexpr int value_menu_offset = 48;
    static constexpr int first_value_entry_offset = 49;
    static constexpr int live_plot_size = 320;

    static constexpr unsigned flag_match_height = 0x01;
    static constexpr unsigned flag_rebuild_area = 0x08;

    plot_panel(int value_kind, double range_minimum, double range_maximum, unsigned grid_divisions,
               unsigned axis_divisions, unsigned flags);

    // Builds the Plot widget into the view's inner widget; nothing without a parent.
    void build(vglui::container* parent, int base_id);
    // Stores the statistic and takes its default maximum.
    void set_value_kind(int kind);
    int value_kind() const { return value_kind_; }
    // Rebuilds the axis labels (the top one editable).
    void build_axis(vglui::container& axis);
    // Reads the edited top label of the Plot widget as the new maximum (0 when it does not parse).
    void apply_axis_edit(vglui::container& plot_widget);
    // The statistic menu titled with the current statistic, holding the five entries.
    std::shared_ptr<vglui::container> make_value_menu_bar() const;

    // False (nothing changed) when the signature is plotted already; else a series with the next palette
    // colour, given back through colour.
    bool add_series(uint32_t signature, vglui::rgba& colour);
    void remove_series(uint32_t signature);
    void clear_series();
    bool has_series(uint32_t signature) const;
    size_t series_count() const;
    // A copy of a series (empty values when not plotted).
    plot_data_source series(uint32_t signature) const;

    // One period's record of a plotted section; other signatures are ignored.
    void add_sample(uint32_t signature, const profiler_data& record);
    // Fills the signature's five histories from the recording's frames (0 where a frame has no record).
    void load_recording(uint32_t signature, const recording_frames& frames);

    // The per-frame work by flags; with the Plot widget missing or hidden the flags stay.
    void refresh(const view_data& data, vglui::container& inner);

    void set_cursor(float frame) { cursor_ = frame; }
    float cursor() const { return cursor_; }
    double range_minimum() const { return range_minimum_; }
    double range_maximum() const { return range_maximum_; }
    unsigned flags() const { return flags_; }
    void add_flags(unsigned flags) { flags_ |= flags; }
    void clear_flags() { flags_ = 0; }
    int base_id() const { return base_id_; }
    std::mutex& mutex() const { return mutex_; }

    // The draw callbacks of the plot area's custom item.
    void draw_live(int32_t id, const std::string& string_id, int32_t x, int32_t y, int32_t width, int32_t height,
                   float alpha);
    void draw_recording(int32_t id, const std::string& string_id, int32_t x, int32_t y, int32_t width, int32_t height,
                        float alpha);

private:
    void build_live_area(vglui::container& area);
    void draw_series(int32_t x, int32_t y, int32_t width, int32_t height, float alpha);

    int value_kind_;
    float cursor_ = 0.0f;
    std::map<uint32_t, std::shared_ptr<plot_data_source>> series_;
    int base_id_ = 0;
    unsigned flags_;
    double range_minimum_;
    double range_maximum_;
    unsigned grid_divisions_;
    unsigned axis_divisions_;
    mutable std::mutex mutex_;
};

// The background, grid and line strips every plot draws (the diagram's and the panel's): a black
// rectangle, grid lines in grey, then each history oldest first as one line strip.
namespace plot_drawing {
void draw_background(int32_t x, int32_t y, int32_t width, int32_t height, unsigned grid_divisions, float alpha);
// The vertices of a history drawn into the rectangle for the range.
void draw_history(const std::vector<double>& values, unsigned newest_index, double range_minimum, double range_maximum,
                  int32_t x, int32_t y, int32_t width, int32_t height);
} // namespace plot_drawing

} // namespace vesk::monitoring::view
