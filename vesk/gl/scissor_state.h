#pragma once

// The UI toolkit's clipping rectangle, one for all windows. set_enabled applies the scissor test unless
// the state is locked: a locked state forces the test off at the next set_enabled, whatever is asked, and
// unlocking does not switch it back on by itself (the toolkit locks it while it renders into an image).
//
// Threads: the threads that draw the UI, each with its context current (the object itself has no lock,
// like the GL state it mirrors).

#include "vesk/core/singleton.h"

#include <cstdint>

namespace vesk::gl {

struct scissor_rectangle {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

class scissor_state : public singleton<scissor_state> {
    friend class singleton<scissor_state>;

public:
    // Stores the rectangle and calls glScissor with it.
    void set_rectangle(int32_t x, int32_t y, int32_t width, int32_t height);
    void set(int32_t x, int32_t y, int32_t width, int32_t height) { set_rectangle(x, y, width, height); }
    // Stores the flag; glEnable(GL_SCISSOR_TEST) only when it is true and not locked, else glDisable.
    void set_enabled(bool enabled);
    // Stores the locked flag; no GL call.
    void set_locked(bool locked) { locked_ = locked; }
    // The stored rectangle and enabled flag (not read back from GL).
    void get(scissor_rectangle& rectangle, bool& enabled) const;
    bool is_locked() const { return locked_; }

private:
    scissor_state() = default;
    ~scissor_state() = default;

    int32_t x_ = 0;
    int32_t y_ = 0;
    int32_t width_ = 10;
    int32_t height_ = 10;
    bool enabled_ = false;
    bool locked_ = false;
};

} // namespace vesk::gl
