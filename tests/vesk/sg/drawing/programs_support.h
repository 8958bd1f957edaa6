#pragma once

// What the scene renderer's drawing tests share: reading a program's uniform back, the path of a python3
// reference script beside the tests, and running one with numbers in and numbers out.

#include "vesk/core/log_manager.h"
#include "vesk/gl/shaders/cg_program_object.h"

#include "tests/support/test_support.h"

#include <GL/glew.h>

#include <array>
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

} // namespace vesk::sg::test_support
