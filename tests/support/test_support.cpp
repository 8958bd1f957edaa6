#include "tests/support/test_support.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vesk::test {

int free_port(int type, const char* address)
{
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, address, &local.sin_addr);
    socklen_t length = sizeof(local);
    int port = -1;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0)
        port = ntohs(local.sin_port);
    ::close(fd);
    return port;
}

temp_dir::temp_dir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vesk_test_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
}

temp_dir::~temp_dir()
{
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit,
                std::chrono::milliseconds pause, const std::function<void()>& between)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(pause);
        if (between)
            between();
    }
    return true;
}

int run_command(const std::string& command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string command_output(const std::string& command)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        out.append(buffer.data(), n);
    ::pclose(pipe);
    return out;
}

size_t thread_count()
{
    [[maybe_unused]] static const bool warmed_up = [] {
        std::thread([] {}).join();
        return true;
    }();
    size_t n = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

bool have_program(const std::string& name)
{
    return run_command("command -v " + name + " >/dev/null 2>&1") == 0;
}

namespace {

std::string install_hint(const std::string& what, const std::string& package)
{
    return what + ": install the Debian package " + package + " (scripts/setup.sh installs it)";
}

} // namespace

std::string missing_program(const std::string& program, const std::string& package)
{
    if (have_program(program))
        return {};
    return install_hint(program + " is not installed", package);
}

std::string missing_imagemagick_coder(const std::string& format, const std::string& package)
{
    if (std::string missing = missing_program("/usr/bin/convert", "imagemagick"); !missing.empty())
        return missing;
    // Lines such as "      EXR  EXR       rw-   High Dynamic-range (HDR)": the format (a '*' marks a
    // native blob), its module, and what the coder can do.
    std::istringstream list(command_output("/usr/bin/convert -list format 2>/dev/null"));
    for (std::string line; std::getline(list, line);) {
        std::istringstream fields(line);
        std::string name, module, mode;
        fields >> name >> module >> mode;
        if (!name.empty() && name.back() == '*')
            name.pop_back();
        if (name == format && mode.size() >= 2 && mode[0] == 'r' && mode[1] == 'w')
            return {};
    }
    return install_hint("ImageMagick cannot read and write " + format, package);
}

std::string missing_python_module(const std::string& module, const std::string& package)
{
    if (std::string missing = missing_program("/usr/bin/python3", "python3"); !missing.empty())
        return missing;
    if (run_command("/usr/bin/python3 -c 'import " + module + "' >/dev/null 2>&1") == 0)
        return {};
    return install_hint("/usr/bin/python3 cannot import " + module, package);
}

std::string missing_ffmpeg_encoder(const std::string& encoder, const std::string& package)
{
    if (std::string missing = missing_program("ffmpeg", "ffmpeg"); !missing.empty())
        return missing;
    // Lines such as " V....D libx264              libx264 H.264 / AVC / MPEG-4 AVC (codec h264)".
    std::istringstream list(command_output("ffmpeg -hide_banner -encoders 2>/dev/null"));
    for (std::string line; std::getline(list, line);) {
        std::istringstream fields(line);
        std::string flags, name;
        fields >> flags >> name;
        if (name == encoder)
            return {};
    }
    return install_hint("ffmpeg has no " + encoder + " encoder", package);
}

} // namespace vesk::test
