#pragma once

// Small records several panels and widgets share:
//   button_definition   one answer button of a message box (caption, reported value, event, key)
//   table_cell_access   the handle through which a table hands out one of its cells for one edit; letting it
//                       go tells the table (through release) that the cell may need redrawing
//
// Threads: plain values of the UI thread.

#include "vesk/gl/ui/vglui/event.h"

#include <cstdint>
#include <functional>
#include <string>

namespace vesk::vglui {

struct button_definition {
    button_definition() = default;
    button_definition(std::string caption_p, int32_t value_p, event event_p, int32_t key_p)
        : caption(std::move(caption_p)), value(value_p), event(std::move(event_p)), key(key_p)
    {
    }

    // Whether choosing the button posts its own event first: the event's type or kind is set.
    bool has_event() const { return event.type != 0 || event.event_type != -1; }

    std::string caption;        // "OK", "Cancel", "Yes", "No" ...; empty for an unused button
    int32_t value = 0;          // what the box reports when this button is chosen
    vglui::event event;         // posted first when has_event()
    int32_t key = -1;           // virtual-key code that chooses the button (13 Return, 27 Escape); -1 none
};

class table_cell;

// Movable, not copyable: exactly one holder calls release, once, when it goes.
class table_cell_access {
public:
    using release_function = std::function<void(table_cell*)>;

    table_cell_access(release_function release_p, table_cell* cell_p)
        : release(std::move(release_p)), cell(cell_p)
    {
    }
    table_cell_access(table_cell_access&& other) noexcept
        : release(std::move(other.release)), cell(other.cell)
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

} // namespace vesk::vglui
