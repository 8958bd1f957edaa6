#pragma once

// What the project file tests share: a private working folder (the project folder, where the diagnostic
// copies land), the log lines written since a mark, and the text of a project made from sections.

#include "products/sorvel/project/data.h"

#include "tests/support/test_support.h"
#include "vesk/core/log_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace sorvel::test {

// Runs the test inside a fresh folder holding "config" and "logs", as a project folder does.
class project_folder_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = std::filesystem::current_path();
        std::filesystem::create_directories(folder_.path() / "config");
        std::filesystem::create_directories(folder_.path() / "logs");
        std::filesystem::current_path(folder_.path());
    }
    void TearDown() override { std::filesystem::current_path(previous_); }

    std::string file(const std::string& name) const { return folder_.file(name); }

    vesk::test::temp_dir folder_;
    std::filesystem::path previous_;
};

// The id of the last log entry so far; logs_since gives the texts of later ones.
inline int64_t log_mark()
{
    const auto entries = vesk::log_manager::instance()->messages();
    return entries.empty() ? 0 : entries.back().id;
}

inline std::string logs_since(int64_t mark)
{
    std::string texts;
    for (const auto& entry : vesk::log_manager::instance()->messages())
        if (entry.id > mark)
            texts += entry.text + "\n";
    return texts;
}

// A project text: the magic line, "<data>", the given section texts in order, "</data>" and the magic.
inline std::string project_text(std::initializer_list<std::string> sections)
{
    std::string text = std::string(data::magic) + "\n<data>\n";
    for (const std::string& section : sections)
        text += section;
    return text + "</data>\n" + data::magic + "\n";
}

// A server map of the given names, each record as a fresh sorvel_data writes it.
inline std::string server_map_text(const std::vector<std::string>& names, int claimed_count = -1)
{
    std::string text = "<sorvel_data_map_size> " +
                       std::to_string(claimed_count < 0 ? static_cast<int>(names.size()) : claimed_count) +
                       " </sorvel_data_map_size>\n<sorvel_data_map_list>\n";
    for (const std::string& name : names) {
        std::ostringstream record;
        sorvel_data(name).write_xml(record);
        text += "<sorvel_data_map_list_iter>\n<key>\n" + name + "\n</key>\n<sorvel_data>\n" + record.str() +
                "</sorvel_data>\n</sorvel_data_map_list_iter>\n";
    }
    return text + "</sorvel_data_map_list>\n";
}

inline std::string save_text(data& project)
{
    std::ostringstream out;
    project.save(out);
    return out.str();
}

inline void load_text(data& project, const std::string& text)
{
    std::istringstream in(text);
    project.load(in);
}

} // namespace sorvel::test
