"""The chat service's gadget host: "/redirects", which signs the client's user in to the web
site with the session ticket and sends the browser on to the page asked for, and the online
notepad page ("/notepad/notepad.html").

A redirect carries i (the service's clock), t (the ticket without its last field), m (the MD5
of the whole ticket, "#" and i) and u (the target). The ticket's last field is the SHA-1 of its
first three, so the whole ticket, and with it m, can be checked here without the chat half."""
import hashlib
import secrets
import time
import urllib.parse

from .http import Response, html_response, redirect

# How far the client's clock (the ticket's time plus the seconds since) may be from ours.
CLOCK_SLACK_SECONDS = 600


def _whole_ticket(prefix):
    fields = prefix.split("$")
    if len(fields) != 3 or not fields[0].isdigit():
        return None
    return prefix + "$" + hashlib.sha1("".join(fields).encode()).hexdigest()


def check_redirect(params, now):
    """The target of a redirect request, or an error text."""
    ticket = _whole_ticket(params.get("t", ""))
    if ticket is None:
        return None, "malformed ticket"
    clock = params.get("i", "")
    if not clock.lstrip("-").isdigit() or abs(int(clock) - now) > CLOCK_SLACK_SECONDS:
        return None, "stale or missing time"
    expected = hashlib.md5(f"{ticket}#{clock}".encode()).hexdigest()
    if not secrets.compare_digest(params.get("m", ""), expected):
        return None, "digest mismatch"
    target = params.get("u", "")
    if urllib.parse.urlsplit(target).scheme.lower() not in ("http", "https"):
        return None, "target is not a web address"
    return target, None


NOTEPAD_PAGE = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>Notepad</title>
<style>body{margin:0;font-family:sans-serif;background:#fffbe6}
h1{font-size:14px;margin:8px}textarea{box-sizing:border-box;width:100%;height:80vh;
border:0;background:transparent;padding:8px;font-size:13px}</style></head>
<body><h1 id="notepad">Notepad</h1><textarea placeholder="Write a note..."></textarea></body>
</html>"""


def add_routes(router, ctx):
    def redirects(request, _):
        params = {k: request.param(k) for k in ("i", "t", "m", "u")}
        target, problem = check_redirect(params, int(time.time()))
        if problem:
            return Response(403, f"redirect refused: {problem}\n".encode())
        return redirect(target)

    def notepad(request, _):
        return html_response(NOTEPAD_PAGE)

    router.add("GET", r"/redirects", redirects)
    router.add("GET", r"/notepad/notepad\.html", notepad)
