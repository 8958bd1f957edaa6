#pragma once

// The GL manager: the process-wide shader record every program of the design's Cg family uses. The Cg
// runtime is replaced by GLSL separable programs bound per stage, so the record is the shader "context"
// and the two profile numbers the programs compile for; a profile is supported when the current GL
// context offers separable programs (OpenGL 4.1 or GL_ARB_separate_shader_objects).
//
// Threads: made on first use by the program code with a GL context current; destroyed at shutdown by the
// application (destroy()); the getters from any thread.

#include "vesk/core/singleton.h"

#include <cstdint>

namespace vesk::gl {

class manager : public singleton<manager> {
    friend class singleton<manager>;

public:
    static constexpr int32_t vertex_profile_id = 7018;   // the vertex profile of every vertex program
    static constexpr int32_t fragment_profile_id = 7017; // the fragment profile of every fragment program

    // The shader context: non-zero once created.
    uint32_t get_context() const { return context_; }
    int32_t get_vertex_profile() const { return vertex_profile_; }
    int32_t get_fragment_profile() const { return fragment_profile_; }
    bool is_vertex_profile_supported() const { return vertex_supported_; }
    bool is_fragment_profile_supported() const { return fragment_supported_; }

    // True when the context current on the calling thread compiles programs of this profile.
    static bool is_profile_supported(int32_t profile);

private:
    manager();
    virtual ~manager();

    uint32_t context_ = 0;
    int32_t vertex_profile_ = vertex_profile_id;
    int32_t fragment_profile_ = fragment_profile_id;
    bool vertex_supported_ = false;
    bool fragment_supported_ = false;
};

} // namespace vesk::gl
