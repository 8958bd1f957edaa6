#pragma once

// The uniform declarations of a GLSL source text, in the order they are written: the parameter ids of the
// per-stage programs follow this order (as the Cg runtime listed a program's parameters), whether or not
// the compiler keeps the uniform. Comments and preprocessor lines are skipped; uniform blocks are not
// parameters; `const` values are not uniforms.
//
// Threads: any (pure functions).

#include <cstdint>
#include <string>
#include <vector>

namespace vesk::gl {

struct uniform_declaration {
    std::string type; // the GLSL type name as written ("vec4", "sampler2DRect", a struct name)
    std::string name;
    int32_t array_size = 0; // 0 for a single value; an unsized or non-literal size counts as 1
    bool is_struct = false; // the type is a struct declared in the source
};

std::vector<uniform_declaration> parse_uniform_declarations(const std::string& source);

// The source with a `main` that calls the entry point, when the entry point is another function: the
// design's programs name their entry points, GLSL always starts at main.
std::string with_entry_point(const std::string& source, const std::string& entry_point);

} // namespace vesk::gl
