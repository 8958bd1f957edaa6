#!/usr/bin/env python3
"""A small HTTP server for the HTTP client tests, on 127.0.0.1 and a free port (printed as "port N").

GET /ok        200 "hello"
GET /missing   404 "not here"
GET /auth      200 "welcome" with the basic credential given on the command line, else 401
GET /slow      answers after 30 s (the client's time-out ends it first)
PUT /echo      200 "<content-type>|<length>|<body>"
GET /close     closes the connection without answering
"""
import base64
import http.server
import sys
import time

EXPECTED = "Basic " + base64.b64encode(sys.argv[1].encode()).decode() if len(sys.argv) > 1 else ""


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body):
        data = body.encode() if isinstance(body, str) else body
        self.send_response(status)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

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
        else:
            self.answer(404, "not here")

    def do_PUT(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        self.answer(200, self.headers.get("Content-Type", "") + "|" + str(length) + "|" + body.decode("utf-8", "replace"))


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print("port", server.server_address[1], flush=True)
server.serve_forever()
