"""The older REST API: the password log-in ("/CL.do"), signed calls ("/restserver.do") and the
token-authorised link share ("/method/links.post", answered in JSON), which a file
"refuse-links-post" in the state folder turns into a refusal.

A call is signed with the MD5 of every "name=value" pair but "sig", in ascending name order,
followed by the REST secret; a call whose signature does not match is refused."""
import hashlib
import secrets
import time
from xml.sax.saxutils import escape

from .graph import photo_url
from .http import json_response, xml_response
from .notes import note_html

INCORRECT_SIGNATURE, UNKNOWN_METHOD, INVALID_API_KEY, SESSION_INVALID = 104, 3, 101, 102
MISSING_PARAMETER, LOGIN_FAILED, INVALID_ALBUM, NO_SUCH_BLOG = 100, 401, 120, 210


def signature(params, secret):
    base = "".join(f"{name}={params[name]}" for name in sorted(params) if name != "sig")
    return hashlib.md5((base + secret).encode()).hexdigest()


def _clock(seconds):
    return time.strftime("%Y-%m-%d %H:%M:%S", time.localtime(seconds))


def _is_decimal(text):
    return text.lstrip("-").isdigit()


def error(code, message):
    return xml_response(f"<error_response><error_code>{code}</error_code>"
                        f"<error_msg>{escape(message)}</error_msg></error_response>")


def _element(name, value):
    if isinstance(value, dict):
        inner = "".join(_element(k, v) for k, v in value.items())
    elif isinstance(value, list):
        inner = "".join(_element(name.rstrip("s") or "item", v) for v in value)
    else:
        inner = escape(str(value))
    return f"<{name}>{inner}</{name}>"


def response(method, body):
    root = method.replace(".", "_") + "_response"
    return xml_response(_element(root, body))


