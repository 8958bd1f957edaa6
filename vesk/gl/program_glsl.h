#pragma once

// The linked GLSL program of a two-stage `program` and the table of its active uniforms by name.
//
// Threads: the owner's GL thread.

#include <cstdint>
#include <string>
#include <unordered_map>

namespace vesk::gl {

struct glsl_program {
    glsl_program()
    {
        uniforms.max_load_factor(1.0f);
        uniforms.rehash(8);
    }

    bool uniforms_ok = false;                           // the last link collected the uniforms
    uint32_t gl_program = 0;                            // 0 when none
    std::unordered_map<std::string, uint32_t> uniforms; // name -> active-uniform index

    // Fills the table from the linked program; false (and a log line naming the failed query) on GL
    // errors, or at once without a program.
    bool collect_uniforms();
    // Deletes the program (when a GL context is current) and empties the table.
    void reset();
};

} // namespace vesk::gl
