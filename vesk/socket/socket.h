#pragma once

// The socket layer: IPv4 TCP and UDP over BSD sockets, every failure logged in one style.
//
// socket_layer.h                  start/end, error names, IPv4 text helpers, validity token, piece size
// log_object                      logs a socket's failures under its own module
// host_info                       a host's address, subnet broadcast text and last field
// socket (socket_base.h)          one handle: send, receive, validity probe, options, close and reopen
// socket_client                   the TCP socket that connects out
// socket_server                   the listening TCP socket
// socket_udp                      datagrams: unicast, broadcast, multicast
// message_splitter                cuts a byte stream into delimited messages, bounded
// peer_socket                     one accepted connection with bounded send and receive queues
// tcp_server                      serves its clients from one readiness loop, up to a limit; gathers messages
// tcp_client                      one outgoing connection kept alive on its own thread
// tcp_client_garbage_collector    deletes abandoned clients after their last messages left
// network_adapter                 one IPv4 address of one interface, with its network id
// network_adapter_manager         the machine's adapters, found by network id
// report_limiter                  one report per period for repeated failures
// network_communication           the cluster: directory of hosts, full TCP mesh, typed messages, datagram,
//                                 show-control and tool channels (network_communication_settings: ports,
//                                 adapter, bounds)
// cluster_server                  the cluster's listening side: known hosts only, nothing gathered
// cluster_datagram                the cluster datagrams' text forms
// cluster_log_host                a server as the log forwarding list sees it
// network_config                  the cluster settings file "config/network_config.dat"
// http_client                     HTTP and HTTPS GET and PUT on libcurl, credentials from settings
// network_log_manager             log lines forwarded between servers by UDP

#include "vesk/socket/cluster_datagram.h"
#include "vesk/socket/cluster_log_host.h"
#include "vesk/socket/cluster_server.h"
#include "vesk/socket/host_info.h"
#include "vesk/socket/http_client.h"
#include "vesk/socket/log_object.h"
#include "vesk/socket/message_splitter.h"
#include "vesk/socket/network_adapter.h"
#include "vesk/socket/network_adapter_manager.h"
#include "vesk/socket/network_communication.h"
#include "vesk/socket/network_config.h"
#include "vesk/socket/network_log_manager.h"
#include "vesk/socket/peer_socket.h"
#include "vesk/socket/report_limiter.h"
#include "vesk/socket/socket_base.h"
#include "vesk/socket/socket_client.h"
#include "vesk/socket/socket_layer.h"
#include "vesk/socket/socket_server.h"
#include "vesk/socket/socket_udp.h"
#include "vesk/socket/tcp_client.h"
#include "vesk/socket/tcp_client_garbage_collector.h"
#include "vesk/socket/tcp_server.h"