class Methods:
    """One operation per REST method name; each takes the signed-in uid and the parameters."""

    def __init__(self, ctx):
        self.ctx = ctx

    def status_set(self, uid, params):
        """The caller's status; with "forward_id" and "forward_owner", a forward of that user's
        status, kept as the story's object. The value sits in a "response" below the root."""
        text = params.get("status", "")
        if not text:
            return error(MISSING_PARAMETER, "status is required")
        forward_id, forward_owner = params.get("forward_id", ""), params.get("forward_owner", "")
        if any(v and not _is_decimal(v) for v in (forward_id, forward_owner)):
            return error(MISSING_PARAMETER, "forward_id and forward_owner must be decimal numbers")
        forwarded = f"{forward_owner or 0}_{forward_id or 0}" if forward_id or forward_owner else ""
        now = int(time.time())
        status_id = self.ctx.new_story_id(uid)
        self.ctx.execute("INSERT INTO statuses VALUES(?,?,?,?)", (status_id, uid, text, now))
        self.ctx.execute("INSERT INTO stories VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)",
                         (status_id, uid, uid, 5, 502, text, "", "", "", "", forwarded, now,
                          now))
        self.ctx.execute("UPDATE users SET signature = ? WHERE uid = ?", (text, uid))
        return response("status.set", {"response": {"status_set_response": 1,
                                                    "status_id": status_id}})

    def share_publish(self, uid, params):
        """A link ("url") or an object of the network ("type", "id" and its owner "uid")."""
        url, object_id, owner = (params.get(k, "") for k in ("url", "id", "uid"))
        if not url and not object_id:
            return error(MISSING_PARAMETER, "url or id is required")
        if object_id and not (_is_decimal(object_id) and _is_decimal(owner)):
            return error(MISSING_PARAMETER, "id and uid must be decimal numbers")
        now = int(time.time())
        share_id = self.ctx.new_story_id(uid)
        self.ctx.execute("INSERT INTO stories VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)",
                         (share_id, uid, uid, 1, 103 if object_id else 107,
                          params.get("comment", ""),
                          params.get("title", ""), "", url, "",
                          f"{owner}_{object_id}" if object_id else "", now, now))
        return response("share.publish", {"share": 1, "share_id": share_id})

    def photos_get_albums(self, uid, params):
        """The albums of "uid" (the caller's when empty), or those of the "aids" list; an aid
        that names no album is an error."""
        aids = [a for a in params.get("aids", "").split(",") if a.strip()]
        if aids:
            rows = [self.ctx.one("SELECT * FROM albums WHERE aid = ?", (a.strip(),)) for a in aids]
            if not all(rows):
                return error(INVALID_ALBUM, "Invalid album id")
        else:
            rows = self.ctx.query("SELECT * FROM albums WHERE owner = ? ORDER BY created DESC",
                                  (params.get("uid") or uid,))
        albums = []
        for r in rows:
            size = self.ctx.one("SELECT COUNT(*) AS n FROM photos WHERE aid = ?",
                                (r["aid"],))["n"]
            comments = self.ctx.one("SELECT COUNT(*) AS n FROM comments WHERE post_id = ?",
                                    (r["aid"],))["n"]
            albums.append({"aid": r["aid"], "url": f"{self.ctx.base_url}album/{r['aid']}",
                           "uid": r["owner"], "name": r["name"], "create_time": r["created"],
                           "update_time": r["created"], "description": r["description"],
                           "location": "", "size": size, "visible": 1,
                           "comment_cout": comments, "type": 0})  # the reply's own spelling
        return response("photos.getAlbums", {"albums": albums})

    def photos_get(self, uid, params):
        """The photos of album "aid", or those of the "pids" list in it, "count" (100) to a
        "page" (1); an aid that names no album is an error."""
        aid = params.get("aid", "")
        if not self.ctx.one("SELECT 1 FROM albums WHERE aid = ?", (aid,)):
            return error(INVALID_ALBUM, "Invalid album id")
        page, count = params.get("page", "1"), params.get("count", "100")
        if not (page.isdigit() and count.isdigit() and int(page) >= 1):
            return error(MISSING_PARAMETER, "page and count must be positive numbers")
        pids = [p.strip() for p in params.get("pids", "").split(",") if p.strip()]
        rows = self.ctx.query("SELECT * FROM photos WHERE aid = ? ORDER BY pid", (aid,))
        if pids:
            rows = [r for r in rows if r["pid"] in pids]
        first = (int(page) - 1) * int(count)
        return response("photos.get", {"photos": [
            {"pid": r["pid"], "aid": r["aid"], "uid": r["owner"],
             "url_small": photo_url(self.ctx, r["pid"], "small"),
             "url": photo_url(self.ctx, r["pid"]), "url_big": photo_url(self.ctx, r["pid"], "big"),
             "caption": r["caption"], "time": r["created"], "view_count": 0,
             "comment_count": 0} for r in rows[first:first + int(count)]]})

    def blog_get(self, uid, params):
        """The note "id" of user "uid" (any user's when 0) with its comments, in the reply's own
        names ("visable" is spelled so)."""
        number, owner = params.get("id", ""), params.get("uid", "0")
        if not (number.isdigit() and _is_decimal(owner)):
            return error(MISSING_PARAMETER, "id and uid must be decimal numbers")
        rows = self.ctx.query("SELECT s.*, u.name AS actor_name FROM stories s JOIN users u "
                              "ON u.uid = s.actor WHERE s.type = 6 AND "
                              "substr(s.post_id, instr(s.post_id, '_') + 1) = ?", (number,))
        rows = [r for r in rows if owner in ("0", str(r["actor"]))]
        if not rows:
            return error(NO_SUCH_BLOG, "The note does not exist or is not visible")
        row = rows[0]

        def fields(values):
            return "".join(f"<{name}>{escape(str(value))}</{name}>" for name, value in values)

        replies = self.ctx.query("SELECT c.*, u.name FROM comments c LEFT JOIN users u "
                                 "ON u.uid = c.fromid WHERE c.post_id = ? ORDER BY c.time",
                                 (row["post_id"],))
        comments = "".join(
            "<comments>" + fields([("id", c["comment_id"].rsplit("_", 1)[-1]),
                                   ("uid", c["fromid"]), ("name", c["name"] or ""),
                                   ("headurl", f"{self.ctx.base_url}picture/{c['fromid']}.png"),
                                   ("time", _clock(c["time"])), ("content", c["text"]),
                                   ("is_whisper", 0)]) + "</comments>" for c in replies)
        blog = fields([("id", number), ("uid", row["actor"]), ("name", row["actor_name"]),
                       ("headurl", f"{self.ctx.base_url}picture/{row['actor']}.png"),
                       ("time", _clock(row["created_time"])),
                       ("content", note_html(self.ctx, row)),
                       ("view_count", 17 + len(replies)), ("visable", 99)])
        return xml_response(f"<blog_get_response><blog>{blog}{comments}</blog>"
                            "</blog_get_response>")

    def users_get_info(self, uid, params):
        uids = [u for u in params.get("uids", str(uid)).split(",") if u.strip().isdigit()]
        rows = [self.ctx.one("SELECT * FROM users WHERE uid = ?", (int(u),)) for u in uids]
        return response("users.getInfo", {"users": [
            {"uid": r["uid"], "name": r["name"], "sex": r["sex"], "status": r["signature"],
             "pic_square": f"{self.ctx.base_url}picture/{r['uid']}.png"} for r in rows if r]})

    def friends_get(self, uid, params):
        rows = self.ctx.query("SELECT friend_uid FROM friends WHERE uid = ?", (uid,))
        return response("friends.get", {"uids": [r["friend_uid"] for r in rows]})

    def notifications_get(self, uid, params):
        unread = self.ctx.one("SELECT COUNT(*) AS n FROM notifications WHERE recipient = ? "
                              "AND is_unread = 1", (uid,))["n"]
        requests = self.ctx.one("SELECT COUNT(*) AS n FROM friend_requests WHERE uid_to = ?",
                                (uid,))["n"]
        return response("notifications.get", {"notification_counts": {"unread": unread},
                                              "friend_requests": {"count": requests}})


