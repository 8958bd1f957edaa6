#pragma once

// The shader languages and stages of the program objects, and the process-wide default language.
//
// The design's Cg runtime is not on this system: a "Cg" program here is a separable GLSL program bound per
// stage in a program pipeline (cg::fragment_program, cg::vertex_program, and the Cg stages of `program`),
// keeping the Cg programs' parameter ids (declaration order) and names; "GLSL" is a classic linked
// program.
//
// Threads: set_default_shader_lang from the UI thread, default_shader_lang from any thread (atomic).

#include <cstdint>
#include <string>

namespace vesk::gl {

enum class shader_lang : int32_t { default_ = 0, Cg = 1, GLSL = 2 };

enum class shader_stage : int32_t { undefined = 0, compute = 1, fragment = 2, vertex = 3 };

// "undefined", "compute", "fragment", "vertex"; any other value "invalid".
std::string shader_stage_to_string(shader_stage stage);

// The GL shader type of a stage (GL_COMPUTE_SHADER, GL_FRAGMENT_SHADER, GL_VERTEX_SHADER); 0x500 for the
// others, which GL refuses.
uint32_t shader_stage_to_gl(shader_stage stage);

// Stores Cg or GLSL; any other value is reported ("Invalid default shader lang ; must be Cg or GLSL.")
// and Cg is stored.
void set_default_shader_lang(shader_lang lang);
// Cg until changed; always Cg or GLSL.
shader_lang default_shader_lang();

} // namespace vesk::gl
