#pragma once

#include "vesk/core/xml_stream.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vesk {

class undoable_object;

// One recorded edit: the object that made it (its target, which alone knows how to apply it), the action
// type, the description shown in the Undo Stack window, and two XML trees: one that reverts the edit and one
// that repeats it (either may be empty).
// Threads: main thread, like the undo manager.
class undo_action {
public:
    undo_action() = default;
    // The name serves as the description too.
    undo_action(undoable_object* target, const std::string& name);
    undo_action(undoable_object* target, const std::string& name, const std::string& description);

    undoable_object* target() const { return target_; }
    void set_target(undoable_object* target) { target_ = target; }
    const std::string& name() const { return name_; }
    void set_name(const std::string& name) { name_ = name; }
    const std::string& description() const { return description_; }
    void set_description(const std::string& description) { description_ = description; }

    const xml_stream::ptr& undo_data() const { return undo_data_; }
    void set_undo_data(const xml_stream::ptr& data) { undo_data_ = data; }
    const xml_stream::ptr& redo_data() const { return redo_data_; }
    void set_redo_data(const xml_stream::ptr& data) { redo_data_ = data; }

    // Bytes the action is taken to occupy: name and description lengths + 224 + the data trees' estimates.
    int64_t estimated_size() const;

private:
    undoable_object* target_ = nullptr; // not owned
    std::string name_;
    std::string description_;
    xml_stream::ptr undo_data_;
    xml_stream::ptr redo_data_;
};

} // namespace vesk
