#!/usr/bin/env python3
"""A web socket (RFC 6455) peer for the tests, on 127.0.0.1 and an ephemeral port.

    python3 ws_peer.py LOG [--tls CERT KEY]

Prints "PORT <n>" once it listens, then serves until its standard input closes. Each connection's
handshake is answered with the first protocol the client offers. Every message the client sends is
echoed back as one frame of its kind, except these texts, which are commands:

    "!close"          the peer sends a close frame (status 1000) and ends the connection
    "!drop"           the peer ends the connection without a close frame
    "!binary HEX"     the peer sends one binary frame of those bytes
    "!big N"          the peer sends one binary frame of N bytes (i % 251 each)
    "!split A B C"    the peer sends the text "A B C" as a text frame "A" and continuations " B", " C"
    "!raw HEX"        the peer sends those bytes as they stand (frames a peer must not send, say)
    "!flood N SIZE"   the peer sends N text frames of SIZE bytes (at least 8) as fast as the client
                      takes them: each is its index in 8 decimal digits, then "x" up to SIZE

A handshake for the path "/held" is answered only once one for "/release" has come (its own is
answered at once), so that a test can act while the client is certain to be still connecting.

LOG receives one line per event, written before the peer answers:
    HANDSHAKE <tab> path <tab> header lines ("Name: value\\r\\n" each) in base64
    FRAME <tab> opcode <tab> FIN bit (0 or 1) <tab> payload length <tab> payload in base64
"""

import base64
import hashlib
import socket
import socketserver
import ssl
import struct
import sys
import threading

GUID = b"258EAFA5-E914-47DA-95CA-C5AB0DC85B11"


def main():
    log_path = sys.argv[1]
    log_lock = threading.Lock()
    released = threading.Event()
    context = None
    if len(sys.argv) > 2 and sys.argv[2] == "--tls":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[3], sys.argv[4])

    def log(*fields):
        with log_lock:
            with open(log_path, "a") as f:
                f.write("\t".join(str(x) for x in fields) + "\n")

    class Handler(socketserver.BaseRequestHandler):
        def setup(self):
            self.sock = self.request
            self.buffer = b""

        def read(self, n):
            while len(self.buffer) < n:
                chunk = self.sock.recv(65536)
                if not chunk:
                    raise EOFError()
                self.buffer += chunk
            data, self.buffer = self.buffer[:n], self.buffer[n:]
            return data

        def read_line(self):
            while b"\r\n" not in self.buffer:
                chunk = self.sock.recv(65536)
                if not chunk:
                    raise EOFError()
                self.buffer += chunk
            line, self.buffer = self.buffer.split(b"\r\n", 1)
            return line

        def send_frame(self, opcode, payload, fin=True):
            self.sock.sendall(self.frame(opcode, payload, fin))

        def frame(self, opcode, payload, fin=True):
            head = bytes([(0x80 if fin else 0) | opcode])
            n = len(payload)
            if n < 126:
                head += bytes([n])
            elif n < 65536:
                head += bytes([126]) + struct.pack(">H", n)
            else:
                head += bytes([127]) + struct.pack(">Q", n)
            return head + payload

        def handshake(self):
            request_line = self.read_line().decode("latin-1")
            headers = {}
            raw = ""
            while True:
                line = self.read_line().decode("latin-1")
                if not line:
                    break
                raw += line + "\r\n"
                name, _, value = line.partition(":")
                headers[name.strip().lower()] = value.strip()
            path = request_line.split(" ")[1] if " " in request_line else ""
            log("HANDSHAKE", path, base64.b64encode(raw.encode("latin-1")).decode())
            if path == "/release":
                released.set()
            elif path == "/held":
                released.wait(60)
            key = headers.get("sec-websocket-key", "").encode()
            accept = base64.b64encode(hashlib.sha1(key + GUID).digest()).decode()
            answer = ("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                      "Sec-WebSocket-Accept: %s\r\n" % accept)
            offered = [p.strip() for p in headers.get("sec-websocket-protocol", "").split(",") if p.strip()]
            if offered:
                answer += "Sec-WebSocket-Protocol: %s\r\n" % offered[0]
            self.sock.sendall((answer + "\r\n").encode("latin-1"))

        def read_frame(self):
            b0, b1 = self.read(2)
            fin, opcode = b0 >> 7, b0 & 0x0F
            n = b1 & 0x7F
            if n == 126:
                n = struct.unpack(">H", self.read(2))[0]
            elif n == 127:
                n = struct.unpack(">Q", self.read(8))[0]
            mask = self.read(4) if b1 & 0x80 else b"\0\0\0\0"
            payload = bytes(b ^ mask[i % 4] for i, b in enumerate(self.read(n)))
            log("FRAME", opcode, fin, n, base64.b64encode(payload).decode())
            return fin, opcode, payload

        def command(self, text):
            words = text.split(" ")
            if words[0] == "!close":
                self.send_frame(0x8, struct.pack(">H", 1000))
                return False
            if words[0] == "!drop":
                return False
            if words[0] == "!binary":
                self.send_frame(0x2, bytes.fromhex(words[1] if len(words) > 1 else ""))
            elif words[0] == "!raw":
                self.sock.sendall(bytes.fromhex(words[1] if len(words) > 1 else ""))
            elif words[0] == "!flood":
                count, size = int(words[1]), int(words[2])
                filler = b"x" * (size - 8)
                # Written in batches of about 1 MiB, so that the peer is faster than the client.
                batch = max(1, (1 << 20) // size)
                for first in range(0, count, batch):
                    self.sock.sendall(b"".join(self.frame(0x1, b"%08d" % i + filler)
                                               for i in range(first, min(first + batch, count))))
            elif words[0] == "!big":
                self.send_frame(0x2, bytes(i % 251 for i in range(int(words[1]))))
            elif words[0] == "!split":
                parts = words[1:]
                for i, part in enumerate(parts):
                    piece = (part if i == 0 else " " + part).encode()
                    self.send_frame(0x1 if i == 0 else 0x0, piece, fin=i == len(parts) - 1)
            return True

        def handle(self):
            try:
                if context is not None:
                    self.sock = context.wrap_socket(self.request, server_side=True)
                self.handshake()
                message, kind = b"", None
                while True:
                    fin, opcode, payload = self.read_frame()
                    if opcode == 0x8:
                        self.send_frame(0x8, payload[:2])
                        return
                    if opcode == 0x9:
                        self.send_frame(0xA, payload)
                        continue
                    if opcode in (0x1, 0x2):
                        message, kind = payload, opcode
                    elif opcode == 0x0:
                        message += payload
                    else:
                        continue
                    if not fin:
                        continue
                    if kind == 0x1 and message.startswith(b"!"):
                        if not self.command(message.decode("utf-8", "replace")):
                            return
                    else:
                        self.send_frame(kind, message)
            except (EOFError, OSError, ssl.SSLError, ValueError):
                pass
            finally:
                try:
                    self.sock.close()
                except OSError:
                    pass

    class Server(socketserver.ThreadingTCPServer):
        daemon_threads = True
        allow_reuse_address = True

        def handle_error(self, request, client_address):
            pass

    server = Server(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("PORT %d" % server.server_address[1], flush=True)
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
