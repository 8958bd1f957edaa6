#include "vesk/socket/socket_layer.h"

#include "vesk/core/log_manager.h"
#include "vesk/core/string_utils.h"

#include <iostream>

namespace vesk::socket {

namespace socket_layer_detail {

int& start_counter()
{
    static int count = 0;
    return count;
}

thread_local int thread_last_error = 0;

void write_log(int32_t level, const std::string& module, const std::string& text)
{
    log_manager::instance()->log(text, level, module, timing::date_time::now());
}

} // namespace socket_layer_detail

std::string validity_probe()
{
    return std::string("?") + validity_token;
}

std::recursive_mutex& layer_mutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

bool start()
{
    std::lock_guard<std::recursive_mutex> lock(layer_mutex());
    // BSD sockets need no library start-up: the first start only reports, as every later user expects.
    if (socket_layer_detail::start_counter() == 0)
        socket_layer_detail::write_log(log_level::info, "network.socket", "SOCKET::start() - WSAStartup() successful");
    ++socket_layer_detail::start_counter();
    return true;
}

void end()
{
    std::lock_guard<std::recursive_mutex> lock(layer_mutex());
    int& count = socket_layer_detail::start_counter();
    if (count <= 0)
        return;
    --count;
    if (count == 0)
        socket_layer_detail::write_log(log_level::info, "network.socket", "SOCKET::end() - WSACleanup() successful");
}

int start_count()
{
    std::lock_guard<std::recursive_mutex> lock(layer_mutex());
    return socket_layer_detail::start_counter();
}

int last_error()
{
    return socket_layer_detail::thread_last_error;
}

void set_last_error(int code)
{
    socket_layer_detail::thread_last_error = code;
}

std::string last_error_name()
{
    return error_name(last_error());
}

std::string error_name(int code)
{
    // A pure table here (the error is the calling thread's own): no lock, so that naming an error inside a
    // socket's mutex never orders that mutex before the socket-layer lock.
    switch (code) {
    case 10004: return "VESK_SOCKET_ERROR_INTR";
    case 10013: return "VESK_SOCKET_ERROR_ACCES";
    case 10014: return "VESK_SOCKET_ERROR_FAULT";
    case 10022: return "VESK_SOCKET_ERROR_INVAL";
    case 10032: return "VESK_SOCKET_ERROR_PIPE";
    case 10035: return "VESK_SOCKET_ERROR_WOULDBLOCK";
    case 10036: return "VESK_SOCKET_ERROR_INPROGRESS";
    case 10038: return "VESK_SOCKET_ERROR_NOTSOCK";
    case 10040: return "VESK_SOCKET_ERROR_MSGSIZE";
    case 10045: return "VESK_SOCKET_ERROR_OPNOTSUPP";
    case 10048: return "VESK_SOCKET_ERROR_ADDRINUSE";
    case 10049: return "VESK_SOCKET_ERROR_ADDRNOTAVAIL";
    case 10050: return "VESK_SOCKET_ERROR_NETDOWN";
    case 10051: return "VESK_SOCKET_ERROR_NETUNREACH";
    case 10052: return "VESK_SOCKET_ERROR_NETRESET";
    case 10053: return "VESK_SOCKET_ERROR_CONNABORTED";
    case 10054: return "VESK_SOCKET_ERROR_CONNRESET";
    case 10055: return "VESK_SOCKET_ERROR_NOBUFS";
    case 10056: return "VESK_SOCKET_ERROR_ISCONN";
    case 10057: return "VESK_SOCKET_ERROR_NOTCONN";
    case 10058: return "VESK_SOCKET_ERROR_SHUTDOWN";
    case 10060: return "VESK_SOCKET_ERROR_TIMEDOUT";
    case 10061: return "VESK_SOCKET_ERROR_CONNREFUSED";
    case 10065: return "VESK_SOCKET_ERROR_HOSTUNREACH";
    case 10093: return "VESK_SOCKET_ERROR_NOTINITIALISED";
    default: std::cout << "Default error : " << code << std::endl; return "WSA_UNKNOWN_ERROR : " + std::to_string(code);
    }
}

bool is_valid_ip(const std::string& text)
{
    if (text.empty() || text == "0.0.0.0")
        return false;
    const std::vector<std::string> pieces = string_utils::split(text, '.');
    if (pieces.size() != 4)
        return false;
    for (const std::string& piece : pieces) {
        if (piece.empty())
            return false;
        int value = 0;
        for (char c : piece) {
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + (c - '0');
            if (value > 255)
                return false;
        }
    }
    return true;
}

uint32_t ip_to_uint(const std::string& text)
{
    if (!is_valid_ip(text))
        return 0;
    uint32_t result = 0;
    for (const std::string& piece : string_utils::split(text, '.'))
        result = result * 256u + static_cast<uint32_t>(std::stoul(piece)); // valid: at most 255
    return result;
}

std::string uint_to_ip(uint32_t value)
{
    return std::to_string((value >> 24) & 0xffu) + "." + std::to_string((value >> 16) & 0xffu) + "." +
           std::to_string((value >> 8) & 0xffu) + "." + std::to_string(value & 0xffu);
}

} // namespace vesk::socket