# Methods that need no session key.
def _validate_ticket(ctx, params):
    """A chat ticket "uid$nonce$clock$hash" checked only for its form and owner here."""
    uid, ticket = params.get("uid", ""), params.get("ticket", "")
    fields = ticket.split("$")
    if len(fields) < 4 or fields[0] != uid or not uid.isdigit():
        return error(SESSION_INVALID, "Invalid ticket")
    return response("auth.validateTicket", {"uid": uid, "session_key": ctx.session_key(int(uid))})


def add_routes(router, ctx):
    settings = ctx.settings
    methods = Methods(ctx)

    def login(request, _):
        """Password log-in: api_key, v, user and the password's MD5; no signature."""
        if request.param("api_key") != settings["api_key"]:
            return error(INVALID_API_KEY, "Invalid API key")
        uid = ctx.one("SELECT uid FROM users WHERE CAST(uid AS TEXT) = ? OR email = ?",
                      (request.param("user"), request.param("user")))
        if not uid or not ctx.check_password_digest(uid["uid"], request.param("password")):
            return error(LOGIN_FAILED, "Incorrect user name or password")
        uid = uid["uid"]
        return xml_response(f"<auth_login_response><uid>{uid}</uid>"
                            f"<session_key>{ctx.session_key(uid)}</session_key>"
                            "</auth_login_response>")

    def call(request, _):
        params = dict(request.form)
        if params.get("api_key") != settings["api_key"]:
            return error(INVALID_API_KEY, "Invalid API key")
        if not secrets.compare_digest(params.get("sig", ""),
                                      signature(params, settings["rest_secret"])):
            return error(INCORRECT_SIGNATURE, "Incorrect signature")
        method = params.get("method", "")
        if method == "auth.validateTicket":
            return _validate_ticket(ctx, params)
        uid = ctx.session_owner(params.get("session_key"))
        if uid is None:
            return error(SESSION_INVALID, "Session key invalid or no longer valid")
        name = "".join("_" + c.lower() if c.isupper() else c for c in method.replace(".", "_"))
        handler = getattr(methods, name, None) if not name.startswith("_") else None
        if handler is None:
            return error(UNKNOWN_METHOD, f"Unknown method: {method}")
        return handler(uid, params)

    def links_post(request, _):
        """A link shared on the viewer's own wall with a comment; the new post's id back."""
        viewer = ctx.token_owner(request.access_token())
        if viewer is None:
            return json_response({"error_code": SESSION_INVALID,
                                  "error_msg": "Invalid OAuth access token."})
        if request.param("uid") != str(viewer):
            return json_response({"error_code": 200, "error_msg": "Permissions error"})
        if ctx.switched_on("refuse-links-post"):
            return json_response({"error_code": 2, "error_msg": "Service temporarily unavailable"})
        link = request.param("url")
        if not link:
            return json_response({"error_code": MISSING_PARAMETER, "error_msg": "url is required"})
        now = int(time.time())
        post_id = ctx.new_story_id(viewer)
        ctx.execute("INSERT INTO stories VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)",
                    (post_id, viewer, viewer, 1, 107, request.param("comment"), "", "", link, "",
                     "", now, now))
        return json_response(int(post_id.split("_")[1]))

    router.add("POST", r"/CL\.do", login)
    router.add("POST", r"/restserver\.do", call)
    router.add("GET POST", r"/method/links\.post", links_post)
