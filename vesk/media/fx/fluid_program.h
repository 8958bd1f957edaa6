#pragma once

// The GPU fluid effect's program operations: each pass of the fluid simulation (advection, Jacobi
// pressure iterations, boundaries, display) is a fragment program over floating-point rectangle textures,
// fed by parameter name and bound together with its textures; the simulation state keeps the grid and
// the CPU-side field.
//   geep::GenericCgGLFragmentProgram  one pass's program: setters by name, the texture-parameter map
//                                     (one texture per sampler), the computation quad
//   geep::compute_quad                draws a program's computation quad
//   geep::FluidBase                   grid size, CPU-side field, the obstacle depth set-up, field upload
//
// Threads: the thread that renders the fluid effect, with its GL context current; no lock.

#include "vesk/gl/shaders/cg_fragment_program.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vesk::media::fx::geep {

class GenericCgGLFragmentProgram {
public:
    // The quad a pass draws: corners (x0, y0) and (x1, y1) at depth z, with the texture coordinates of the
    // two corners (texels for rectangle textures).
    struct quad {
        float x0 = 0;
        float y0 = 0;
        float x1 = 1;
        float y1 = 1;
        float z = 0;
        float s0 = 0;
        float t0 = 0;
        float s1 = 1;
        float t1 = 1;
    };

    // Compiles the entry point of a Cg-spelled text (through the prelude).
    void load(const std::string& source, const std::string& entry_point);
    bool is_loaded() const { return program_.is_loaded(); }

    // A name the program does not have is reported by the program's own id check and changes nothing.
    void set_parameter_1f(std::string name, float x);
    void set_parameter_2f(std::string name, float x, float y);
    void set_parameter_4f(std::string name, float x, float y, float z, float w);
    // The sampler of that name samples the texture from the next bind on; a second call on the same name
    // replaces the binding (the map keeps one entry per sampler).
    void set_texture_parameter(std::string name, uint32_t texture);
    // Binds the program and every texture of the map to its sampler.
    void bind();
    void unbind();

    // Texture-parameter map: parameter id -> texture name.
    const std::map<int32_t, uint32_t>& texture_parameters() const { return texture_parameters_; }
    quad& computation_quad() { return quad_; }
    const quad& computation_quad() const { return quad_; }
    gl::cg::fragment_program& program() { return program_; }

private:
    gl::cg::fragment_program program_;
    std::map<int32_t, uint32_t> texture_parameters_;
    quad quad_;
};

// Binds the program with its textures, draws its computation quad in the current matrices, unbinds.
void compute_quad(GenericCgGLFragmentProgram& program);

// The program that marks the cells enclosed by obstacles: the sum of the boundary texture "b" at the four
// neighbours of a cell; a fragment whose sum is below 4 is discarded, the others output the sum.
const std::string& zcull_setup_boundaries_source();

class FluidBase {
public:
    FluidBase(int32_t width, int32_t height);

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    // width x height RGBA values, row by row from the bottom.
    std::vector<float>& field() { return field_; }
    GenericCgGLFragmentProgram& zcull_setup_boundaries() { return zcull_; }

    // Loads the "zCullSetupBoundaries" program on first use. Writes the computation quad's depth for every cell whose four neighbours in the boundary texture add
    // up to 4 or more; elsewhere the depth stays 1. The bound framebuffer needs a depth buffer. Leaves the
    // depth test off and the colour writes on.
    void setup_zcull_boundaries(uint32_t boundary_texture);
    // Replaces level 0 of the texture with the CPU-side field (GL_RGBA, GL_FLOAT, from (0, 0)).
    void upload_field(uint32_t texture, uint32_t target);

private:
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<float> field_;
    GenericCgGLFragmentProgram zcull_;
};

} // namespace vesk::media::fx::geep
