#pragma once

// A vertex stage and a fragment stage, each compiled in "Cg" (a separable program bound per stage in the
// context's program pipeline; Cg itself is not on this system, so its code is GLSL too) or in GLSL (a
// shader linked into one program), with parameters set by name in whichever forms have them. The
// effective language is the program's own (lang) or, when that is default_, the process-wide default;
// it is read at every enable, disable and uses_language, so changing the default switches every program
// that follows it at its next use.
//
//   program p;
//   p.compile_stage(p.vertex, shader_lang::GLSL, shader_stage::vertex, vertex_source, "main");
//   p.compile_stage(p.fragment, shader_lang::GLSL, shader_stage::fragment, fragment_source, "main");
//   p.link();
//   p.enable(); p.set_parameter("gain", 2.0f); ... draw ...; p.disable();
//
// Failures are logged and reported by a false result; a stage that fails to compile and a program that
// fails to link keep what they had, so the last good program stays usable.
//
// Threads: the thread whose GL context is current; no lock.

#include "vesk/gl/program_glsl.h"
#include "vesk/gl/program_stage.h"
#include "vesk/gl/program_types.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vesk::gl {

class program {
public:
    // Element orders of set_matrix_parameter.
    static constexpr int32_t row_major = 0;
    static constexpr int32_t column_major = 1;

    program();
    ~program();
    program(const program&) = delete;
    program& operator=(const program&) = delete;

    // Compiles source into stage (vertex or fragment of this program) as kind, in language lang (Cg or
    // GLSL). A stage keeps its first kind ("Attempting to switch shader type, from ... to ..."); GLSL
    // accepts only "main" as entry point.
    bool compile_stage(program_stage& stage, shader_lang lang, shader_stage kind, const std::string& source,
                       const std::string& entry_point);
    // Sets cg_ready from the Cg forms; links the GLSL shaders when there are any ("Failed to link GLSL
    // program:" and the log on failure).
    bool link();
    bool enable();
    bool disable();
    bool uses_language(shader_lang language) const;
    shader_lang effective_language() const;

    // Sets a float parameter in the Cg form (vertex stage first) and the GLSL program; false when a form
    // in use lacks the name (a warning only with the GL option "verbose") or GL reports an error.
    bool set_parameter(const std::string& name, float value);
    // count 4x4 matrices (GLSL; the Cg form's own type decides its size), order row_major or column_major.
    bool set_matrix_parameter(const std::string& name, int32_t count, int32_t order, const float* elements);

    program_stage vertex;
    program_stage fragment;
    shader_lang lang = shader_lang::default_;
    std::unique_ptr<bool> cg_ready = std::make_unique<bool>(false);
    std::unique_ptr<glsl_program> linked = std::make_unique<glsl_program>();

private:
    bool compile_glsl(program_stage& stage, shader_stage kind, const std::string& source,
                      const std::string& entry_point);
    bool compile_cg(program_stage& stage, shader_stage kind, const std::string& source, const std::string& entry_point);
};

} // namespace vesk::gl
