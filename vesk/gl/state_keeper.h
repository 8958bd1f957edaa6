#pragma once

// Keeps one graphic state for the length of a scope and puts it back when it goes: the program's standard
// way to change GL state temporarily. States 2 to 13 (capabilities) are kept as a capability_record, every
// other state through a value_keeper of the translated GL enum; a state the value keeper cannot read
// (line_stipple_pattern, nearest, linear, untranslated values) is logged and restores nothing.
//
//   {
//       state_keeper keep_blend(graphic_state::blend);
//       engine::instance()->set_blend(true);
//       ... draw ...
//   } // blending is back as it was
//
// Threads: the thread whose GL context is current; never shared.

#include "vesk/gl/engine_enums.h"
#include "vesk/gl/value_keeper.h"

#include <cstdint>
#include <memory>

namespace vesk::gl {

// Whether one capability was enabled when the record was made; capability 0 means nothing to restore.
struct capability_record {
    uint32_t capability = 0;
    bool was_enabled = false;

    // The record of the capability's current state.
    static capability_record of(uint32_t capability);
};

class state_keeper {
public:
    explicit state_keeper(graphic_state state);
    ~state_keeper();
    state_keeper(const state_keeper&) = delete;
    state_keeper& operator=(const state_keeper&) = delete;

    // Puts the capability back as the record remembers it; only when it changed, and then the record is
    // cleared (a second restore does nothing).
    static void restore_enable(capability_record& record);

    graphic_state state() const { return state_; }

private:
    graphic_state state_;
    std::unique_ptr<capability_record> capability_;
    std::unique_ptr<value_keeper> value_;
};

} // namespace vesk::gl
