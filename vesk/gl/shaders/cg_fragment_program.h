#pragma once

// One fragment program of the design's Cg family, as a separable GLSL fragment program: loaded from a
// source text and an entry point (a function other than main is called from a main added to the text),
// bound on its own to the fragment stage of the context's program pipeline, and fed by parameter id (the
// position of the uniform in the source) with a type check per setter.
//
// Accepted parameter types: float, vec2, vec3, vec4, mat3, mat4, sampler2D, sampler2DRect, sampler3D and
// arrays of any type; structs are skipped silently; anything else (int, bool, sampler1D, samplerCube ...)
// is reported ("using unsupported parameter type: " on standard output and an assertion) and left out of
// the tables. Samplers take texture units in declaration order from 0.
//
// A source that does not compile is logged ("Shader compilation error:" and the compiler's listing): a
// program loaded earlier stays in use; without one the text is tried once more in its encoded form
// (decode_shader_text), and when that fails too "unable to load fragment program:" is logged and the
// program stays unloaded: bind then binds nothing and the setters do nothing, so drawing carries on
// with the fixed-function stage.
//
// Threads: the thread whose GL context is current.

#include "vesk/gl/shaders/cg_program_object.h"

#include <string>
#include <vector>

namespace vesk::gl::cg {

class fragment_program : public program_object {
public:
    static constexpr int32_t fragment_profile_id = 7017;

    fragment_program();
    ~fragment_program();

    // Uses the context given to the program when valid, otherwise makes one the program owns.
    void init();
    void load(const std::string& source, const std::string& entry_point);
    // A Cg-style program: the prelude (cg_prelude.h) and the texts joined in order (libraries first, the
    // entry point's text last). The parameter ids are the positions in parameter_table; an empty table
    // takes the uniforms the last text declares, in its order, so the prelude and the libraries never
    // shift an id.
    void load_cg(const std::vector<std::string>& texts, const std::string& entry_point,
                 std::vector<std::string> parameter_table = {});
    // Cg parameter position -> GLSL uniform name for the next load; empty: declaration order.
    void set_parameter_table(std::vector<std::string> names) { parameter_table_ = std::move(names); }
    // Destroys the program (and an owned context); the next load initialises again.
    void release();

    // Gives the program a context of its owner's before init.
    void set_context(uint32_t context) { context_ = context; }
    int32_t fragment_profile() const { return profile_; }
    bool owns_context() const { return owns_context_; }

    // Setters by parameter id (the position in parameters()). Nothing when not loaded; an id outside the
    // table is reported and ignored; a parameter of another type is logged ("unable to set
    // fragment_program parameter in : " and the entry point) and keeps its value.
    void set_parameter1f(int32_t parameter_id, float x);
    void set_parameter2f(int32_t parameter_id, float x, float y);
    void set_parameter3f(int32_t parameter_id, float x, float y, float z);
    void set_parameter4f(int32_t parameter_id, float x, float y, float z, float w);
    // Element offset .. offset + count - 1 of an array (any type).
    void set_parameter_array3f(int32_t parameter_id, int32_t offset, int32_t count, const float* values);
    void set_parameter_array4f(int32_t parameter_id, int32_t offset, int32_t count, const float* values);
    // A GL matrix with a transform, for mat4 and mat3 parameters.
    void set_state_matrix_parameter(int32_t parameter_id, state_matrix matrix, matrix_transform transform);
    // Row-major elements, for mat4 and mat3 parameters.
    void set_matrix_parameter(int32_t parameter_id, const double* elements);
    void set_matrix_parameter(int32_t parameter_id, const float* elements);
    void set_matrix_parameter_array(int32_t parameter_id, int32_t offset, int32_t count, const double* elements);
    // Sets the sampler's texture and binds it to the sampler's unit now (sampler2D, sampler2DRect,
    // sampler3D).
    void set_texture_parameter(int32_t parameter_id, uint32_t texture);

private:
    // The parameter when loaded, the id valid and the type one of the accepted ones; null otherwise.
    cg_parameter* checked(int32_t parameter_id, std::initializer_list<int32_t> types);

    bool owns_context_ = false;
};

} // namespace vesk::gl::cg
