#!/usr/bin/env python3
"""A scripted HTTP or HTTPS peer for the tests, on 127.0.0.1 and an ephemeral port.

    python3 http_peer.py ROUTES.json LOG [--tls CERT KEY]

Prints "PORT <n>" once it listens, then serves until its standard input closes (so it ends with the
test that started it). ROUTES.json maps a path (the query left out) to an answer:

    {"status": 200,                        default 200
     "headers": [["Name", "value"], ...],  sent as given, in order
     "body": "text" | "body_hex": "00ff" | "body_file": "path",
     "repeat": n,                          the body n times
     "echo": true,                         the body is the request's log line
     "gzip": true,                         gzip the body when the request accepts gzip
     "trickle": [bytes, milliseconds],     send the body that many bytes at a time, pausing between
     "hold": [bytes, "path"],              after that many bytes of the body, wait until the file
                                           at path exists (the test opens the gate)
     "chunked": true}                      send the body chunked, with no length announced

"{port}" in header values and text bodies becomes the peer's port. A path that is not in the
routes answers 404 with an empty body.

LOG receives one line per request, written before the answer: method, path with query, header
lines ("Name: value\\r\\n" each) in base64, body in base64, separated by tabs.
"""

import base64
import gzip
import http.server
import json
import os
import socket
import ssl
import sys
import threading
import time


def main():
    routes_path, log_path = sys.argv[1], sys.argv[2]
    with open(routes_path) as f:
        routes = json.load(f)
    log_lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def read_body(self):
            if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
                body = b""
                while True:
                    size = int(self.rfile.readline().split(b";")[0].strip() or b"0", 16)
                    if size == 0:
                        self.rfile.readline()
                        return body
                    body += self.rfile.read(size)
                    self.rfile.readline()
            length = int(self.headers.get("Content-Length", "0") or "0")
            return self.rfile.read(length) if length > 0 else b""

        def answer(self):
            body = self.read_body()
            headers = "".join("%s: %s\r\n" % (k, v) for k, v in self.headers.items())
            line = "\t".join([self.command, self.path, base64.b64encode(headers.encode()).decode(),
                              base64.b64encode(body).decode()])
            with log_lock:
                with open(log_path, "a") as log:
                    log.write(line + "\n")
            port = str(self.server.server_address[1])
            route = routes.get(self.path.split("?", 1)[0])
            if route is None:
                route = {"status": 404}
            if route.get("echo"):
                payload = line.encode()
            elif "body_hex" in route:
                payload = bytes.fromhex(route["body_hex"])
            elif "body_file" in route:
                with open(route["body_file"], "rb") as f:
                    payload = f.read()
            else:
                payload = route.get("body", "").replace("{port}", port).encode()
            payload *= route.get("repeat", 1)
            extra = [(k, v.replace("{port}", port)) for k, v in route.get("headers", [])]
            if route.get("gzip") and "gzip" in self.headers.get("Accept-Encoding", ""):
                payload = gzip.compress(payload)
                extra.append(("Content-Encoding", "gzip"))
            self.send_response(route.get("status", 200))
            for k, v in extra:
                self.send_header(k, v)
            chunked = route.get("chunked", False)
            if chunked:
                self.send_header("Transfer-Encoding", "chunked")
            else:
                self.send_header("Content-Length", str(len(payload)))
            self.end_headers()
            if self.command == "HEAD":
                return
            trickle = route.get("trickle")
            held, gate = route.get("hold", (None, None))
            try:
                step, pause = trickle if trickle else (max(len(payload), 1), 0)
                pieces = []
                for i in range(0, len(payload), step):
                    if held is not None and i < held < i + step:
                        pieces += [(i, held), (held, i + step)]
                    else:
                        pieces.append((i, i + step))
                for start, end in pieces:
                    if start == held:
                        while not os.path.exists(gate):
                            time.sleep(0.01)
                    piece = payload[start:end]
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece) if chunked else piece)
                    self.wfile.flush()
                    if pause:
                        time.sleep(pause / 1000.0)
                if chunked:
                    self.wfile.write(b"0\r\n\r\n")
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError, socket.error):
                self.close_connection = True

        do_GET = answer
        do_POST = answer
        do_PUT = answer
        do_HEAD = answer

    class Server(http.server.ThreadingHTTPServer):
        daemon_threads = True

        def handle_error(self, request, client_address):
            # Refused handshakes and dropped connections are what some tests are about.
            pass

    server = Server(("127.0.0.1", 0), Handler)
    if len(sys.argv) > 3 and sys.argv[3] == "--tls":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[4], sys.argv[5])
        server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("PORT %d" % server.server_address[1], flush=True)
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
