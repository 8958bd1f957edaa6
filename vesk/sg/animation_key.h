#pragma once

// Animation keys: the named stored states of a primitive, one list per primitive, one key current.
//
//   primitive_animation_key ........ kind 0: transform, opacity and the opacity transition time
//   projector_animation_key ........ kind 1: adds the moving-light fixture settings, the view controls, the
//                                    fixture presets and the warp grid of a projector, camera or moving light
//   led_processor_animation_key .... kind 2: adds the quads and the linked source ids of an LED processor
//   animation_key_list ............. the owned keys, `current_id`, `key_type`, `auto_save_locked`
//   vertex_weight, vertex_info ..... the records of a primitive's vertex information list (<wi>, <vi>)
//
// Rules
// - Ids: add_key and add_fixture_preset take the smallest free id from 1; a key made only to receive a copy
//   or a file's values has id -1. The current key is the LAST key whose id equals `current_id`; the
//   current index is the FIRST such key's index (they differ only when ids repeat, which only a file can do).
// - Copies are deep: keys are never shared between lists; a new key of the current key's kind starts as a
//   copy of the current key, a key of another kind never does.
// - `cur_vc`/`cur_fd` index the view controls and fixture presets; any value outside the list means none.
//   The current fixture preset falls back to the current view control's own one.
// - Text form: `<pski_save>` (list), `<pski_iter>` (primitive key), `<pak>` (projector key), `<lpak>` (LED
//   processor key). Readers put the stream back when the opening tag is missing, take elements in any order,
//   skip unknown tokens and report a wrong closing tag through VESK_ASSERT and go on; names are written
//   escaped and read back unescaped (older unescaped files read the same). `<cur_pr>` holds the linked id,
//   not the index: the reader looks the id up in the block's `<pr_iter>` ids.
//
// The view-control, fixture-preset and visibility operations of projector_animation_key are defined in
// animation_key.cpp and animation_key_views.cpp beside the other key operations; view_control and
// fixture_preset themselves (with the <view_control> and <fix_data> forms) live in their own files.
//
// Threads: main thread for every change; the render threads read keys only while the main thread waits for
// their frame. Nothing here locks.

#include "vesk/gl/splines/warp.h"
#include "vesk/math/matrix.h"
#include "vesk/math/vector/vector.h"
#include "vesk/sg/fixture_preset.h"
#include "vesk/sg/view_control.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace vesk::sg {

class led_quad;

using vector2 = math::vector<2, double>;
using vector3 = math::vector<3, double>;
using matrix3x4 = math::matrix<3, 4, double>;

// Key kinds as type() reports them and as `key_type` stores them.
enum key_kind : int32_t {
    primitive_key_kind = 0,
    projector_key_kind = 1,
    led_processor_key_kind = 2,
};

class primitive_animation_key {
public:
    primitive_animation_key(const std::string& name, int32_t id);
    virtual ~primitive_animation_key();
    virtual int32_t type() const { return primitive_key_kind; }
    // Copies every field of the same class, name and id included (a key of another class is left alone).
    virtual void assign_from(const primitive_animation_key& other);
    // A new key of this key's own class, empty name, id -1, then assigned from this one.
    virtual std::unique_ptr<primitive_animation_key> clone() const;

    // The elements inside <pski_iter> (the list writes the surrounding tags).
    void write_key_elements(std::ostream& out) const;
    // Reads primitive key elements until the closing tag given (with its opening tag already consumed).
    std::istream& read_key_elements(std::istream& in, const std::string& closing_tag);

    std::string name;
    int32_t id = -1;
    vector3 translate{{0.0, 0.0, 0.0}};
    vector3 scale{{1.0, 1.0, 1.0}};
    vector3 rotate{{0.0, 0.0, 0.0}};
    double axis_rotate_angle = 0.0;
    double opacity = 1.0;
    double opacity_dur = 2.0; // seconds

protected:
    primitive_animation_key(const primitive_animation_key&) = default;
    primitive_animation_key& operator=(const primitive_animation_key&) = default;
};

class projector_animation_key : public primitive_animation_key {
public:
    // One default view control (current) and the 6 x 6 warp grid.
    projector_animation_key(const std::string& name, int32_t id);
    ~projector_animation_key() override;
    int32_t type() const override { return projector_key_kind; }
    void assign_from(const primitive_animation_key& other) override;
    std::unique_ptr<primitive_animation_key> clone() const override;

