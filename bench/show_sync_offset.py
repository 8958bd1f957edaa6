#!/usr/bin/env python3
"""How closely followers hold the sync master's show time across real UDP.

Three servers' show clocks (show_sync_offset_node), each in a network namespace of its own, joined by a
bridge in a fourth: nothing leaves these namespaces. After the followers have converged, every 50 ms one
monotonic instant is chosen (the namespaces share the clock) and each server is asked its show time at that
instant; the offsets of the two followers from the master are gathered for 30 s (VESK_SYNC_OFFSET_SECONDS).
Beside them: the one-way UDP latency of the same veth path, from the kernel's arrival stamp
(SO_TIMESTAMPNS) of datagrams that carry their wall-clock send time.

Target: maximum offset below 1 ms. Making namespaces needs root: without it the benchmark is skipped.
Usage: show_sync_offset.py NODE_PROGRAM   (VESK_BENCH_RESULTS: a file to append the result rows to)
"""

import os
import select
import statistics
import subprocess
import sys
import tempfile
import time

PORT = 55502
KNOWN = "10.231.0.1,10.231.0.2,10.231.0.3"
PROGRAM = "show_sync_offset"

LATENCY_RECEIVER = r"""
import socket, struct, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.setsockopt(socket.SOL_SOCKET, 35, 1)  # SO_TIMESTAMPNS
s.bind(('10.231.0.2', 55600))
print('ready', flush=True)
s.settimeout(10)
for _ in range(int(sys.argv[1])):
    data, ancillary, _, _ = s.recvmsg(64, 64)
    for level, kind, value in ancillary:
        if level == socket.SOL_SOCKET and kind == 35:
            seconds, nanoseconds = struct.unpack('qq', value[:16])
            print((seconds * 10**9 + nanoseconds - int(data)) / 1000.0, flush=True)
"""

LATENCY_SENDER = r"""
import socket, sys, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(('10.231.0.1', 0))
for _ in range(int(sys.argv[1])):
    s.sendto(str(time.clock_gettime_ns(time.CLOCK_REALTIME)).encode(), ('10.231.0.2', 55600))
    time.sleep(0.005)
"""


def result_row(benchmark, ours, peer, ratio, spread, target, verdict):
    line = "\t".join([PROGRAM, benchmark, ours, peer, ratio, spread, target, verdict])
    path = os.environ.get("VESK_BENCH_RESULTS")
    if path:
        with open(path, "a") as out:
            out.write(line + "\n")


class Namespaces:
    def __init__(self):
        self.prefix = "vesk_so%d_" % os.getpid()
        self.created = []

    def name(self, role):
        return self.prefix + role

    def run(self, command):
        subprocess.run(command, shell=True, check=True, capture_output=True)

    def add(self, role):
        self.run("ip netns add " + self.name(role))
        self.created.append(self.name(role))
        self.run("ip -n %s link set lo up" % self.name(role))

    def build(self, nodes):
        self.add("br")
        self.run("ip -n %s link add br0 type bridge mcast_snooping 0" % self.name("br"))
        self.run("ip -n %s link set br0 up" % self.name("br"))
        for i in range(1, nodes + 1):
            role = chr(ord("a") + i - 1)
            self.add(role)
            node, port = self.name(role), "v%d" % i
            self.run("ip -n %s link add eth0 type veth peer name %s netns %s" % (node, port, self.name("br")))
            self.run("ip -n %s link set %s master br0" % (self.name("br"), port))
            self.run("ip -n %s link set %s up" % (self.name("br"), port))
            self.run("ip -n %s addr add 10.231.0.%d/24 dev eth0" % (node, i))
            self.run("ip -n %s link set eth0 up" % node)

    def remove(self):
        for name in reversed(self.created):
            subprocess.run(["ip", "netns", "del", name], capture_output=True)


