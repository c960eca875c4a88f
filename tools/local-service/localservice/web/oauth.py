"""The OAuth dialog (log-in page, read and write permission pages, the redirect with the
access token or the denial), the token exchanges and the REST session key for a token."""
import html
import re
import secrets
import threading
import urllib.parse

from .context import TOKEN_LIFETIME
from .http import Response, html_response, json_response, redirect

SESSION_COOKIE = "zl_session"
DENIAL = ("error_reason=user_denied&error=access_denied&error_description="
          "The+user+denied+your+request.")

_sessions = {}  # browser session id -> {"uid", "dialog", "granted"}
_sessions_lock = threading.Lock()

STYLE = """
/* Compact enough that a whole step fits the client's 662 x 328 log-in panel. */
body { margin: 0; font: 13px/1.4 "Helvetica Neue", Arial, "WenQuanYi Micro Hei", sans-serif;
       background: #e9ebee; color: #1d2129; }
.bar { background: #3b5998; color: #fff; padding: 5px 14px; font-size: 14px; font-weight: bold; }
.card { max-width: 440px; margin: 10px auto; background: #fff; border: 1px solid #dddfe2;
        border-radius: 6px; padding: 12px 20px; box-shadow: 0 1px 2px rgba(0,0,0,.08); }
h1 { font-size: 16px; margin: 0 0 6px; }
.who { display: flex; align-items: center; gap: 12px; margin: 6px 0 8px; }
.who img { width: 40px; height: 40px; border-radius: 50%; border: 1px solid #dddfe2; }
.who b { font-size: 14px; }
ul { padding-left: 20px; margin: 4px 0 10px; color: #4b4f56; }
.buttons { display: flex; gap: 10px; justify-content: flex-end; }
button { font: inherit; font-weight: bold; padding: 5px 16px; border-radius: 4px; cursor: pointer;
         border: 1px solid #ccd0d5; background: #f5f6f7; color: #4b4f56; }
button.primary { background: #4267b2; border-color: #4267b2; color: #fff; }
.note { color: #90949c; font-size: 11px; margin-top: 8px; }
"""


def _page(title, body):
    return html_response(f"""<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>{html.escape(title)}</title>
<meta name="viewport" content="width=device-width, initial-scale=1">
<style>{STYLE}</style></head>
<body><div class="bar">Zarn local service</div><div class="card">{body}</div></body></html>""")


def _session(request, create=False):
    sid = request.cookies.get(SESSION_COOKIE, "")
    with _sessions_lock:
        if sid in _sessions:
            return sid, _sessions[sid], []
        if not create:
            return None, None, []
        sid = secrets.token_hex(16)
        _sessions[sid] = {"uid": None, "dialog": None, "granted": set()}
        return sid, _sessions[sid], [("Set-Cookie",
                                      f"{SESSION_COOKIE}={sid}; Path=/; Secure; HttpOnly")]