    std::ostream& write_xml(std::ostream& out) const; // <pak>
    std::istream& read_xml(std::istream& in);         // <pak>

    // --- View controls ---------------------------------------------------------------------------------
    view_control* add_view_control();                            // default view, becomes current
    view_control* append_view_control(const view_control& view); // a copy, becomes current
    void remove_view_control(int index);                         // never leaves the key without a view
    void remove_view_controls_of(int prim_ref_id);
    view_control* get_view_control(int index);
    const view_control* get_view_control(int index) const;
    int get_view_control_count() const { return static_cast<int>(view_controls.size()); }
    view_control* get_current_view_control();
    const view_control* get_current_view_control() const;
    view_control* find_view_control(int prim_ref_id);
    // Swaps with the neighbour (before when up); on success cur_vc moves by -1 (up) or +1.
    bool move_view_control(int index, bool up);

    // --- Fixture presets -------------------------------------------------------------------------------
    fixture_preset* add_fixture_preset();  // copy of the current one, smallest free id, becomes current
    void remove_fixture_preset(int index); // lowers cur_fd by one in every case
    fixture_preset* get_fixture_preset(int index);
    const fixture_preset* get_fixture_preset(int index) const;
    int get_fixture_preset_count() const { return static_cast<int>(fixture_presets.size()); }
    // The preset at cur_fd, else the current view control's own preset, else null.
    fixture_preset* get_current_fixture_preset();
    const fixture_preset* get_current_fixture_preset() const;
    // Swaps with the neighbour; on success cur_fd moves by -1 (up) or +1, whichever preset was current.
    bool move_fixture_preset(int index, bool up);

    // --- Visibility (on the current fixture preset) -----------------------------------------------------
    void add_visibility_id(int id);
    void remove_visibility_id(int id);
    // The current preset's item ids (blockers only when asked); without a current preset the ids of every
    // view control's own preset, in view order.
    std::vector<int32_t> get_fixture_preset_items(bool include_blockers) const;
    // The current preset's items in the order of ids (first item per id; unlisted items dropped).
    void reorder_fixture_preset_items(const std::vector<int32_t>& ids);

    // --- Fixture ---------------------------------------------------------------------------------------
    bool get_fix_rt_calib() const { return fix_rt_calib; }
    // Stores the id and hands it to the calibration of every view control.
    void set_fixture_id(int32_t id);
    // Current preset pose := identity, the current view's calibration pose := identity, pee := 0.
    void reset_fixture_pose();
    // The preset (the current one when null) takes the current view calibration's pose and pose error.
    void store_fixture_pose(fixture_preset* preset);
    // fix_center/fix_direction/fix_up_vector from the view, fix_pt from the fixture's present pan and tilt.
    void capture_fixture_reference(const view_control& view);

    int32_t cur_vc = 0;
    int32_t cur_fd = -1;
    int32_t fix_id = -1;
    int32_t fix_vc = 0;
    bool fix_rt_calib = false;
    int32_t fix_track_mode = 1;
    int32_t fix_screen_id = -1;
    int32_t fix_tel_id = -1;
    bool fix_st_enable = false;
    double fix_target_diameter = 0.0;
    double fix_target_vertical_dampening = 0.0;
    double fix_target_min_distance_tracking = 0.0;
    double fix_flip_fade_angle = 20.0;
    bool fix_flip_quick_tilt = true;
    bool fix_fade_input_dimmer = false;
    double fix_flip_fade_time = 0.0;
    double fix_flip_ease_in = 0.0;
    double fix_flip_ease_out = 0.0;
    double fix_block_in = 0.0;
    double fix_block_out = 0.0;
    double blob_dist = 0.0;
    double blob_time = 0.0;
    double blob_diam = 0.0;
    double track_fade = 0.0;
    double tracker_lost_fade_in = 0.0;
    double tracker_lost_fade_out = 0.0;
    vector3 fix_center{};
    vector3 fix_direction{};
    vector3 fix_up_vector{};
    vector2 fix_pt{};
    vector3 fix_to{};
    std::vector<fixture_preset> fixture_presets;
    std::vector<view_control> view_controls;
    gl::splines::warp twister;

private:
    projector_animation_key(const projector_animation_key&) = delete;
    projector_animation_key& operator=(const projector_animation_key&) = delete;
};