class Node:
    def __init__(self, spaces, role, program, folder, start_time_us):
        log_dir = os.path.join(folder, role)
        os.makedirs(log_dir, exist_ok=True)
        self.process = subprocess.Popen(
            ["ip", "netns", "exec", spaces.name(role), program, "--port", str(PORT), "--multicast", "1", "--known",
             KNOWN, "--start-time", str(start_time_us), "--log-dir", log_dir],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)

    def wait_line(self, piece, timeout):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            ready, _, _ = select.select([self.process.stdout], [], [], max(0.0, end - time.monotonic()))
            if not ready:
                break
            line = self.process.stdout.readline()
            if not line:
                break
            if piece in line:
                return line
        raise RuntimeError("no line with %r within %.0f s" % (piece, timeout))

    def time_at(self, t_us):
        self.process.stdin.write("time %.3f\n" % t_us)
        line = self.wait_line("@@ time ", 5)
        return float(line.split()[3])

    def stop(self):
        try:
            self.process.stdin.write("quit\n")
            self.process.stdin.close()
            self.process.wait(10)
        except Exception:
            self.process.kill()
            self.process.wait()


def offsets_ms(nodes):
    t = time.monotonic_ns() / 1000.0
    master = nodes[0].time_at(t)
    return [(n.time_at(t) - master) / 1000.0 for n in nodes[1:]]


def latency_us(spaces, count=400):
    receiver = subprocess.Popen(["ip", "netns", "exec", spaces.name("b"), "/usr/bin/python3", "-c", LATENCY_RECEIVER,
                                 str(count)], stdout=subprocess.PIPE, text=True)
    if receiver.stdout.readline().strip() != "ready":
        raise RuntimeError("the latency receiver did not start")
    subprocess.run(["ip", "netns", "exec", spaces.name("a"), "/usr/bin/python3", "-c", LATENCY_SENDER, str(count)],
                   check=True)
    values = [float(line) for line in receiver.stdout]
    receiver.wait()
    return values


def main():
    program = sys.argv[1] if len(sys.argv) > 1 else ""
    seconds = float(os.environ.get("VESK_SYNC_OFFSET_SECONDS", "30"))
    label = "follower show-time offset from the sync master over %.0f s, three namespaces" % seconds
    if os.geteuid() != 0:
        print("%s: skipped, making network namespaces needs root" % PROGRAM)
        result_row(label, "-", "-", "-", "skipped: needs root", "max < 1 ms", "-")
        return 0
    if not os.access(program, os.X_OK):
        print("usage: show_sync_offset.py NODE_PROGRAM", file=sys.stderr)
        return 2
    spaces = Namespaces()
    nodes = []
    try:
        spaces.build(3)
        with tempfile.TemporaryDirectory() as folder:
            nodes = [Node(spaces, role, program, folder, (i + 1) * 100e6) for i, role in enumerate("abc")]
            for node in nodes:
                node.wait_line("@@ ready ", 10)
            nodes[0].wait_line("@@ master 1 10.231.0.1 1", 10)
            # Converged: three samples in a row within a millisecond (or 15 s have passed).
            end, good = time.monotonic() + 15, 0
            while time.monotonic() < end and good < 3:
                good = good + 1 if max(abs(o) for o in offsets_ms(nodes)) < 1 else 0
                time.sleep(0.05)
            samples = []
            end = time.monotonic() + seconds
            while time.monotonic() < end:
                samples.extend(offsets_ms(nodes))
                time.sleep(0.05)
            latency = latency_us(spaces)
    finally:
        for node in nodes:
            node.stop()
        spaces.remove()

    magnitudes = [abs(o) for o in samples]
    worst = max(magnitudes)
    median = statistics.median(magnitudes)
    lat_median = statistics.median(latency)
    print("%s: %d offsets; |offset| median %.3f ms, maximum %.3f ms (signed median %.3f ms); one-way UDP latency "
          "median %.1f us, maximum %.1f us (SO_TIMESTAMPNS arrival)" %
          (PROGRAM, len(samples), median, worst, statistics.median(samples), lat_median, max(latency)))
    verdict = "met" if worst < 1.0 else "missed"
    result_row(label, "max %.3f ms" % worst, "one-way UDP %.3f ms" % (lat_median / 1000.0), "-",
               "median %.3f ms" % median, "max < 1 ms", verdict)
    return 0


if __name__ == "__main__":
    sys.exit(main())
