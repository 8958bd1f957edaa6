#include "vesk/socket/linux/cluster_server_platform.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vesk::socket::platform {

std::string cluster_peer_address(socket_handle handle)
{
    sockaddr_in remote{};
    socklen_t length = sizeof(remote);
    if (handle < 0 || ::getpeername(handle, reinterpret_cast<sockaddr*>(&remote), &length) != 0 ||
        remote.sin_family != AF_INET)
        return {};
    char text[INET_ADDRSTRLEN] = {};
    if (!::inet_ntop(AF_INET, &remote.sin_addr, text, sizeof(text)))
        return {};
    return text;
}

void cluster_close_handle(socket_handle handle)
{
    if (handle >= 0)
        ::close(handle);
}

int cluster_listen_backlog()
{
    return SOMAXCONN;
}

} // namespace vesk::socket::platform
