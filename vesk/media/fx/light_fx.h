#pragma once

// light_fx: the base of every real-time video effect (built-in, shader-described, plug-in, the effect stack,
// the bridge effects). An effect takes input textures, draws into the framebuffer its owner has bound,
// exposes a flat list of parameters (fx_parameter.h) shown in a generated panel (fx_parameter_panel.cpp),
// and saves itself as a short XML block named after its class id.
//
// Calling order for an owner: create the effect through the factory (which runs create_textures, then
// attach_factory_context), set the inputs (set_input), the time and the base item id, then once per frame on
// the drawing thread call process (or initialize, then render_wrapped, as the stack does); call release when
// the GL resources must go. The first initialize creates the GL resources and enters the live-effect list.
//
// Every concrete effect provides create_resources, release_resources and render; the other virtual
// operations have a base behaviour. They are declared below in one fixed order (their slots, 0 to 35).
//
// XML block (save_xml / load_xml):
//   "<" class_id ">\n", then per parameter either the short form ("name value\n"; text types 3 and 4:
//   "name \n" then the text on the next line) or, when saves_parameter_records answers true, the full
//   <fx_parameter> record followed by "\n"; then "</" class_id ">\n".
//   The reader takes both forms, mixed too. A short-form line (leading blanks skipped) belongs to the
//   parameter whose whole name stands at its start followed by a blank or the line's end, the longest such
//   name when names begin other names; several parameters of one name (the "R", "G", "B" of each group of a
//   colour effect) take their lines in order. A text parameter's text is exactly the next line, so empty
//   and blank-led texts come back as they were (a text's name line with more than the blank after the name
//   is not one, and takes no line). The short form keeps a text to one line: an effect whose texts may hold
//   line feeds saves full records. The first <fx_parameter> record
//   empties the parameter list; records are appended in file order. Lines that name nothing are skipped;
//   a wrong start tag leaves the stream where it was; a missing end tag is reported; at most
//   max_fx_xml_lines lines and max_fx_xml_records records are read from one block (the rest is reported and
//   skipped up to the end tag). apply_parameters runs at the end whenever the start tag matched.
//
// Threads: effects are created and configured on the main thread and drawn on the thread that owns the GL
// context (an output's render thread while the main thread waits). The base keeps no lock over the
// effect's own fields: an effect whose values the main thread edits while another thread draws publishes a
// snapshot under its own lock (see transform_fx, asc_cdl_fx). The live-effect list is process-wide and
// guarded by its own mutex: initialize, release and destruction on any render thread may meet.

#include "vesk/core/noncopyable.h"
#include "vesk/gl/texture_rectangle.h"
#include "vesk/media/fx/fx_data.h"
#include "vesk/media/fx/fx_parameter.h"
#include "vesk/timing/time.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vesk::vglui {
struct event;
struct mouse_data;
class widget;
} // namespace vesk::vglui

namespace vesk::media::fx {

// The factory's context record, handed to every new effect (defined with the factory).
struct fx_factory_context;

// The kinds type() answers.
enum fx_kind : int32_t {
    fx_kind_time_code = 0, // the time-code overlay
    fx_kind_image = 2,     // ordinary effects
    fx_kind_blob = 5,      // effects driven by blobs (blob_fx.h)
};

// An effect's menu category, the one list of them; stored as a 32-bit integer in each effect
// (light_fx::category). Discovered effects may carry any value: light_fx_factory::category_name reads every
// value without a text of its own as "Other FXs".
enum fx_module_type : int32_t {
    fx_type_blur_sharpen = 0,
    fx_type_color_correction = 1,
    fx_type_warp_distort = 2,
    fx_type_time = 3,
    fx_type_stylize = 4,
    fx_type_simulation_generate = 5,
    fx_type_record = 6,
    fx_type_analysis_vision = 7,
    fx_type_transition = 8,
    fx_type_masking_alpha_blend_channel = 9,
    fx_type_keying = 10,
    fx_type_misc = 11,
    fx_type_transform_2d_3d = 12,
    fx_type_noise_grain = 13,
    fx_type_external_devices_io = 14,
    fx_type_obsolete_legacy = 15,
    fx_type_other = 16, // an effect's category until its creator sets one; no text of its own
    fx_type_glitch = 17,
};

// The base item id of an effect no owner has placed yet.
inline constexpr int32_t fx_no_base_item_id = -999999999;
// The panel's two columns take the base item id plus these.
inline constexpr int32_t fx_panel_first_column = 90;
inline constexpr int32_t fx_panel_second_column = 91;
// The UI event type that asks an effect for a parameter's value instead of setting it.
inline constexpr int32_t fx_event_value_query = 31;
// Bounds of one XML block, so that a damaged or hostile file cannot make the reader run away.
inline constexpr size_t max_fx_xml_lines = 1 << 20;
inline constexpr size_t max_fx_xml_records = 65536;

class light_fx : private noncopyable {
public:
    light_fx(const std::string& name, const std::string& class_id, int32_t num_inputs);

