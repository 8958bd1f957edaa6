#pragma once

// gl::debug_group_scope: names the GL commands of a C++ scope as one debug group (seen in GL debuggers and
// the debug output while debug groups are switched on; nothing otherwise).

#include "vesk/gl/engine.h"

namespace vesk::gl {

class debug_group_scope {
public:
    explicit debug_group_scope(const char* name) { engine::instance()->push_debug_group(name); }
    ~debug_group_scope() { engine::instance()->pop_debug_group(); }
    debug_group_scope(const debug_group_scope&) = delete;
    debug_group_scope& operator=(const debug_group_scope&) = delete;
};

} // namespace vesk::gl
