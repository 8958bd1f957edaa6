#pragma once

// The program pipeline through which the per-stage programs (cg::fragment_program, cg::vertex_program and
// the Cg stages of `program`) are bound independently, as the design's Cg profiles were: binding a stage
// replaces only that stage's program. One pipeline per GL context (pipelines are not shared between
// contexts); it is bound while it holds a stage and unbound when its last stage is cleared. A program made
// current with glUseProgram (a GLSL `program`) takes precedence over the pipeline while it is in use.
//
// Threads: the thread whose GL context is current.

#include <cstdint>

namespace vesk::gl {

class program_pipeline {
public:
    // Stage bits: GL_VERTEX_SHADER_BIT, GL_FRAGMENT_SHADER_BIT.
    static void use_stage(uint32_t stage_bits, uint32_t program);
    static void clear_stage(uint32_t stage_bits);
    // The calling context's pipeline (made on first use); 0 without a current context.
    static uint32_t current();
    // The program bound to a stage of the calling context's pipeline (GL_VERTEX_SHADER or
    // GL_FRAGMENT_SHADER), 0 when none.
    static uint32_t stage_program(uint32_t shader_type);
};

} // namespace vesk::gl