    // --- Slots 0 to 10 ------------------------------------------------------------------------------------
    // Deletes the data objects (clear_data) and leaves the live-effect list; does not call
    // release_resources (a concrete effect drops its own GL members first).
    virtual ~light_fx();
    virtual int32_t type() const { return fx_kind_image; }
    // A copy of the data list (the effect keeps ownership).
    virtual std::vector<fx_data*> get_data() const;
    // The output object; null before create_textures.
    virtual fx_data* get_output() const { return output.get(); }
    virtual int32_t get_num_inputs() const { return num_inputs; }
    // The output size the effect asks for; 0 = none, the owner's size is used.
    virtual int32_t get_output_width() const { return 0; }
    virtual int32_t get_output_height() const { return 0; }
    // True: save_xml writes full <fx_parameter> records instead of short-form lines.
    virtual bool saves_parameter_records() const { return false; }
    // Called by the factory right after create_textures; empty here.
    virtual void attach_factory_context(const fx_factory_context& context);
    // The effect's editing overlay (mask shapes, grid points) in the current GL context; empty here.
    virtual void draw_overlay() {}
    // Empty here and overridden by none; keeps its place in the order.
    virtual void extra_hook() {}

    // --- Slots 11 to 17: GL life and drawing (drawing thread) ---------------------------------------------
    // Creates the effect's GL objects; every concrete effect provides it (empty when it has none).
    virtual void create_resources() = 0;
    // clear_data, then one fx_data_texture per input into data and one more as output; the output's texture.
    virtual gl::texture_rectangle* create_textures();

    // Frees what create_resources made.
    virtual void release_resources() = 0;
    // Draws for an output of width x height into the bound framebuffer, reading inputs.
    virtual void render(int32_t width, int32_t height) = 0;
    // After every render of process; empty here.
    virtual void after_render() {}
    // render between a push and a pop of an identity model-view matrix; does not initialise.
    virtual void render_wrapped(int32_t width, int32_t height);
    // The owner's clock in milliseconds, given before it draws the effect; empty here.
    virtual void tick(int64_t /*time_ms*/) {}

