// The engine core stands below the UI toolkit: its headers name no toolkit type, not even as a forward
// declaration, and include none of its headers. The windows that show the core's state live in vesk/core/ui.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace vesk::test {

namespace {

std::filesystem::path source_root()
{
    if (const char* dir = std::getenv("VESK_SOURCE_DIR"))
        return dir;
    return std::filesystem::path(__FILE__).parent_path() / ".." / ".." / ".." / "..";
}

} // namespace

TEST(core_headers, name_no_type_or_header_of_the_ui_toolkit)
{
    const std::filesystem::path core = source_root() / "vesk" / "core";
    ASSERT_TRUE(std::filesystem::exists(core / "log_manager.h")) << core;
    const std::regex toolkit_name(R"(\bvglui\b|#\s*include\s*["<]vesk/gl/ui/)");
    std::vector<std::string> found;
    size_t headers = 0;
    for (const auto& entry : std::filesystem::directory_iterator(core)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".h")
            continue;
        ++headers;
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            // Comments may say where the windows are; code may not reach them.
            const std::string code = line.substr(0, line.find("//"));
            if (std::regex_search(code, toolkit_name))
                found.push_back(entry.path().filename().string() + ":" + std::to_string(number) + ": " + line);
        }
    }
    EXPECT_GT(headers, 10u);
    for (const std::string& place : found)
        ADD_FAILURE() << place;
}

} // namespace vesk::test
