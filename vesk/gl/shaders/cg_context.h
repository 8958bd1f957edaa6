#pragma once

// The stand-in for the Cg runtime's contexts: with GLSL a context holds nothing, but the per-stage
// programs keep the design's ownership rules (a fragment program that makes its own context destroys it,
// one given a context leaves it alone), so a context is a registered id.
//
// Threads: any (the registry has a lock).

#include <cstdint>

namespace vesk::gl::cg {

// A new context id, never 0.
uint32_t create_context();
// True for a created and not yet destroyed id.
bool is_context(uint32_t context);
void destroy_context(uint32_t context);

} // namespace vesk::gl::cg
