#pragma once

// curve_editor_interface: model and controller of the curve editor. It keeps the editable curves by id,
// which one is being edited, the view range that maps the editor's unit square to user values (x = 0 is
// min_x_, x = 1 max_x_, likewise y) and the widget that shows the current curve; it reads and writes
// curves as .crv files.
//
// .crv files: whitespace-separated tokens, "<curve>" "<type>" kind "</type>" points "</curve>". Kind
// "basic": pairs x y (positions only). Any other kind (written as "xml"): "<point>" elements holding
// "<position> x y </position>", "<ease_in> x y </ease_in>", "<ease_out> x y </ease_out>" in any order.
// Importing normalises positions (and handles read from the file) to the unit square, sets the view range
// to the extent of the positions, sorts by x and, when the file had no handles, puts them at a third of
// each gap. A file that cannot be opened, is not a curve file, holds no point, a value that is not a
// number or more than curve_interface<2>::max_points points is refused with a logged message and false,
// leaving everything as it was.
//
// The panel ("Curve Editor - " + name) lives in the UI toolkit, which sits above this library: build_panel,
// on_ui_event, the four panel updates and the file dialogs of import_curve / export_curve are declared here
// and defined in vesk/gl/splines/panel (library vesk_curve_editor_panel). The panel's items have the ids
// base + 1 (the panel) to base + 25; the owner routes every UI event with an id in (base, base + 500] to
// on_ui_event.
//
// Threads: the UI thread only.

#include "vesk/gl/splines/curve_entry.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vesk::vglui {
struct event;
}

namespace vesk::gl::splines {

class curve_editor_widget;
class curve_editor_interface;

// Shared between the interface and the panel's editor item, which the UI toolkit owns: whichever goes
// first tells the other, so neither is left pointing at the one that is gone.
struct curve_editor_panel_link {
    curve_editor_interface* owner = nullptr;
};

class curve_editor_interface {
public:
    explicit curve_editor_interface(const std::string& name);
    virtual ~curve_editor_interface();
    curve_editor_interface(const curve_editor_interface&) = delete;
    curve_editor_interface& operator=(const curve_editor_interface&) = delete;

    bool has_curve(int32_t id) const;
    // A copy of the entry's curve; an empty curve and a warning for an unknown id.
    curve_interface<2> get_curve(int32_t id) const;
    // Stores a new entry under its id (refused with a warning for id -1 or a known id); with a widget
    // attached it becomes the current curve and is copied into the widget.
    void add_curve(const curve_entry& entry);
    void select_curve(int32_t id);
    void set_curve_enabled(bool enabled);
    void set_curve_color(const math::vector<4, double>& color);
    void set_curve_points(const std::vector<control_point<2>>& points);
    void set_view_range(double min_x, double max_x, double min_y, double max_y);
    // Two points (0, 0) and (1, 1) with handles at 0.333333 and 0.666666.
    void reset_curve(int32_t id);
    // Copies the current entry into the widget and lets it recompute its handles.
    void refresh_widget();

    // Reads a .crv file into the current curve; false when the file was refused.
    bool on_import(const std::string& path);
    // Writes the current curve as a .crv file (".crv" appended when the path lacks it); false when the
    // file cannot be created (reported on standard output).
    bool on_export(const std::string& path);

    // --- The panel (vesk/gl/splines/panel) ---
    // Builds the hidden panel once with ids from base + 1, attaches its editor and registers its shortcuts.
    void build_panel(int32_t base_id);
    // Handles the panel's events (id - base from 2 to 25: true, whether or not anything changed).
    bool on_ui_event(const vglui::event& value);
    // The panel's title becomes "Curve Editor - " + name.
    void set_curve_name(const std::string& name);
    // n > 0 with an editor attached: the editor's divisions and the "Divisions" slider; otherwise nothing.
    void set_grid_divisions(int32_t n);
    // Pushes the model into the panel's sliders and toggle (no events).
    void update_panel();
    void show_panel();
    // Opens the file dialog whose answer comes back as the event base + 24 (import) or base + 25 (export);
    // nothing for an event that arrived over the network.
    void import_curve(const vglui::event& trigger);
    void export_curve(const vglui::event& trigger);
    const std::shared_ptr<curve_editor_panel_link>& panel_link();

    // The panel builder's attachment of the widget (owned by the panel, never deleted here).
    void attach_widget(curve_editor_widget* widget) { widget_ = widget; }
    curve_editor_widget* widget() const { return widget_; }
    void set_base_id(int32_t id) { base_id_ = id; }
    int32_t base_id() const { return base_id_; }
    const std::string& name() const { return name_; }
    int32_t current_curve_id() const { return current_curve_id_; }
    const std::map<int32_t, curve_entry>& curves() const { return curves_; }
    double min_x() const { return min_x_; }
    double max_x() const { return max_x_; }
    double min_y() const { return min_y_; }
    double max_y() const { return max_y_; }

private:
    curve_entry* current_entry();

    int32_t base_id_ = -1;
    std::string name_;
    std::map<int32_t, curve_entry> curves_;
    int32_t current_curve_id_ = -1;
    curve_editor_widget* widget_ = nullptr;
    double min_x_ = 0.0;
    double max_x_ = 1.0;
    double min_y_ = 0.0;
    double max_y_ = 1.0;
    std::shared_ptr<curve_editor_panel_link> panel_link_;
};

} // namespace vesk::gl::splines