    // --- Slots 18 to 33: identity, panel and parameters (main thread) -------------------------------------
    virtual void set_base_item_id(int32_t id) { base_item_id = id; }
    virtual int32_t get_base_item_id() const { return base_item_id; }
    // Fills panel with one editor per parameter in two columns (base + 90, base + 91; indices up to
    // count / 2 in the first), or one column when single_column is set.
    virtual void build_panel(vglui::widget* panel, bool single_column);
    // panel_hook, then every editor below panel shows its parameter's current value.
    virtual void refresh_panel(vglui::widget* panel);
    // The parameter of item id - base item id takes the event's value; a value query (event type 31) writes
    // the parameter's value into the event instead. Either way the parameter is appended to changed and
    // apply_parameters runs. False, nothing changed, when no parameter of types 0 to 5 has that id.
    virtual bool on_ui_event(vglui::event& event, std::vector<fx_parameter*>& changed);
    // Mouse input on the effect's preview; false here.
    virtual bool on_preview_mouse(const vglui::mouse_data& mouse);
    virtual std::vector<fx_parameter>& get_parameters() { return parameters; }
    // A button parameter was pressed; empty here.
    virtual void on_button(int32_t /*id*/) {}
    // The first parameter with the id takes value (any type); apply runs apply_parameters. Unknown id:
    // nothing.
    virtual void set_parameter(int32_t id, double value, bool apply);
    // The first parameter with the id takes the text when it is of type 3 or 4; otherwise nothing.
    virtual void set_parameter_text(int32_t id, const std::string& text, bool apply);
    // A copy of the first parameter with the id; the default record otherwise.
    virtual fx_parameter get_parameter(int32_t id) const;
    // The first parameter with the id becomes a copy of record, keeping its id; no apply.
    virtual void replace_parameter(int32_t id, const fx_parameter& record);
    // Called first by refresh_panel, for effects whose parameters follow run-time state; empty here.
    virtual void panel_hook(vglui::widget* /*panel*/) {}
    // Parameter values into the effect's own fields; empty here.
    virtual void apply_parameters() {}
    // The effect's own fields back into the parameter values; empty here.
    virtual void store_parameters() {}
    // Adds the paths of the files the effect depends on; empty here.
    virtual void collect_files(std::set<std::string>& /*files*/) {}

    // --- Slots 34 and 35: XML ----------------------------------------------------------------------------
    virtual std::istream& load_xml(std::istream& in);
    virtual std::ostream& save_xml(std::ostream& out) const;

    // --- Operations every effect shares -------------------------------------------------------------------
    // create_resources once, then the effect enters the live-effect list (once).
    void initialize();
    // When initialised: release_resources, drop the inputs, leave the live-effect list.
    void release();
    // initialize, render, after_render.
    void process(int32_t width, int32_t height);
    // Entry index shares texture's storage; the list grows with empty textures up to index.
    void set_input(size_t index, const gl::texture_rectangle& texture);
    // Deletes the data objects and the output.
    void clear_data();

    // The effects that are initialised now, in the order they were initialised (a copy: pointers stay
    // valid only while their owners keep the effects).
    static std::vector<light_fx*> live_instances();
    // The entries of list whose name equals name exactly, in order; all of them for an empty name.
    static std::vector<light_fx*> find_objects_by_name(const std::vector<light_fx*>& list, const std::string& name);

    // --- Fields ---------------------------------------------------------------------------------------------
    std::string name;         // the registered name (or a display name); the live-effect search compares it
    std::string class_id;     // the class's identifier: the XML element name
    bool initialized = false; // GL resources made and in the live-effect list; only the base writes it
    bool valid = true;        // the description loaded (shader-described effects clear it while reading)
    int32_t num_inputs = 0;
    std::vector<gl::texture_rectangle> inputs; // shared handles, input 0 first
    std::vector<fx_parameter> parameters;      // in panel order
    int32_t base_item_id = fx_no_base_item_id;
    timing::time time;                          // microseconds, written by the owner before rendering
    std::vector<std::unique_ptr<fx_data>> data; // per input (and the blob data of blob effects)
    std::unique_ptr<fx_data_texture> output;    // null until create_textures
    bool use_own_data = false;                  // blob effects: use the blobs they hold, not the live tracker's
    bool parameters_changed = false;            // the parameter list changed shape; panels and graph modules rebuild
    int32_t category = fx_type_other;

protected:
    // The first parameter with the id, in place (null when none): for a render that reads a value or two
    // each frame without copying the whole record.
    const fx_parameter* find_parameter(int32_t id) const;
    // Reads the block's start tag "<" class_id ">" and the rest of its line; false, the stream put back
    // where it was, when the next token is another.
    bool read_start_tag(std::istream& in) const;
    // Appends a parameter whose value and default are both value (texts: s_value = name).
    fx_parameter& add_parameter(int32_t id, const std::string& name, int32_t type, double value, double min_value,
                                double max_value, const std::string& tooltip = {});
};

} // namespace vesk::media::fx
