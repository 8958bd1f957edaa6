#pragma once

#include <filesystem>
#include <string>

namespace vesk::test {

// A fresh folder under the system's temporary folder, removed with everything in it on destruction.
class temp_dir {
public:
    temp_dir();
    ~temp_dir();
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Runs a shell command (a real tool that makes a fixture or checks an output); returns its exit code.
int run_command(const std::string& command);

// Runs a command and returns what it printed on standard output.
std::string command_output(const std::string& command);

// Reads a whole file; empty when it cannot be read.
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& content);

// True when a program is on the PATH; tests that need a missing tool skip with its name.
bool have_program(const std::string& name);

} // namespace vesk::test