class led_processor_animation_key : public primitive_animation_key {
public:
    led_processor_animation_key(const std::string& name, int32_t id);
    ~led_processor_animation_key() override;
    int32_t type() const override { return led_processor_key_kind; }
    void assign_from(const primitive_animation_key& other) override;
    std::unique_ptr<primitive_animation_key> clone() const override;

    std::ostream& write_xml(std::ostream& out) const; // <lpak>
    std::istream& read_xml(std::istream& in);         // <lpak>

    // A default quad or a copy of source, with the next quad id and the name "Quad<id>"; becomes current.
    led_quad* add_quad(const led_quad* source);
    led_quad* get_quad(int index);
    led_quad* get_current_quad();
    void add_linked_id(int32_t id);        // unless already there
    void remove_linked_id(int32_t id);     // every occurrence; cur_pr unchanged
    void remove_linked_id_at(int index);   // when in range; cur_pr unchanged
    int32_t get_current_linked_id() const; // the entry at cur_pr, -1 when out of range

    int32_t next_q_id = 0;
    int32_t cur_q = -1;
    int32_t cur_pr = -1;
    std::vector<int32_t> linked_ids;
    std::vector<led_quad> quads;

private:
    led_processor_animation_key(const led_processor_animation_key&) = delete;
    led_processor_animation_key& operator=(const led_processor_animation_key&) = delete;
};

class animation_key_list {
public:
    animation_key_list();
    ~animation_key_list();
    animation_key_list(const animation_key_list& other); // deep copy: equal names, ids and values
    animation_key_list& operator=(const animation_key_list& other);
    animation_key_list(animation_key_list&& other) noexcept;
    animation_key_list& operator=(animation_key_list&& other) noexcept;

    // A new key of kind key_type (a copy of the current key when it has that kind), named "Preset <id>"
    // when the name is empty; appended and made current. Returns its id.
    int32_t add_key(const std::string& name);
    bool remove_key(int index);
    void clear(); // current_id untouched
    int size() const { return static_cast<int>(keys.size()); }
    primitive_animation_key* get_key(int index) const;
    primitive_animation_key* find_key(int id) const; // the last key with that id
    primitive_animation_key* get_current_key() const;
    int get_current_index() const;
    // The key at index becomes current (nothing when out of range).
    void set_current(int index);
    void set_current_index(int index) { set_current(index); }
    // Swaps with the neighbour (before when up); current_id untouched.
    bool move_key(int index, bool up);

    std::ostream& write_xml(std::ostream& out) const; // <pski_save>
    std::istream& read_xml(std::istream& in);

    std::vector<std::unique_ptr<primitive_animation_key>> keys;
    int32_t current_id = -1;
    int32_t key_type = primitive_key_kind;
    bool auto_save_locked = false;
};

// The vertex records live here, with the other records of the key forms, and nowhere else (primitive.h reads
// them from this header).
// One weight of a vertex towards a tracker point (a record of the primitive's vertex information list).
struct vertex_weight {
    int32_t psi = -1; // index into the primitive's points
    double w = 0.0;   // distance
    int32_t ti = -1;  // light-tracker id

    std::istream& read_xml(std::istream& in);         // <wi>
    std::ostream& write_xml(std::ostream& out) const; // <wi>
    bool operator==(const vertex_weight&) const = default;
};

// A vertex of the primitive's model with its weights (the primitive writes the list around these records).
struct vertex_info {
    vector3 pos{};
    std::vector<vertex_weight> weights;

    std::istream& read_xml(std::istream& in);         // <vi>
    std::ostream& write_xml(std::ostream& out) const; // <vi>
    bool operator==(const vertex_info&) const = default;
};

// The name rule of the key forms: whole lines after <name> up to the first non-empty one; "</name>" there
// gives "no name"; otherwise the line (blanks kept) is the name and "</name>" must follow. The writer escapes
// "&", "<", ">" and line ends ("&#10;", "&#13;") so a name never ends its own element; the reader decodes
// them, and text of older files (no entities) reads as written.
std::istream& read_key_name(std::istream& in, std::string& name);
void write_key_name(std::ostream& out, const std::string& name); // "<name>\n", escaped name, "\n</name>\n"

} // namespace vesk::sg
