#pragma once

#include "tests/support/test_support.h"
#include "vesk/calibration/projection_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

namespace vesk::calibration::test {

// Debian's interpreter, which carries the python3-opencv, -scipy and -numpy modules.
inline const char* reference_python = "/usr/bin/python3";

// The script beside this header: under ctest, found from the source folder it names (VESK_SOURCE_DIR);
// otherwise from this header's path, which a compiler cache with a base folder makes relative to the
// build folder, not to the folder the test runs in.
inline std::string reference_script()
{
    if (const char* source = std::getenv("VESK_SOURCE_DIR"))
        return std::string(source) + "/tests/qel_libs/calibration_core/calibration_reference.py";
    return (std::filesystem::path(__FILE__).parent_path() / "calibration_reference.py").string();
}

// What the reference script needs that is missing, as a message naming the package; "" when all is there.
inline std::string missing_reference_modules()
{
    static const std::string missing = [] {
        for (const auto& [module, package] : {std::pair{"cv2", "python3-opencv"}, std::pair{"scipy", "python3-scipy"},
                                              std::pair{"numpy", "python3-numpy"}})
            if (std::string why = vesk::test::missing_python_module(module, package); !why.empty())
                return why;
        return std::string();
    }();
    return missing;
}

// Runs one command of the reference script on these numbers and returns its output numbers (empty
// when the script failed).
inline std::vector<double> run_reference(const std::string& command, const std::vector<double>& input)
{
    vesk::test::temp_dir folder;
    std::ostringstream text;
    text << std::setprecision(17);
    for (const double value : input)
        text << value << '\n';
    vesk::test::write_file(folder.file("in.txt"), text.str());
    const int status = vesk::test::run_command(std::string(reference_python) + " " + reference_script() + " " +
                                               command + " " + folder.file("in.txt") + " " + folder.file("out.txt"));
    std::vector<double> output;
    if (status != 0)
        return output;
    std::istringstream in(vesk::test::read_file(folder.file("out.txt")));
    double value = 0.0;
    while (in >> value)
        output.push_back(value);
    return output;
}

#define REQUIRE_REFERENCE() VESK_REQUIRE_TOOL(::vesk::calibration::test::missing_reference_modules())
// Rotation from a rotation vector (axis times angle).
inline matrix3 rotation_from_vector(const vector3& r)
{
    const double angle = r.length();
    matrix3 m = matrix3::identity();
    if (angle == 0.0)
        return m;
    const vector3 k = r * (1.0 / angle);
    const double c = std::cos(angle), s = std::sin(angle);
    matrix3 cross;
    cross(0, 1) = -k[2], cross(0, 2) = k[1];
    cross(1, 0) = k[2], cross(1, 2) = -k[0];
    cross(2, 0) = -k[1], cross(2, 1) = k[0];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m(i, j) = (i == j ? c : 0.0) + s * cross(i, j) + (1.0 - c) * k[i] * k[j];
    return m;
}

// A camera 5 units from the origin looking roughly at it.
inline projection_model sample_camera(double k1 = 0.0, double k2 = 0.0)
{
    return projection_model(1.1, 1.3, 0.0, vector2{{0.02, -0.03}}, vector2{{k1, k2}},
                            rotation_from_vector(vector3{{0.1, -0.25, 0.05}}), vector3{{0.2, -0.1, 5.0}});
}

// Deterministic points in a box around the origin.
inline std::vector<vector3> sample_points(int count, unsigned seed = 3)
{
    std::vector<vector3> points;
    unsigned state = seed;
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 16777216.0 * 2.0 - 1.0;
    };
    for (int i = 0; i < count; ++i)
        points.push_back(vector3{{next(), next(), next()}});
    return points;
}

} // namespace vesk::calibration::test
