#!/usr/bin/env python3
"""A fake account server for the tests, on 127.0.0.1 and an ephemeral port, over HTTPS (or HTTP).

    python3 account_peer.py REPLIES.json LOG PRODUCT_KEY [--tls CERT KEY]

Prints "PORT <n>" once it listens, then serves until its standard input closes. Each POST body is a
form "json_data=E&product_code=C&sign=S": the peer checks that S is the MD5 of
"json_data=E&product_code=C&PRODUCT_KEY", turns "%2B" in E back into "+", decodes the Base64,
deciphers it with DES-ECB (PKCS#7) under the key (the openssl command) and parses the JSON.

REPLIES.json maps a path to a list of answers, used in turn (the last one stays):
    {"status": 200, "body": "text"}     body defaults to "", status to 200
A path that is not in the replies answers 404 with an empty body.

LOG receives one JSON line per request: {"path", "product_code", "sign_ok", "fields"} (fields is
null when the body does not decipher or parse), written before the answer.
"""

import base64
import hashlib
import http.server
import json
import ssl
import subprocess
import sys
import threading
import urllib.parse


def decipher(data, key):
    key_hex = (key.encode()[:8] + b"\0" * 8)[:8].hex()
    result = subprocess.run(["openssl", "enc", "-d", "-des-ecb", "-K", key_hex, "-nosalt",
                             "-provider", "legacy", "-provider", "default"],
                            input=data, capture_output=True)
    return result.stdout if result.returncode == 0 else None


def main():
    replies_path, log_path, product_key = sys.argv[1], sys.argv[2], sys.argv[3]
    with open(replies_path) as f:
        replies = json.load(f)
    used = {}
    lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0") or "0")
            body = self.rfile.read(length).decode("latin-1") if length > 0 else ""
            form = dict(part.split("=", 1) for part in body.split("&") if "=" in part)
            encrypted = form.get("json_data", "")
            code = form.get("product_code", "")
            expected = hashlib.md5(("json_data=%s&product_code=%s&%s" % (encrypted, code, product_key))
                                   .encode()).hexdigest()
            fields = None
            try:
                plain = decipher(base64.b64decode(encrypted.replace("%2B", "+")), product_key)
                if plain is not None:
                    fields = json.loads(plain.decode())
            except (ValueError, UnicodeDecodeError):
                fields = None
            path = self.path.split("?", 1)[0]
            with lock:
                with open(log_path, "a") as log:
                    log.write(json.dumps({"path": path, "product_code": code,
                                          "sign_ok": form.get("sign") == expected, "fields": fields}) + "\n")
                answers = replies.get(path)
                if answers:
                    index = used.get(path, 0)
                    answer = answers[min(index, len(answers) - 1)]
                    used[path] = index + 1
                else:
                    answer = {"status": 404}
            payload = answer.get("body", "").encode()
            self.send_response(answer.get("status", 200))
            self.send_header("Content-Length", str(len(payload)))
            self.end_headers()
            self.wfile.write(payload)

    class Server(http.server.ThreadingHTTPServer):
        daemon_threads = True

        def handle_error(self, request, client_address):
            pass

    server = Server(("127.0.0.1", 0), Handler)
    if len(sys.argv) > 4 and sys.argv[4] == "--tls":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[5], sys.argv[6])
        server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("PORT %d" % server.server_address[1], flush=True)
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
