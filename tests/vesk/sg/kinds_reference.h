#pragma once

// Runs kinds_reference.py (numpy) on a case file and returns its answer lines split into words; the tests of
// measurements, curves, texture-coordinate projections, ears, normal fields and display arrays compare with it.

#include "tests/support/test_support.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace vesk::sg::test {

inline std::vector<std::vector<std::string>> numpy_reference(const std::string& mode, const std::string& cases)
{
    vesk::test::temp_dir dir;
    const std::string input = dir.file("cases.txt");
    vesk::test::write_file(input, cases);
    const char* root = std::getenv("VESK_SOURCE_DIR");
    const std::string script = std::string(root ? root : ".") + "/tests/vesk/sg/kinds_reference.py";
    std::istringstream lines(vesk::test::command_output("/usr/bin/python3 " + script + " " + mode + " " + input));
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::vector<std::string> row;
        for (std::string w; words >> w;)
            row.push_back(w);
        if (!row.empty())
            rows.push_back(row);
    }
    return rows;
}

inline double number(const std::string& word)
{
    return std::strtod(word.c_str(), nullptr);
}

} // namespace vesk::sg::test
