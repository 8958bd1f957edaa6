#pragma once

// The model tests' fixtures and their independent check: obj_fixtures.py writes the OBJ files, and
// `assimp info` (assimp-utils) reports what Assimp reads from a file.

#include "tests/support/test_support.h"

#include <cstdlib>
#include <regex>
#include <string>

namespace vesk::sg::test {

inline std::string source_dir()
{
    const char* dir = std::getenv("VESK_SOURCE_DIR");
    return dir != nullptr ? dir : ".";
}

// Writes the small fixtures, or with `big_grid` > 0 only big.obj (2 n^2 triangles with vt and vn).
inline int write_obj_fixtures(const std::string& folder, int big_grid = 0)
{
    std::string command = "python3 '" + source_dir() + "/tests/vesk/sg/obj_fixtures.py' '" + folder + "'";
    if (big_grid > 0)
        command += " big " + std::to_string(big_grid);
    return vesk::test::run_command(command);
}

struct assimp_counts {
    bool read = false;
    int vertices = 0;
    int faces = 0; // triangles: `assimp info` triangulates
    double min[3] = {0, 0, 0};
    double max[3] = {0, 0, 0};
};

inline assimp_counts assimp_info(const std::string& path)
{
    assimp_counts counts;
    const std::string text = vesk::test::command_output("assimp info '" + path + "' 2>&1");
    std::smatch match;
    if (std::regex_search(text, match, std::regex("Vertices:\\s+(\\d+)")))
        counts.vertices = std::stoi(match[1]);
    else
        return counts;
    if (std::regex_search(text, match, std::regex("Faces:\\s+(\\d+)")))
        counts.faces = std::stoi(match[1]);
    const std::string number = "(-?[0-9.]+)";
    if (std::regex_search(text, match,
                          std::regex("Minimum point\\s+\\(" + number + " " + number + " " + number + "\\)")))
        for (int i = 0; i < 3; ++i)
            counts.min[i] = std::stod(match[i + 1]);
    if (std::regex_search(text, match,
                          std::regex("Maximum point\\s+\\(" + number + " " + number + " " + number + "\\)")))
        for (int i = 0; i < 3; ++i)
            counts.max[i] = std::stod(match[i + 1]);
    counts.read = true;
    return counts;
}

} // namespace vesk::sg::test