def add_routes(router, ctx):
    settings = ctx.settings
    success_path = "/connect/login_success.html"

    def success_address():
        return ctx.base_url.rstrip("/") + success_path

    def finish(state):
        """The redirect of a granted dialog: the token in the address fragment."""
        dialog = state["dialog"]
        token = ctx.issue_token(state["uid"])
        query = f"#access_token={token}&expires_in=7200"
        if dialog.get("state"):
            query += "&state=" + urllib.parse.quote(dialog["state"])
        return redirect(dialog["redirect_uri"] + query)

    def dialog(request, _):
        client_id = request.param("client_id")
        redirect_uri = request.param("redirect_uri") or success_address()
        if client_id != settings["app_id"]:
            return _page("Error", "<h1>Unknown application</h1><p>The application id is not "
                                  "registered with this service.</p>")
        # Tokens go only to this site's own log-in success page, never to another address.
        if urllib.parse.urlsplit(redirect_uri).path != success_path:
            return _page("Error", "<h1>Invalid redirect address</h1>")
        sid, state, cookie = _session(request, create=True)
        state["dialog"] = {"redirect_uri": success_address(), "scope": request.param("scope"),
                           "state": request.param("state")}
        if state["uid"] is not None and {"read", "write"} <= state["granted"]:
            return finish(state)
        if state["uid"] is None:
            return redirect("/login.php?ret=login", cookie)
        return redirect("/dialog/oauth/read", cookie)

    def login_page(request, _):
        demo = ctx.one("SELECT uid, name FROM users WHERE uid = (SELECT MIN(uid) FROM users)")
        return _page("Log in", f"""<h1>Log in to continue to Zarn</h1>
<div class="who"><img src="/picture/{demo['uid']}.png" alt=""><div><b>{html.escape(demo['name'])}</b>
<br><span class="note">Demo account of the local service</span></div></div>
<form method="post" action="/login.php"><input type="hidden" name="uid" value="{demo['uid']}">
<div class="buttons"><button type="submit" name="action" value="cancel">Cancel</button>
<button class="primary" type="submit" name="action" value="login">Log in</button></div></form>
<p class="note">This page stands in for the service's log-in on this machine only.</p>""")

    def login_submit(request, _):
        sid, state, cookie = _session(request, create=True)
        if request.param("action") != "login":
            return redirect(success_address() + "?" + DENIAL, cookie)
        uid = int(request.param("uid") or 0)
        if not ctx.one("SELECT 1 FROM users WHERE uid = ?", (uid,)):
            return redirect("/login.php?ret=login", cookie)
        state["uid"] = uid
        if state["dialog"] is None:
            state["dialog"] = {"redirect_uri": success_address(), "scope": "", "state": ""}
        return redirect("/dialog/oauth/read", cookie)

    def permission_page(kind):
        items = {"read": ["your profile and friend list", "your news feed and photos",
                          "your friends' online presence and chat"],
                 "write": ["post status updates, comments and likes for you",
                           "send chat messages as you"]}[kind]

        def show(request, _):
            _, state, _ = _session(request)
            if state is None or state["uid"] is None:
                return redirect("/login.php?ret=login")
            name = ctx.one("SELECT name FROM users WHERE uid = ?", (state["uid"],))["name"]
            listed = "".join(f"<li>{html.escape(item)}</li>" for item in items)
            verb = "receive" if kind == "read" else "be allowed to"
            return _page("Permissions", f"""<h1>Zarn would like to {verb}:</h1>
<div class="who"><img src="/picture/{state['uid']}.png" alt=""><b>{html.escape(name)}</b></div>
<ul>{listed}</ul>
<form method="post" action="/dialog/oauth/{kind}"><div class="buttons">
<button type="submit" name="action" value="deny">Don't allow</button>
<button class="primary" type="submit" name="action" value="allow">Allow</button></div></form>""")

        def answer(request, _):
            _, state, _ = _session(request)
            if state is None or state["uid"] is None or state["dialog"] is None:
                return redirect("/login.php?ret=login")
            if request.param("action") != "allow":
                return redirect(state["dialog"]["redirect_uri"] + "?" + DENIAL)
            state["granted"].add(kind)
            return redirect("/dialog/oauth/write") if kind == "read" else finish(state)

        return show, answer

    def login_success(request, _):
        return _page("Success", "<h1>Success</h1><p>You can close this window.</p>")

    def exchange(request, _):
        """Long-lived token for a short-lived one (grant "fb_exchange_token"), answered as the
        service's form text "access_token=...&expires=...", which the client reads."""
        if (request.param("client_id") != settings["app_id"] or
                not secrets.compare_digest(request.param("client_secret"),
                                           settings["app_secret"])):
            return _oauth_error("Invalid client id or secret", 400)
        grant = request.param("grant_type")
        if grant == "fb_exchange_token":
            uid = ctx.token_owner(request.param("fb_exchange_token"))
            if uid is None:
                return _oauth_error("Invalid OAuth access token.", 400)
            # Answered as a form, as the service did: "access_token=...&expires=...".
            return Response(200, ("access_token=" + ctx.issue_token(uid) +
                                  f"&expires={TOKEN_LIFETIME}").encode())
        return _oauth_error("Unsupported grant type", 400)

    def password_grant(request, _):
        if (request.param("client_id") != settings["api_key"] or
                not secrets.compare_digest(request.param("client_secret"),
                                           settings["rest_secret"])):
            return _oauth_error("Invalid client id or secret", 400)
        if request.param("grant_type") != "password":
            return _oauth_error("Unsupported grant type", 400)
        uid = _account_uid(ctx, request.param("username"))
        row = uid and ctx.one("SELECT password FROM users WHERE uid = ?", (uid,))
        if not row or not secrets.compare_digest(row["password"], request.param("password")):
            return _oauth_error("Invalid user name or password", 401)
        return json_response({"access_token": ctx.issue_token(uid), "expires_in": 7200})

    def session_key(request, _):
        uid = ctx.token_owner(request.param("oauth_token"))
        if uid is None:
            return _oauth_error("Invalid OAuth access token.", 400)
        return json_response({"molvat_token": {"session_key": ctx.session_key(uid)},
                              "user": {"id": uid}})

    router.add("GET", r"/dialog/oauth", dialog)
    router.add("GET", r"/login\.php", login_page)
    router.add("POST", r"/login\.php", login_submit)
    for kind in ("read", "write"):
        show, answer = permission_page(kind)
        router.add("GET", rf"/dialog/oauth/{kind}", show)
        router.add("POST", rf"/dialog/oauth/{kind}", answer)
    router.add("GET", re.escape(success_path), login_success)
    router.add("GET POST", r"/oauth/access_token", exchange)
    router.add("POST", r"/oauth/token", password_grant)
    router.add("GET POST", r"/molvat_api/session_key", session_key)


def _account_uid(ctx, name):
    """A user is named by the uid or by the e-mail address of the account."""
    row = ctx.one("SELECT uid FROM users WHERE CAST(uid AS TEXT) = ? OR email = ?", (name, name))
    return row["uid"] if row else None


def _oauth_error(message, status):
    return json_response({"error": {"message": message, "type": "OAuthException", "code": 190}},
                         status)

