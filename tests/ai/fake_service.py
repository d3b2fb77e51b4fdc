#!/usr/bin/env python3
"""A scripted HTTPS service on loopback for the AI client tests.

Usage: fake_service.py CERT KEY DIR

With CERT and KEY both "-" it serves plain HTTP instead, as a local model server does.

Listens on 127.0.0.1 on a free port and writes the port number to DIR/port. Every
request is appended as one JSON line (method, path, headers, body) to
DIR/requests.jsonl. The reply comes from DIR/reply.json, read afresh for each
request: an object, or a list of objects used one per request (the last one repeats),
or {"generation": N, "steps": LIST}, whose list starts again at its first step for
the first request after N changed. Each step:

  status      HTTP status (200)
  body        reply body text, or
  body_file   a file whose bytes are the reply body
  delay       seconds of silence before the status line (0)
  chunks      number of pieces the body is sent in (1)
  interval    seconds of silence before each further piece (0)

The service stops when its parent process is gone.
"""

import json
import os
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    state_dir = "."
    lock = threading.Lock()
    served = 0
    generation = None

    def log_message(self, *args):
        pass

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0") or 0)
        body = self.rfile.read(length)
        with Handler.lock:
            record = {
                "method": "POST",
                "path": self.path,
                "headers": {k.lower(): v for k, v in self.headers.items()},
                "body": body.decode("utf-8", "replace"),
            }
            with open(os.path.join(self.state_dir, "requests.jsonl"), "a", encoding="utf-8") as log:
                log.write(json.dumps(record, ensure_ascii=False) + "\n")
            with open(os.path.join(self.state_dir, "reply.json"), encoding="utf-8") as f:
                script = json.load(f)
            if isinstance(script, dict) and "steps" in script:
                if script.get("generation") != Handler.generation:
                    Handler.generation = script.get("generation")
                    Handler.served = 0
                script = script["steps"]
            index = Handler.served
            Handler.served += 1
        if isinstance(script, list):
            step = script[min(index, len(script) - 1)]
        else:
            step = script

        if "body_file" in step:
            with open(step["body_file"], "rb") as f:
                payload = f.read()
        else:
            payload = step.get("body", "").encode("utf-8")
        time.sleep(step.get("delay", 0))
        try:
            self.send_response(step.get("status", 200))
            self.send_header("Content-Type", "application/json; charset=utf-8")
            self.send_header("Content-Length", str(len(payload)))
            self.send_header("Connection", "close")
            self.end_headers()
            chunks = max(1, int(step.get("chunks", 1)))
            size = (len(payload) + chunks - 1) // chunks if payload else 0
            for i in range(chunks):
                if i > 0:
                    time.sleep(step.get("interval", 0))
                piece = payload[i * size:(i + 1) * size]
                if piece:
                    self.wfile.write(piece)
                self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            pass
        self.close_connection = True


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass


def watch_parent(parent):
    while True:
        if os.getppid() != parent:
            os._exit(0)
        time.sleep(0.5)


def main():
    cert, key, state_dir = sys.argv[1:4]
    Handler.state_dir = state_dir
    server = Server(("127.0.0.1", 0), Handler)
    if cert != "-":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=watch_parent, args=(os.getppid(),), daemon=True).start()
    port_file = os.path.join(state_dir, "port")
    with open(port_file + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(port_file + ".tmp", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
