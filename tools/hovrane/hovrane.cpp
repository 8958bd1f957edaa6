// hovrane: the command-line Hovrane tool. It speaks to the server on this computer over local UDP, in the
// server's Hovrane message format:
//   hovrane [options] name          asks for the server's program name and prints it (exit 0), or exits 3
//                                   when no answer came in time
//   hovrane [options] quit          asks the server to save its default project and quit
//   hovrane [options] send TYPE     sends a command of any type (a server answers unknown types with a log line)
// Options: --port N (the server's command port, default 56503), --reply-port N (where answers come, default
// 56504), --timeout-ms N (how long "name" waits, default 2000). Only 127.0.0.1 is ever used.
#include "vesk/socket/hovrane_defs.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void usage()
{
    std::fprintf(stderr, "usage: hovrane [--port N] [--reply-port N] [--timeout-ms N] name | quit | send TYPE\n");
}

bool parse_number(const char* text, long min, long max, long& out)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < min || value > max)
        return false;
    out = value;
    return true;
}

sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

} // namespace

int main(int argc, char** argv)
{
    long port = 56503;
    long reply_port = 56504;
    long timeout_ms = 2000;
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        long* target = argument == "--port"         ? &port
                       : argument == "--reply-port" ? &reply_port
                       : argument == "--timeout-ms" ? &timeout_ms
                                                    : nullptr;
        if (target) {
            if (i + 1 >= argc || !parse_number(argv[++i], 1, target == &timeout_ms ? 600000 : 65535, *target)) {
                std::fprintf(stderr, "hovrane: %s needs a number in range\n", argument.c_str());
                return 2;
            }
            continue;
        }
        words.push_back(argument);
    }
    long type = 0;
    if (words.size() == 1 && words[0] == "name")
        type = vesk::socket::hovrane_ask_program_name;
    else if (words.size() == 1 && words[0] == "quit")
        type = vesk::socket::hovrane_quit;
    else if (words.size() == 2 && words[0] == "send" && parse_number(words[1].c_str(), INT32_MIN, INT32_MAX, type))
        ;
    else {
        usage();
        return 2;
    }

    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        std::perror("hovrane: socket");
        return 1;
    }
    const bool wants_answer = type == vesk::socket::hovrane_ask_program_name;
    if (wants_answer) {
        // The answer comes to the reply port: bind it before asking, so that it cannot arrive first.
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        const sockaddr_in local = loopback(int(reply_port));
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0) {
            std::fprintf(stderr,
                         "hovrane: cannot listen on 127.0.0.1:%ld for the answer (%s); is another hovrane "
                         "running?\n",
                         reply_port, std::strerror(errno));
            ::close(fd);
            return 1;
        }
    }
    const std::string message = vesk::socket::write_hovrane_message(int32_t(type), "", "");
    const sockaddr_in server = loopback(int(port));
    if (::sendto(fd, message.data(), message.size(), 0, reinterpret_cast<const sockaddr*>(&server), sizeof(server)) !=
        ssize_t(message.size())) {
        std::fprintf(stderr, "hovrane: cannot send to 127.0.0.1:%ld (%s)\n", port, std::strerror(errno));
        ::close(fd);
        return 1;
    }
    if (!wants_answer) {
        ::close(fd);
        return 0;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    std::vector<char> buffer(65536);
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, int(left)) <= 0)
            continue;
        const ssize_t got = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (got <= 0)
            continue;
        int32_t answer_type = -1;
        std::string value;
        std::string bin;
        if (vesk::socket::read_hovrane_message(std::string(buffer.data(), size_t(got)), answer_type, value, bin) &&
            answer_type == vesk::socket::hovrane_program_name) {
            std::printf("%s\n", value.c_str());
            ::close(fd);
            return 0;
        }
    }
    std::fprintf(stderr, "hovrane: no answer from a server on 127.0.0.1:%ld within %ld ms; is it running?\n", port,
                 timeout_ms);
    ::close(fd);
    return 3;
}
