#pragma once

// What the per-stage programs (cg::fragment_program, cg::vertex_program) share: one separable GLSL program
// of one stage, its parameters by id (declaration order, cg_parameter) and by name, and the operations
// both classes run the same way. The parameter types carry the Cg runtime's numbers, so that the type
// rules of the design apply unchanged.
//
// Threads: the thread whose GL context is current; no lock is taken (the mutex is the design's and stays
// free for the owners).

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vesk::gl::cg {

// Parameter types, by the Cg runtime's numbers.
enum parameter_type : int32_t {
    type_unknown = 0,
    type_struct = 1,
    type_array = 2,
    type_float = 1045,
    type_float2 = 1046,
    type_float3 = 1047,
    type_float4 = 1048,
    type_float3x3 = 1059,
    type_float4x4 = 1064,
    type_sampler1d = 1065,
    type_sampler2d = 1066,
    type_sampler3d = 1067,
    type_sampler_rect = 1068,
    type_sampler_cube = 1069,
};

// The GL matrices a state-matrix parameter takes, and the transform applied to them (the values of the
// Cg GL run time's selectors).
enum class state_matrix : int32_t { modelview = 0, projection = 1, texture = 2, modelview_projection = 3 };
enum class matrix_transform : int32_t { identity = 0, transpose = 1, inverse = 2, inverse_transpose = 3 };

// The GLSL type of a uniform (or its Cg spelling, cg_prelude.h) as a Cg parameter type (type_unknown for types Cg programs do not use).
parameter_type parameter_type_of(const std::string& glsl_type);

struct cg_parameter {
    std::string name;
    int32_t type = type_unknown;         // type_array for arrays
    int32_t element_type = type_unknown; // the type of one value (of an element, for arrays)
    int32_t array_size = 0;
    int32_t location = -1;     // -1 when the compiler dropped the uniform: setting it does nothing
    int32_t texture_unit = -1; // samplers: the unit the texture is bound to
    uint32_t texture = 0;      // samplers: the texture set last
};

class program_object {
public:
    // Binds the program to its stage of the calling context's pipeline (nothing when not loaded).
    void bind();
    // Clears the program's stage.
    void disable();

    bool is_loaded() const { return initialised_ && program_ != 0; }
    bool is_initialised() const { return initialised_; }

    uint32_t get_context() const { return context_; }
    uint32_t get_program() const { return program_; }
    const std::string& source_name() const { return source_name_; }
    const std::string& entry_point() const { return entry_point_; }
    const std::vector<cg_parameter>& parameters() const { return parameters_; }
    // The parameter id of a name; -1 when the program has no such parameter.
    int32_t parameter_id(const std::string& name) const;

protected:
    explicit program_object(uint32_t stage_bits, uint32_t shader_type);
    ~program_object() = default;
    program_object(const program_object&) = delete;
    program_object& operator=(const program_object&) = delete;

    // A separable program of this stage from the source; 0 and the compiler's listing on failure.
    uint32_t create_program(const std::string& source, const std::string& entry_point, std::string& listing);
    // Deletes a program when a GL context is current (process-wide programs go after their context).
    static void delete_program(uint32_t program);
    // Fills the tables from the declarations of the current program; accepts decides which types are
    // kept, the others are reported through report_unsupported.
    // With a parameter table, the ids follow the table instead: id i is the uniform named table[i] (a name
    // the source does not declare keeps its id with no type, so every setter refuses it).
    void collect_parameters(bool (*accepts)(int32_t type), void (*report_unsupported)(const std::string& name));
    void clear_parameters();

    // The id check of every setter; false (after the report) when the id is outside the table.
    bool valid_id(int32_t parameter_id) const;
    // The location of element offset of an array parameter (of the parameter itself otherwise).
    int32_t element_location(const cg_parameter& parameter, int32_t offset) const;

    void set_floats(const cg_parameter& parameter, int components, const float* values, int32_t count, int32_t offset);
    // Row-major elements; a float3x3 parameter takes 9 per matrix, any other 16.
    void set_matrices(const cg_parameter& parameter, const double* elements, int32_t count, int32_t offset);
    void set_matrices(const cg_parameter& parameter, const float* elements, int32_t count, int32_t offset,
                      bool row_major);
    void set_state_matrix(const cg_parameter& parameter, state_matrix matrix, matrix_transform transform);

    uint32_t context_ = 0;
    int32_t profile_ = 0;
    uint32_t program_ = 0;
    std::map<std::string, size_t> parameters_by_name_;
    std::vector<cg_parameter> parameters_;
    std::string source_name_;
    std::string entry_point_;
    std::mutex mutex_;
    bool initialised_ = false;
    // The source of program_, from which its parameters are collected.
    std::string program_source_;
    // Cg parameter position -> GLSL uniform name; empty: declaration order.
    std::vector<std::string> parameter_table_;

private:
    const uint32_t stage_bits_;
    const uint32_t shader_type_;
};

} // namespace vesk::gl::cg
