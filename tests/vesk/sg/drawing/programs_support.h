#pragma once

// What the scene renderer's drawing tests share: reading a program's uniform back, the path of a python3
// reference script beside the tests, running one with numbers in and numbers out, and drawing one output as its
// window does.

#include "vesk/core/log_manager.h"
#include "vesk/gl/shaders/cg_program_object.h"
#include "vesk/sg/sg_ui.h"

#include "tests/support/gl_test_support.h"
#include "tests/support/test_support.h"

#include <GL/glew.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace vesk::sg::test_support {

// The four floats of a uniform (element `element` of an array) as the program holds them.
inline std::array<float, 4> uniform4(const gl::cg::program_object& program, const std::string& name, int element = -1)
{
    std::array<float, 4> values{0, 0, 0, 0};
    const std::string full = element >= 0 ? name + "[" + std::to_string(element) + "]" : name;
    const GLint location = glGetUniformLocation(program.get_program(), full.c_str());
    if (location >= 0)
        glGetUniformfv(program.get_program(), location, values.data());
    return values;
}

// Lines of the whole process's log holding the fragment (for reports made once per process).
inline size_t whole_log_count(const std::string& fragment)
{
    size_t count = 0;
    for (const auto& entry : log_manager::instance()->messages())
        count += entry.text.find(fragment) != std::string::npos;
    return count;
}

inline std::string script(const std::string& name)
{
    const char* root = std::getenv("VESK_SOURCE_DIR");
    return std::string(root ? root : ".") + "/tests/vesk/sg/drawing/" + name;
}

// Runs `python3 script args` and reads the numbers it prints.
inline std::vector<double> run_reference(const std::string& name, const std::string& arguments)
{
    const std::string output = test::command_output("/usr/bin/python3 " + script(name) + " " + arguments);
    std::istringstream in(output);
    std::vector<double> numbers;
    double value = 0;
    while (in >> value)
        numbers.push_back(value);
    return numbers;
}

// The projection an output window draws in: the unit square, model-view identity.
inline void load_output_projection()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// One output drawn as its window does, into a new target of the given size cleared to `grey`: the unit projection,
// depth test LESS. The pixels read back, bottom row first.
inline std::vector<uint8_t> draw_output_pixels(sg_ui& ui, const output_settings& settings, int width, int height,
                                               uint8_t grey)
{
    test::gl_test_target target(width, height);
    glClearColor(grey / 255.0f, grey / 255.0f, grey / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    load_output_projection();
    glDepthFunc(GL_LESS);
    glEnable(GL_DEPTH_TEST);
    ui.render_output(settings);
    glDisable(GL_DEPTH_TEST);
    glFinish();
    return target.pixels();
}

} // namespace vesk::sg::test_support
