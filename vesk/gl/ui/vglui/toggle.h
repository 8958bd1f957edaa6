#pragma once

// vglui::toggle: the two-state button (item type 3). A click switches the value and raises value_changed
// (event kind 12, the new value in b_value, with undo and redo events when asked). It can show a picture
// at its left, a secondary icon at its right end that answers clicks on its own (event kind 0 with the
// unchanged value), and, when editable, an in-place label editor (double click or F2) whose confirmed
// text raises rename (kind 7). Its look depends on its style and shape: framed, outlined, flat, flat-on,
// rounded, mirrored rounded or a skin picture.
//
// vglui::check_box (type 40, separate file): a check picture followed by the label.
//
// Text form: "<toggle>" with "<toggle_item>", "<value>", "<action_on_mouse_down>", "<editable>".
//
// Threads: the UI thread.

#include "vesk/gl/gl_vertex_array.h"
#include "vesk/gl/gl_vertex_layouts.h"
#include "vesk/gl/texture_rectangle.h"
#include "vesk/gl/ui/vglui/item.h"

#include <cstdint>
#include <memory>

namespace vesk::vglui {

class pop_up_widget;
class label;

inline constexpr int32_t key_f2 = 113;

class toggle : public item {
public:
    // Bits of the undo flags.
    static constexpr uint32_t undo_value = 1u;
    static constexpr uint32_t undo_rename = 2u;
    static constexpr int32_t vertex_count = 120;

    toggle(std::string name, int32_t id, bool value);
    ~toggle() override;

    int32_t type() const override { return type_toggle; }
    void compute_size() override;
    void update_label() override;
    std::istream& load(std::istream& in) override;
    std::ostream& save(std::ostream& out) const override;
    void init_vertex_buffer() override;
    void on_draw(point origin, float alpha) override;
    void invalidate_cache(point origin, float alpha) override;
    bool key_event(int32_t key, vglui::key_state key_state) override;
    bool mouse_event(const vglui::mouse_event& mouse) override;
    void mouse_enter(point local) override;
    void mouse_leave() override;
    void process_event(const event& value) override;

    virtual bool switch_value();
    virtual void raise_value_changed();
    virtual void raise_rename();
    virtual void on_label_editor_event(const event& value);
    // Hooks of derived rows: true when they built or drew the background themselves.
    virtual bool build_background(point origin, float alpha);
    virtual bool draw_background(point origin, float alpha);

    bool value() const { return value_; }
    void set_value(bool value);
    void set_action_on_mouse_down(bool value) { action_on_mouse_down_ = value; }
    bool action_on_mouse_down() const { return action_on_mouse_down_; }
    void set_editable(bool value) { editable_ = value; }
    bool editable() const { return editable_; }
    bool editing() const { return editing_; }
    pop_up_widget* label_editor() const { return label_editor_w_; }
    // The picture at the left; the scale (clamped to 0..1) is the part of the square it fills.
    void set_texture(const gl::texture_rectangle& picture, double scale);
    double picture_scale() const { return picture_scale_; }
    // The secondary icon at the right end: a skin element drawn at the given size.
    void set_icon(bool shown, int32_t element, int32_t width, int32_t height);
    bool icon_hot() const { return icon_hot_; }
    bool pressed() const { return pressed_; }
    void set_undo_flags(uint32_t flags) { undo_flags_ = flags; }
    // 0 the style decides, 1 framed, 2 rounded, 3 mirrored rounded.
    void set_shape(int32_t shape)
    {
        shape_ = shape;
        mark_dirty();
    }
    void set_dark_background(bool value)
    {
        dark_background_ = value;
        mark_dirty();
    }
    void set_style_icon(bool value) { style_icon_ = value; }
    void apply_style(int32_t style);
    void start_label_editing();

    // The background family of a style and shape (see toggle_draw.cpp).
    enum family {
        family_framed,
        family_outlined,
        family_flat,
        family_flat_on,
        family_rounded,
        family_mirrored_rounded,
        family_skin
    };
    static family family_of(int32_t style, int32_t shape);

    // Makes "<toggle>" read back as a toggle.
    static void register_tags();

protected:
    bool on_icon(point local) const;
    bool picture_at_left() const { return picture_.is_valid() && height() < width() - 8; }
    bool held() const { return pressed_ && focused_; }
    void draw_style_icon(point origin);
    void draw_rounded(point origin);
    void draw_range_group(int32_t group);

    bool value_ = false;
    bool action_on_mouse_down_ = false;
    bool editable_ = false;
    bool editing_ = false;
    pop_up_widget* label_editor_w_ = nullptr;
    gl::texture_rectangle picture_{true};
    double picture_scale_ = 1.0;
    bool icon_shown_ = false;
    int32_t icon_element_ = 0;
    point icon_size_;
    bool mouse_over_icon_ = false;
    bool icon_hot_ = false;
    bool icon_pressed_ = false;
    std::unique_ptr<gl::gl_vertex_array<gl::gl_vertex_c4f_v2f>> vertices_;
    uint32_t undo_flags_ = 0;
    int32_t shape_ = 0;
    bool dark_background_ = true;
    bool style_icon_ = false;
    bool pressed_ = false;
    bool computing_size_ = false;
};

} // namespace vesk::vglui
