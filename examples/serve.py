#!/usr/bin/env python3
"""Serves a folder on 127.0.0.1 for the update demonstration.

Every "{{BASE}}" in a served .xml file becomes the server's own address, so the PAD file points
at this server whatever port it got. The first line written is the address; then one line per
request, so the demonstration shows what Wrenlift fetched.
"""
import argparse
import functools
import http.server
import sys
from pathlib import Path


class DemoHandler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, base="", **kwargs):
        self.base = base
        super().__init__(*args, **kwargs)

    def do_GET(self):
        path = Path(self.translate_path(self.path))
        if path.suffix.lower() != ".xml" or not path.is_file():
            return super().do_GET()
        body = path.read_text(encoding="utf-8").replace("{{BASE}}", self.base).encode("utf-8")
        self.send_response(200)
        self.send_header("Content-Type", "text/xml; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, format, *args):
        sys.stdout.write("served: %s\n" % (format % args))
        sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder", help="folder to serve")
    parser.add_argument("--port", type=int, default=8765, help="port on 127.0.0.1 (0: any free port)")
    args = parser.parse_args()

    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), None)
    base = "http://127.0.0.1:%d" % server.server_address[1]
    server.RequestHandlerClass = functools.partial(DemoHandler, directory=args.folder, base=base)
    print(base, flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()


if __name__ == "__main__":
    main()
