#!/usr/bin/env python3
"""A small HTTP server for the HTTP client tests, on 127.0.0.1 and, as a second host, on 127.0.0.2, each on a
free port (printed as "port N M": N on 127.0.0.1, M on 127.0.0.2). Both answer the same paths and share what
they record.

GET /ok              200 "hello"
GET /missing         404 "not here"
GET /auth            200 "welcome" with the basic credential given on the command line, else 401
GET /slow            answers after 30 s (the client's time-out ends it first)
PUT /echo            200 "<content-type>|<length>|<body>"
GET /close           closes the connection without answering
GET or PUT /record/T 200 "recorded", keeping the Authorization header that came (or none) under T
GET /seen/T          200 with that header, "none" when the request had none, "never" when none came
GET /redirect/T      302 to /record/T on the other host
GET /big/N           N bytes with their Content-Length
GET /unsized/N       N bytes without a length, ended by closing the connection
"""
import base64
import http.server
import sys
import threading
import time

EXPECTED = "Basic " + base64.b64encode(sys.argv[1].encode()).decode() if len(sys.argv) > 1 else ""
SEEN = {}
SEEN_LOCK = threading.Lock()
CHUNK = b"x" * (1 << 20)
ADDRESSES = ["127.0.0.1", "127.0.0.2"]
PORTS = {}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body, headers=()):
        data = body.encode() if isinstance(body, str) else body
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def record(self):
        with SEEN_LOCK:
            SEEN[self.path[len("/record/"):]] = self.headers.get("Authorization", "none")
        self.answer(200, "recorded")

    def send_bytes(self, count):
        try:
            while count > 0:
                piece = CHUNK[:min(count, len(CHUNK))]
                self.wfile.write(piece)
                count -= len(piece)
        except (BrokenPipeError, ConnectionResetError):
            pass  # the client stopped reading
        self.close_connection = True

    def do_GET(self):
        if self.path == "/ok":
            self.answer(200, "hello")
        elif self.path == "/auth":
            if self.headers.get("Authorization", "") == EXPECTED:
                self.answer(200, "welcome " + self.headers.get("User-Agent", ""))
            else:
                self.answer(401, "who are you")
        elif self.path == "/slow":
            time.sleep(30)
            self.answer(200, "late")
        elif self.path == "/close":
            self.close_connection = True
        elif self.path.startswith("/record/"):
            self.record()
        elif self.path.startswith("/seen/"):
            with SEEN_LOCK:
                self.answer(200, SEEN.get(self.path[len("/seen/"):], "never"))
        elif self.path.startswith("/redirect/"):
            here = self.server.server_address[0]
            other = ADDRESSES[1] if here == ADDRESSES[0] else ADDRESSES[0]
            target = "http://%s:%d/record/%s" % (other, PORTS[other], self.path[len("/redirect/"):])
            self.answer(302, "moved", [("Location", target)])
        elif self.path.startswith("/big/"):
            count = int(self.path[len("/big/"):])
            self.send_response(200)
            self.send_header("Content-Length", str(count))
            self.end_headers()
            self.send_bytes(count)
        elif self.path.startswith("/unsized/"):
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            self.send_bytes(int(self.path[len("/unsized/"):]))
        else:
            self.answer(404, "not here")

    def do_PUT(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        if self.path.startswith("/record/"):
            self.record()
            return
        self.answer(200, self.headers.get("Content-Type", "") + "|" + str(length) + "|" + body.decode("utf-8", "replace"))


servers = []
for address in ADDRESSES:
    server = http.server.ThreadingHTTPServer((address, 0), Handler)
    server.daemon_threads = True
    PORTS[address] = server.server_address[1]
    servers.append(server)
for server in servers[1:]:
    threading.Thread(target=server.serve_forever, daemon=True).start()
print("port", " ".join(str(PORTS[address]) for address in ADDRESSES), flush=True)
servers[0].serve_forever()
