#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include <sys/socket.h>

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

// Checks the condition until it holds or `limit` has passed, pausing `pause` between checks and running
// `between` (a frame of the UI, a queue's actions) after each pause; the condition's last value. Every wait
// in the tests has a bound, so a lost message or a stuck thread fails the test instead of hanging it.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(10),
                std::chrono::milliseconds pause = std::chrono::milliseconds(5),
                const std::function<void()>& between = {});

// A port of the address that was free a moment ago (bound to port 0 and released), for the socket type;
// -1 when none could be had.
int free_port(int type = SOCK_STREAM, const char* address = "127.0.0.1");

// Runs a shell command (a real tool that makes a fixture or checks an output); returns its exit code.
int run_command(const std::string& command);

// Runs a command and returns what it printed on standard output.
std::string command_output(const std::string& command);

// Threads of this process (entries of /proc/self/task). The first call starts and joins a thread, so that a
// helper the sanitizer runtime starts with a process's first thread is there before any count is taken.
size_t thread_count();

// Reads a whole file; empty when it cannot be read.
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& content);

// True when a program is on the PATH (or, given a path, is there and can run).
bool have_program(const std::string& name);

// The outside tools the tests start. scripts/setup.sh installs each with every optional part the tests
// use, so one that is missing is a broken setup, not a reason to skip: each of these returns what is
// missing as a message naming the Debian package that brings it ("" when it is all there), for
// VESK_REQUIRE_TOOL to fail the test with.
std::string missing_program(const std::string& program, const std::string& package);
// An ImageMagick coder that reads and writes `format` ("EXR"), as `convert -list format` lists it.
std::string missing_imagemagick_coder(const std::string& format, const std::string& package);
// A module Debian's interpreter, /usr/bin/python3 (the one the python3-* packages serve), imports ("tkinter").
std::string missing_python_module(const std::string& module, const std::string& package);
// An encoder of ffmpeg's ("libx264").
std::string missing_ffmpeg_encoder(const std::string& encoder, const std::string& package);

// Fails the test (in a test body or SetUp) when `missing`, one of the missing_* messages, is not empty.
#define VESK_REQUIRE_TOOL(missing)                        \
    do {                                                  \
        const std::string vesk_missing_tool_ = (missing); \
        if (!vesk_missing_tool_.empty())                  \
            FAIL() << vesk_missing_tool_;                 \
    } while (false)

} // namespace vesk::test
