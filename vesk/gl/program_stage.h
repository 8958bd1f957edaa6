#pragma once

// One stage of a two-stage `program`: the kind fixed by its first successful compilation, its "Cg" form (a
// separable program of that stage, with its uniforms by position and name) and its GLSL form (a shader
// object for the program's link). A stage may hold both forms; the program's effective language decides
// which one is used.
//
// Threads: the owner's GL thread.

#include "vesk/gl/program_types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace vesk::gl {

struct cg_stage_parameter {
    std::string name;
    std::string type; // the GLSL type as declared
    int32_t location = -1;
};

struct cg_stage {
    cg_stage()
    {
        index_by_name.max_load_factor(1.0f);
        index_by_name.rehash(8);
    }

    bool loaded = false;
    uint32_t cg_program = 0; // the separable program, 0 when none
    // Appended over recompilations: only the name index reaches the current entries.
    std::vector<cg_stage_parameter> parameters;
    std::unordered_map<std::string, uint32_t> index_by_name;

    // The parameter of that name, null when absent.
    cg_stage_parameter* find_parameter(const std::string& name);
    // Forgets the program (deleting it when a GL context is current) and the tables.
    void reset();
};

struct glsl_stage {
    bool compiled = false;
    uint32_t shader = 0; // GL shader name, 0 when none

    // Forgets the shader: "Failed to delete shader in GLSL: " when GL reports an error deleting it.
    void reset();
};

struct program_stage {
    shader_stage kind = shader_stage::undefined;
    std::unique_ptr<cg_stage> cg = std::make_unique<cg_stage>();
    std::unique_ptr<glsl_stage> glsl = std::make_unique<glsl_stage>();
};

} // namespace vesk::gl
