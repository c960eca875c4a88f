"""The one HTTPS server of the web half, on a free loopback port."""
import http.server
import re
import ssl
import sys
import threading
import traceback

from . import (directory, fql, gadget, graph, hovercard, notes, oauth, pages, reports, rest,
               skins, update)
from .http import Response, Router, parse_request

MAX_BODY = 8 * 1024 * 1024


def make_router(ctx):
    router = Router()
    # The Graph routes match any "/ID" path, so they come last.
    for module in (oauth, fql, rest, pages, notes, hovercard, directory, gadget, reports, skins,
                   update, graph):
        module.add_routes(router, ctx)
    return router


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    router = None
    ctx = None

    def _serve(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length > MAX_BODY:
            self._send(Response(413, b"request too large\n"))
            return
        body = self.rfile.read(length) if length else b""
        headers = {k.lower(): v for k, v in self.headers.items()}
        try:
            request = parse_request(self.command, self.path, headers, body)
            self.ctx.log_request(request)
            response = self.router.dispatch(request)
        except Exception:  # a fault of the simulator: answer 500, keep serving
            traceback.print_exc(file=sys.stderr)
            response = Response(500, b"internal error\n")
        self._send(response)

    def _send(self, response):
        self.send_response(response.status)
        self.send_header("Content-Type", response.content_type)
        self.send_header("Content-Length", str(len(response.body)))
        for name, value in response.headers:
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(response.body)

    do_GET = do_POST = do_DELETE = do_HEAD = _serve

    def log_message(self, fmt, *args):
        # The request line can carry tokens in its query: the path alone goes to the log.
        args = tuple(re.sub(r"\?\S*", "", a) if isinstance(a, str) else a for a in args)
        sys.stderr.write("web: " + (fmt % args) + "\n")


class WebServer:
    def __init__(self, ctx, cert, key, port=0):
        handler = type("Handler", (_Handler,), {"router": make_router(ctx), "ctx": ctx})
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
        self.httpd.daemon_threads = True
        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.load_cert_chain(cert, key)
        # The handshake runs on the first read, in the request's own thread.
        self.httpd.socket = tls.wrap_socket(self.httpd.socket, server_side=True,
                                            do_handshake_on_connect=False)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)

    def start(self):
        self.thread.start()

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()
