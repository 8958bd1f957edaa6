#!/usr/bin/env python3
"""A cluster peer for the server's namespace test: sends the cluster's control texts from its own address and
serves state messages (compressed with zlib) to a server whose link connects to it. One command a line on
standard input; "ok" (or the result) a line on standard output."""
import socket
import sys
import threading
import zlib

GROUP = "236.11.11.8"
TOKEN = b"LNSP_5273T02O_35T9_32IR_3423_9R6R6LPQ15EI"
address = sys.argv[1]
cluster_udp_port = int(sys.argv[2])

udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
udp.bind((address, 0))
udp.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton(address))
udp.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_TTL, 1)
links = []


def element(tag, value):
    return "<%s>\n%s\n</%s>\n" % (tag, value, tag)


def serve(port):
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((address, port))
    listener.listen(4)

    def accept():
        while True:
            connection, _ = listener.accept()
            links.append(connection)

    threading.Thread(target=accept, daemon=True).start()


def compressed(inner, payload):
    data = zlib.compress(payload)
    return b"15 %d %d " % (inner, len(data)) + data


for line in sys.stdin:
    words = line.split()
    if not words:
        continue
    command = words[0]
    if command == "announce":
        udp.sendto(("<sorvel_name_ip> <name/> %s <ip/> %s </sorvel_name_ip>\n" % (words[1], address)).encode(),
                   (GROUP, cluster_udp_port))
    elif command == "reply":  # reply name recipients ports
        text = ("<server_discovery_reply>\n" + element("server_name", words[1]) + element("recipients", words[2]) +
                element("ports", words[3]) + "</server_discovery_reply>\n")
        udp.sendto(text.encode(), (GROUP, cluster_udp_port))
    elif command == "remove":  # remove name
        text = ("<remove_server_from_ring>\n" + element("server_name", words[1]) + element("recipients", "") +
                "</remove_server_from_ring>\n")
        udp.sendto(text.encode(), (GROUP, cluster_udp_port))
    elif command == "serve":
        serve(int(words[1]))
    elif command == "links":
        print(len(links), flush=True)
        continue
    elif command in ("sequence", "bomb"):
        message = (compressed(18, b"<sequence> 1 </sequence>") if command == "sequence" else
                   compressed(0, b"a" * (300 << 20))) + TOKEN
        for link in list(links):
            try:
                link.sendall(message)
            except OSError:  # a link the server gave up and made again
                links.remove(link)
    print("ok", flush=True)
