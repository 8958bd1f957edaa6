#pragma once

// Small records several panels and widgets share:
//   button_definition   one answer button of a message box (caption, reported value, event, key)
//   table_cell_access   the handle through which a table hands out one of its cells for one edit; letting it
//                       go tells the table (through release) that the cell may need redrawing
//   table_access<T>     the same handle for any part of a table (cell, header, selection): it points at the
//                       live object with a release callback, or at a stand-in that the handle itself owns
//                       when the table has no such object, so writes through it are harmless and lost
//
// Threads: plain values of the UI thread.

#include "vesk/gl/ui/vglui/event.h"
#include "vesk/gl/ui/vglui/vglui_types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vesk::vglui {

struct button_definition {
    button_definition() = default;
    button_definition(std::string caption_p, int32_t value_p, event event_p, int32_t key_p)
        : caption(std::move(caption_p)), value(value_p), event(std::move(event_p)), key(key_p)
    {
    }

    // Whether choosing the button posts its own event first: the event's type or kind is set.
    bool has_event() const { return event.type != 0 || event.event_type != event_none; }

    std::string caption; // "OK", "Cancel", "Yes", "No" ...; empty for an unused button
    int32_t value = 0;   // what the box reports when this button is chosen
    vglui::event event;  // posted first when has_event()
    int32_t key = -1;    // virtual-key code that chooses the button (13 Return, 27 Escape); -1 none
};

class table_cell;

// Movable, not copyable: exactly one holder calls release, once, when it goes.
class table_cell_access {
public:
    using release_function = std::function<void(table_cell*)>;

    table_cell_access(release_function release_p, table_cell* cell_p) : release(std::move(release_p)), cell(cell_p) {}
    table_cell_access(table_cell_access&& other) noexcept : release(std::move(other.release)), cell(other.cell)
    {
        other.release = nullptr;
        other.cell = nullptr;
    }
    table_cell_access& operator=(table_cell_access&& other) noexcept
    {
        if (this != &other) {
            finish();
            release = std::move(other.release);
            cell = other.cell;
            other.release = nullptr;
            other.cell = nullptr;
        }
        return *this;
    }
    table_cell_access(const table_cell_access&) = delete;
    table_cell_access& operator=(const table_cell_access&) = delete;
    ~table_cell_access() { finish(); }

    release_function release;
    table_cell* cell = nullptr;

private:
    void finish()
    {
        if (cell != nullptr && release)
            release(cell);
        cell = nullptr;
    }
};

// Handle to one part of a table for one edit. When the part exists, the handle points at it and calls the
// release callback once when it goes (the table then looks at the part's changed flag). When it does not
// exist, the handle owns a fresh stand-in of its own: nothing is shared between handles or tables, so a write
// through one handle can never show up through another. A handle must not outlive its table.
// Movable, not copyable.
template <class T>
class table_access {
public:
    using release_function = std::function<void(T*)>;

    table_access(release_function release_p, T* target_p) : release_(std::move(release_p)), target_(target_p) {}
    // A handle to a stand-in it owns; nothing is released.
    explicit table_access(std::unique_ptr<T> stand_in) : target_(stand_in.get()), stand_in_(std::move(stand_in)) {}
    table_access(table_access&& other) noexcept
        : release_(std::move(other.release_)), target_(other.target_), stand_in_(std::move(other.stand_in_))
    {
        other.release_ = nullptr;
        other.target_ = nullptr;
    }
    table_access& operator=(table_access&& other) noexcept
    {
        if (this != &other) {
            finish();
            release_ = std::move(other.release_);
            target_ = other.target_;
            stand_in_ = std::move(other.stand_in_);
            other.release_ = nullptr;
            other.target_ = nullptr;
        }
        return *this;
    }
    table_access(const table_access&) = delete;
    table_access& operator=(const table_access&) = delete;
    ~table_access() { finish(); }

    T* get() const { return target_; }
    T* operator->() const { return target_; }
    T& operator*() const { return *target_; }
    // True when the table had no such part and the handle points at its own stand-in.
    bool is_stand_in() const { return stand_in_ != nullptr; }

private:
    void finish()
    {
        if (target_ != nullptr && release_ && !stand_in_)
            release_(target_);
        release_ = nullptr;
        target_ = nullptr;
        stand_in_.reset();
    }

    release_function release_;
    T* target_ = nullptr;
    std::unique_ptr<T> stand_in_;
};

} // namespace vesk::vglui
