#pragma once

// Undo and redo for the whole program.
//
// Every module that edits the show, the scene, the UI layout, cues, media or colour data derives from
// undoable_object and records its edits as undo_action objects pushed onto the one undo_manager. The manager
// keeps an undo stack (bounded by an estimate of its memory size, 50 MiB) and a redo stack, and asks the
// action's target to apply it. It also stores, per registered object, whether that object records actions
// (the <undo_manager> section of the project file), and converts actions to and from XML trees so that they
// can be sent to the other servers.
//
// Safety rules kept by the manager:
//   - an action without a target is refused when pushed and dropped (and logged) when met on a stack;
//   - destroying an undoable_object removes it from the registry and deletes every action it made, so no
//     action of a destroyed object is ever applied;
//   - a push while an undo or redo runs is refused (logged) and the action deleted.
//
// Threads: main thread only (UI events, edits, project load and save); no lock.

#include "vesk/core/singleton.h"
#include "vesk/core/undo_action.h"
#include "vesk/core/xml_stream.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace vesk {

// Base of every module that records undo actions. Its name identifies it in the log, in the project file
// and in action XML: unique among registered objects and stable between runs.
class undoable_object {
public:
    // Registers the object with the undo manager (undo recording enabled).
    undoable_object();
    // Unregisters the object and deletes the actions it made from both stacks.
    virtual ~undoable_object();
    undoable_object(const undoable_object&) = delete;
    undoable_object& operator=(const undoable_object&) = delete;

    // --- Required ---------------------------------------------------------------------------------------
    virtual std::string name() const = 0;
    // A new action that reverts the given one (typically same target and name, data swapped), or null.
    virtual std::unique_ptr<undo_action> make_inverse_action(const undo_action& action) = 0;
    // Applies the action's undo data.
    virtual void undo(const undo_action& action) = 0;

    // --- Optional ---------------------------------------------------------------------------------------
    // Applies the action's redo data; by default the same as undo.
    virtual void redo(const undo_action& action) { undo(action); }

    bool is_undo_enabled() const { return undo_enabled_; }
    void set_undo_enabled(bool enabled) { undo_enabled_ = enabled; }

private:
    bool undo_enabled_ = true;
};

class undo_manager : public singleton<undo_manager> {
    friend class singleton<undo_manager>;

public:
    static constexpr int64_t default_max_stack_size = 52428800; // 50 MiB
    static constexpr int32_t no_window_id = -999999999;         // the toolkit's id of no item

    // One row of the Undo Stack window: "No Action", then the undo stack oldest first, then the redo stack
    // starting with the next redo. has_color false means the label's default colours.
    struct window_row {
        std::string text;
        bool has_color = false;
        std::array<double, 4> color{};
    };

    // Records a new edit (ownership taken). Empties the redo stack; trims the oldest actions while the
    // estimate exceeds the maximum, never the one just pushed.
    void push_action(std::unique_ptr<undo_action> action);
    void undo();
    void redo();
    // The action the next undo or redo would apply, or null (the application sends it to the other servers
    // first).
    const undo_action* next_undo_action() const;
    const undo_action* next_redo_action() const;
    // Deletes every action of both stacks. Loading a project calls it.
    void clear();

    undoable_object* find_object(const std::string& name) const;
    std::vector<std::string> object_names() const;

    // The <undo_manager> project section: per registered object its name and undo flag.
    void write_xml(std::ostream& out) const;
    // Reads the section when it is next in the stream; otherwise leaves the stream where it was.
    void read_xml(std::istream& in);

    // A tree tagged "undo_action" with owner_id, action_type, action_description, undo_action_stream and
    // redo_action_stream.
    xml_stream::ptr action_to_xml(const undo_action& action) const;
    // Fills the action from such a tree; true when its owner is registered (the action then has a target).
    // A damaged tree (is_valid() false) or one with another tag is refused and logged.
    bool action_from_xml(undo_action& action, const xml_stream::ptr& tree) const;

    size_t undo_count() const { return undo_stack_.size(); }
    size_t redo_count() const { return redo_stack_.size(); }
    const std::deque<std::unique_ptr<undo_action>>& undo_stack() const { return undo_stack_; }
    const std::vector<std::unique_ptr<undo_action>>& redo_stack() const { return redo_stack_; }
    int64_t estimated_stack_size() const { return estimated_stack_size_; }
    int64_t max_stack_size() const { return max_stack_size_; }
    void set_max_stack_size(int64_t bytes) { max_stack_size_ = bytes; }
    bool is_processing() const { return processing_; }

    // --- Undo Stack window (undo_stack_panel, in vesk/core/ui, draws it with the UI toolkit) ---------------
    int32_t window_id() const { return window_id_; }
    void set_window_id(int32_t id) { window_id_ = id; }
    // Called after every change of the stacks, so the window can rebuild its rows. The panel installs its
    // own refresh, which owns its place in the toolkit: replacing it, or destroying the manager, takes the
    // panel out of the toolkit.
    void set_window_refresh(std::function<void()> refresh) { window_refresh_ = std::move(refresh); }
    std::vector<window_row> window_rows() const;
    void update_window();

    // Public switch: false while changes that must not be recorded are applied (callers save it, clear it,
    // apply their change and restore it).
    bool is_enable_ = true;

private:
    friend class undoable_object;

    undo_manager();
    ~undo_manager();

    void register_object(undoable_object* object);
    void unregister_object(undoable_object* object);
    // Removes target-less actions from the top of a stack, logging each.
    void drop_targetless_undo();
    void drop_targetless_redo();

    std::vector<undoable_object*> objects_;
    std::deque<std::unique_ptr<undo_action>> undo_stack_;
    std::vector<std::unique_ptr<undo_action>> redo_stack_;
    bool processing_ = false;
    int64_t estimated_stack_size_ = 0;
    int64_t max_stack_size_ = default_max_stack_size;
    int32_t window_id_ = no_window_id;
    std::function<void()> window_refresh_;
};

} // namespace vesk
