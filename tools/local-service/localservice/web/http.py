"""Requests, responses and the router that the interface modules share."""
import json
import re
import urllib.parse
from dataclasses import dataclass, field
from http.cookies import SimpleCookie


@dataclass
class Request:
    method: str
    path: str
    query: dict
    form: dict
    headers: dict
    cookies: dict
    body: bytes

    def param(self, name, default=""):
        """A value of the query or the form body (the body wins)."""
        return self.form.get(name, self.query.get(name, default))

    def access_token(self):
        auth = self.headers.get("authorization", "")
        if auth.lower().startswith("bearer "):
            return auth[7:].strip()
        return self.param("access_token")


@dataclass
class Response:
    status: int = 200
    body: bytes = b""
    content_type: str = "text/plain; charset=utf-8"
    headers: list = field(default_factory=list)


def json_response(value, status=200):
    return Response(status, json.dumps(value, ensure_ascii=False).encode(),
                    "application/json; charset=utf-8")


def html_response(text, status=200, headers=None):
    return Response(status, text.encode(), "text/html; charset=utf-8", headers or [])


def xml_response(text, status=200):
    return Response(status, ('<?xml version="1.0" encoding="UTF-8"?>\n' + text).encode(),
                    "text/xml; charset=utf-8")


def redirect(location, headers=None):
    return Response(302, b"", "text/plain", [("Location", location)] + (headers or []))


def parse_request(method, raw_path, headers, body):
    parts = urllib.parse.urlsplit(raw_path)
    query = dict(urllib.parse.parse_qsl(parts.query, keep_blank_values=True))
    form = {}
    if "application/x-www-form-urlencoded" in headers.get("content-type", "") or (
            body and method == "POST" and "json" not in headers.get("content-type", "")):
        form = dict(urllib.parse.parse_qsl(body.decode("utf-8", "replace"),
                                           keep_blank_values=True))
    jar = SimpleCookie()
    try:
        jar.load(headers.get("cookie", ""))
    except Exception:  # a malformed cookie header counts as none
        jar = SimpleCookie()
    cookies = {name: morsel.value for name, morsel in jar.items()}
    return Request(method, urllib.parse.unquote(parts.path), query, form, headers, cookies, body)


class Router:
    """Routes (method, path pattern) to handlers taking the request and the match."""

    def __init__(self):
        self.routes = []

    def add(self, methods, pattern, handler):
        self.routes.append((set(methods.split()), re.compile(pattern + r"\Z"), handler))

    def dispatch(self, request):
        allowed = False
        for methods, pattern, handler in self.routes:
            match = pattern.match(request.path)
            if match:
                if request.method in methods:
                    return handler(request, match)
                allowed = True
        if allowed:
            return Response(405, b"method not allowed\n")
        return Response(404, b"not found\n")
