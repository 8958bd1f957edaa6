#pragma once

// vglui::combo (type 12): a one-line selector of (text, value) entries showing the selected entry's text and
// a down arrow. A left click opens a drop-down list under (or above) it, which stays open until an entry is
// clicked (or a press elsewhere closes it); pressing on the combo and releasing on an entry chooses at once.
// The wheel (with accept_scroll_event) and Up / Down step through the entries. Every change is committed as a
// selection_changed event (13), optionally with undo and redo sub-events. Style 3 is the normal combo; style
// 74 an arrow-only combo (no text, no Up / Down).
//
// Confirmation: with ask_confirmation set, a change is only proposed: the shown selection stays until the
// answer, and the confirm event (applied back through process_event, as the interface does with a box's
// answer) selects the new entry; the cancel event keeps the old one. The question is put through the
// confirmation hook: the combo's own, else the default one that the message box installs. Without either
// nothing changes and the refusal is logged.
//
// The drop-down (combo_drop_down) is a list in a pop-up window, rebuilt at every opening and deleted at every
// closing; the combo owns the window.
//
// Text form: "<combo>" wrapping "<combo_item>", the entries ("<ci>"), "<selected>" and "<highlighted>".
//
// Threads: the thread that runs the UI.

#include "vesk/gl/ui/vglui/item.h"
#include "vesk/gl/ui/vglui/list.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vesk::vglui {

class pop_up_widget;

class combo : public item {
public:
    static constexpr int32_t style_combo = 3;
    static constexpr int32_t style_down_arrow = 74;
    static constexpr int32_t key_up = 0x26;
    static constexpr int32_t key_down = 0x28;
    static constexpr const char* confirmation_title = "Confirmation Box";

    struct entry {
        std::string text;
        int32_t value = 0;
    };

    // The drop-down list: the selected row follows the pointer; a release commits it.
    class combo_drop_down : public list {
    public:
        combo_drop_down();
        bool mouse_event(const vglui::mouse_event& mouse) override;
        bool focus_gained(item* target) override;
        bool hover_started() const { return hover_started_; }

    private:
        bool hover_started_ = false;
    };

    // Puts a confirmation question: the title, the message, the event an OK answer delivers and the one a
    // Cancel answer delivers. The answer comes back later as one of the two events.
    using confirmation_hook = std::function<void(const std::string& title, const std::string& message,
                                                 const event& confirm, const event& cancel)>;

    combo(std::string name, int32_t id);
    ~combo() override;

    int32_t type() const override { return type_combo; }
    std::istream& load(std::istream& in) override;
    std::ostream& save(std::ostream& out) const override;
    void init_vertex_buffer() override {}
    void on_draw(point origin, float alpha) override;
    void invalidate_cache(point origin, float alpha) override;
    bool key_event(int32_t key, vglui::key_state key_state) override;
    bool mouse_event(const vglui::mouse_event& mouse) override;
    void process_event(const event& value) override;
    virtual combo_drop_down* get_drop_down() const { return drop_down_; }
    virtual void commit_selection();

    void insert_item(const entry& value);
    const entry* get_item(int32_t index) const;
    int32_t item_count() const { return int32_t(entries_.size()); }
    void remove_item(int32_t index);
    int32_t selected_index() const;
    int32_t highlighted_index() const { return highlighted_index_; }
    int32_t previous_index() const { return previous_index_; }
    int32_t get_selected_value() const;
    std::string get_selected_text() const;
    void set_selected_index(int32_t index);
    bool set_selected_value(int32_t value);
    bool set_selected_entry(int32_t value, const std::string& text);
    bool set_selected_text(const std::string& text);
    void apply_style(const int32_t& style);
    void step_selection(bool next);
    void on_drop_down_event(const event& value);
    void set_undoable(bool value) { undoable_ = value; }
    void set_drop_down_max_height(int32_t height) { drop_down_max_height_ = height; }
    // The outer and inner frame rectangles written by invalidate_cache.
    const std::vector<point>& frame_vertices() const { return frame_; }

    void set_confirmation_hook(confirmation_hook hook) { confirmation_hook_ = std::move(hook); }
    // The hook used by combos without their own (the message box installs it).
    static confirmation_hook& default_confirmation_hook();

    // Registers "<combo>" with the item factory (idempotent).
    static void register_tags();

private:
    void open_drop_down();
    void close_drop_down();
    event selection_event(int32_t index) const;

    std::vector<entry> entries_;
    int32_t selected_index_ = -1;
    int32_t highlighted_index_ = -1;
    int32_t previous_index_ = -1;
    int32_t drop_down_max_height_ = 320;
    int32_t arrow_element_ = style_down_arrow;
    std::unique_ptr<pop_up_widget> drop_down_window_;
    combo_drop_down* drop_down_ = nullptr;
    bool undoable_ = false;
    std::vector<point> frame_;
    confirmation_hook confirmation_hook_;
};

} // namespace vesk::vglui
