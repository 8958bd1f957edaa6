#pragma once

// One vertex program of the design's Cg family, as a separable GLSL vertex program bound on its own to the
// vertex stage of the context's program pipeline (see cg_fragment_program.h for the common rules).
// Differences from the fragment program: sampler3D parameters are unsupported (reported by an ERROR
// "using unsupported parameter type: " and an assertion); a load first drops the old program, so a source
// that does not compile leaves no program ("unable to load vertex program: " and the entry point); the
// setters check the id but not the parameter type (GL refuses a mismatched type and the value stays);
// the program never owns its context.
//
// Programs written for the separable vertex stage redeclare gl_PerVertex when they write gl_Position.
//
// Threads: the thread whose GL context is current.

#include "vesk/gl/shaders/cg_program_object.h"

#include <string>
#include <vector>

namespace vesk::gl::cg {

class vertex_program : public program_object {
public:
    static constexpr int32_t vertex_profile_id = 7011;
    // The parameter that set_affine_matrix sets.
    static constexpr int32_t affine_matrix_parameter_id = 3;

    vertex_program();
    ~vertex_program();

    void init();
    void load(const std::string& source, const std::string& entry_point);
    // Cg parameter position -> GLSL uniform name for the loads that follow (as the fragment program's);
    // empty: declaration order.
    void set_parameter_table(std::vector<std::string> names) { parameter_table_ = std::move(names); }
    // Destroys the program; the tables stay until the next load.
    void release();

    void set_context(uint32_t context) { context_ = context; }
    int32_t vertex_profile() const { return profile_; }

    void set_parameter1f(int32_t parameter_id, float x);
    void set_parameter2f(int32_t parameter_id, float x, float y);
    void set_parameter3f(int32_t parameter_id, float x, float y, float z);
    void set_parameter4f(int32_t parameter_id, float x, float y, float z, float w);
    // Only once initialised.
    void set_parameter_array4f(int32_t parameter_id, int32_t offset, int32_t count, const float* values);
    void set_state_matrix_parameter(int32_t parameter_id, state_matrix matrix, matrix_transform transform);
    // Row-major doubles.
    void set_matrix_parameter(int32_t parameter_id, const double* elements);
    // A 3x4 affine transform (12 row-major doubles) as the 4x4 matrix with last row 0 0 0 1, on
    // parameter 3.
    void set_affine_matrix(const double* rows_3x4);

private:
    cg_parameter* checked(int32_t parameter_id);
};

} // namespace vesk::gl::cg
