"""The Graph API: people, friends, friend lists, the stream with comments and likes, photos,
albums, notifications and statuses. Writes change the data set for the rest of the run."""
import json
import time

from .. import activity, images
from .http import Response, json_response


def photo_url(ctx, pid, size="normal"):
    """The address of a photo's picture at `size` (images.PHOTO_SIZES)."""
    suffix = "" if size == "normal" else "_" + size
    return f"{ctx.base_url}photo/{pid}{suffix}.png"


def graph_error(message, status=400, code=100, kind="GraphMethodException"):
    return json_response({"error": {"message": message, "type": kind, "code": code}}, status)


class Graph:
    def __init__(self, ctx):
        self.ctx = ctx

    # -- objects as the Graph API shows them --------------------------------------------------

    def user(self, row):
        return {"id": str(row["uid"]), "name": row["name"], "first_name": row["first_name"],
                "last_name": row["last_name"], "gender": row["sex"], "locale": row["locale"],
                "link": self.ctx.base_url + "www/" + str(row["uid"]),
                "picture": {"data": {"url": self.picture_url(row["uid"])}}}

    def picture_url(self, uid):
        return f"{self.ctx.base_url}picture/{uid}.png"

    def photo_url(self, pid, size="normal"):
        return photo_url(self.ctx, pid, size)

    def who(self, uid):
        row = self.ctx.one("SELECT uid, name FROM users WHERE uid = ?", (uid,))
        return {"id": str(uid), "name": row["name"] if row else ""}

    def post(self, row, viewer):
        comments = self.ctx.query("SELECT * FROM comments WHERE post_id = ? ORDER BY time",
                                  (row["post_id"],))
        likes = self.ctx.query("SELECT uid FROM likes WHERE post_id = ?", (row["post_id"],))
        post = {"id": row["post_id"], "from": self.who(row["actor"]),
                "type": {5: "status", 7: "photo", 1: "link", 6: "note", 2: "status"}
                .get(row["type"], "status"),
                "created_time": _iso(row["created_time"]),
                "updated_time": _iso(row["updated_time"]),
                "comments": {"data": [self.comment(c) for c in comments],
                             "count": len(comments)},
                "likes": {"data": [self.who(like["uid"]) for like in likes],
                          "count": len(likes)},
                "can_like": True,
                "user_likes": any(like["uid"] == viewer for like in likes)}
        for name in ("message", "name", "description", "object_id"):
            if row[name] and not (name == "object_id" and row["type"] == 2):
                post[name] = row[name]
        if row["link"]:
            post["link"] = self.ctx.link(row["link"])
        if row["picture"]:
            post["picture"] = self.ctx.link(row["picture"])
        if row["type"] == 2:  # a friend activity: its people are in its text
            post["story"] = activity.story_text(
                row, post["from"]["name"], lambda uid: self.who(uid)["name"])[0]
        return post

    def comment(self, row):
        return {"id": row["comment_id"], "from": self.who(row["fromid"]), "message": row["text"],
                "created_time": _iso(row["time"])}

    def album(self, row):
        count = self.ctx.one("SELECT COUNT(*) AS n FROM photos WHERE aid = ?", (row["aid"],))["n"]
        return {"id": row["aid"], "from": self.who(row["owner"]), "name": row["name"],
                "description": row["description"], "count": count,
                "cover_photo": row["cover_pid"], "created_time": _iso(row["created"])}

    def photo(self, row):
        return {"id": row["pid"], "album": {"id": row["aid"]}, "from": self.who(row["owner"]),
                "name": row["caption"], "picture": self.photo_url(row["pid"], "small"),
                "source": self.photo_url(row["pid"]), "width": row["width"],
                "height": row["height"], "created_time": _iso(row["created"]),
                "link": f"{self.ctx.base_url}photo.php?fbid={row['pid']}"}

    def notification(self, row):
        return {"id": row["notification_id"], "from": self.who(row["sender"]),
                "to": self.who(row["recipient"]), "title": row["title"],
                "link": self.ctx.base_url + "www" + row["link"],
                "object": {"id": row["object_id"]}, "created_time": _iso(row["created_time"]),
                "unread": row["is_unread"]}


def _iso(seconds):
    return time.strftime("%Y-%m-%dT%H:%M:%S+0000", time.gmtime(seconds))


def _method(request):
    """The request's method, or the one its "method" query names: the client likes, unlikes
    and comments with GET requests that carry "method=post" or "method=delete"."""
    return (request.param("method") or request.method).upper()


def _page(items, request):
    limit = int(request.param("limit") or 25)
    offset = int(request.param("offset") or 0)
    return json_response({"data": items[offset:offset + limit]})


def add_routes(router, ctx):
    g = Graph(ctx)

    def authed(handler):
        """Every Graph call but the pictures needs a valid access token."""
        def run(request, match):
            viewer = ctx.token_owner(request.access_token())
            if viewer is None:
                return graph_error("Invalid OAuth access token.", 400, 190, "OAuthException")
            ids = [viewer if part == "me" else part for part in match.groups()]
            return handler(request, viewer, *ids)
        return run

    def node(request, viewer, object_id):
        if request.method == "DELETE":
            return delete_comment(viewer, object_id)
        if request.method == "POST" and object_id.startswith("notif_"):
            ctx.execute("UPDATE notifications SET is_unread = ? WHERE notification_id = ?",
                        (int(request.param("unread") in ("1", "true")), object_id))
            return json_response(True)
        for sql, show in (("SELECT * FROM users WHERE CAST(uid AS TEXT) = ?", g.user),
                          ("SELECT * FROM stories WHERE post_id = ?",
                           lambda row: g.post(row, viewer)),
                          ("SELECT * FROM albums WHERE aid = ?", g.album),
                          ("SELECT * FROM photos WHERE pid = ?", g.photo),
                          ("SELECT * FROM comments WHERE comment_id = ?", g.comment),
                          ("SELECT * FROM notifications WHERE notification_id = ?",
                           g.notification)):
            row = ctx.one(sql, (str(object_id),))
            if row:
                return json_response(show(row))
        return graph_error(f"Unsupported get request. Object with ID '{object_id}' does not "
                           "exist.", 404)

    def delete_comment(viewer, comment_id):
        """A comment goes when the viewer wrote it or owns its story."""
        row = ctx.one("SELECT c.fromid, s.actor FROM comments c JOIN stories s "
                      "ON s.post_id = c.post_id WHERE c.comment_id = ?", (comment_id,))
        if not row:
            return graph_error(f"Object with ID '{comment_id}' does not exist.", 404)
        if viewer not in (row["fromid"], row["actor"]):
            return graph_error("You may not delete this comment.", 403, 200)
        ctx.execute("DELETE FROM comments WHERE comment_id = ?", (comment_id,))
        return json_response(True)

    def friends(request, viewer, uid):
        rows = ctx.query("SELECT u.* FROM friends f JOIN users u ON u.uid = f.friend_uid "
                         "WHERE f.uid = ? ORDER BY u.uid", (uid,))
        return _page([g.user(row) for row in rows], request)

    def friend_request(request, viewer, uid, target):
        """The viewer asks `target` to be friends."""
        if not ctx.one("SELECT 1 FROM users WHERE CAST(uid AS TEXT) = ?", (target,)):
            return graph_error("Unknown user", 404)
        ctx.execute("INSERT OR IGNORE INTO friend_requests VALUES(?,?,?,?)",
                    (viewer, int(target), int(time.time()), request.param("message")))
        ctx.write_auth_file()
        return json_response(True)

    def friend_requests(request, viewer, uid):
        rows = ctx.query("SELECT * FROM friend_requests WHERE uid_to = ? ORDER BY time DESC",
                         (uid,))
        return _page([{"from": g.who(r["uid_from"]), "to": g.who(r["uid_to"]),
                       "message": r["message"], "created_time": _iso(r["time"])} for r in rows],
                     request)

    def friendlists(request, viewer, uid):
        rows = ctx.query("SELECT * FROM friendlists WHERE owner = ? ORDER BY flid", (uid,))
        return _page([{"id": str(r["flid"]), "name": r["name"], "list_type": "user_created"}
                      for r in rows], request)

    def list_members(request, viewer, flid):
        rows = ctx.query("SELECT u.* FROM friendlist_members m JOIN users u ON u.uid = m.uid "
                         "WHERE m.flid = ?", (flid,))
        return _page([g.who(r["uid"]) for r in rows], request)

    def home(request, viewer, uid):
        rows = ctx.query("SELECT * FROM stories WHERE actor = ? OR actor IN "
                         "(SELECT friend_uid FROM friends WHERE uid = ?) "
                         "ORDER BY created_time DESC", (uid, uid))
        return _page([g.post(row, viewer) for row in rows], request)

    def wall(request, viewer, uid):
        if _method(request) == "POST":
            return publish(request, viewer, uid)
        rows = ctx.query("SELECT * FROM stories WHERE actor = ? OR target = ? "
                         "ORDER BY created_time DESC", (uid, uid))
        return _page([g.post(row, viewer) for row in rows], request)

    def publish(request, viewer, uid):
        """A status (message) or a shared link (link) on the viewer's own wall."""
        if str(uid) != str(viewer):
            return graph_error("Posting to another wall is not allowed", 403, 200)
        message, link = request.param("message"), request.param("link")
        if not message and not link:
            return graph_error("Missing message or link", 400)
        now = int(time.time())
        post_id = ctx.new_story_id(viewer)
        kind = (1, 107) if link else (5, 502)
        ctx.execute("INSERT INTO stories VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)",
                    (post_id, viewer, viewer, kind[0], kind[1], message,
                     request.param("name"), request.param("description"), link, "", "", now,
                     now))
        if not link:
            ctx.execute("INSERT INTO statuses VALUES(?,?,?,?)", (post_id, viewer, message, now))
        return json_response({"id": post_id})

    def comments(request, viewer, post_id):
        if not ctx.one("SELECT 1 FROM stories WHERE post_id = ?", (post_id,)):
            return graph_error(f"Object with ID '{post_id}' does not exist.", 404)
        if _method(request) == "POST":
            message = request.param("message")
            if not message:
                return graph_error("Missing message", 400)
            n = ctx.one("SELECT COUNT(*) AS n FROM comments WHERE post_id = ?", (post_id,))["n"]
            comment_id = f"{post_id}_{n + 1}_{int(time.time())}"
            ctx.execute("INSERT INTO comments VALUES(?,?,?,?,?)",
                        (comment_id, post_id, viewer, message, int(time.time())))
            return json_response({"id": comment_id})
        rows = ctx.query("SELECT * FROM comments WHERE post_id = ? ORDER BY time", (post_id,))
        return _page([g.comment(row) for row in rows], request)

    def likes(request, viewer, post_id):
        if not ctx.one("SELECT 1 FROM stories WHERE post_id = ?", (post_id,)):
            return graph_error(f"Object with ID '{post_id}' does not exist.", 404)
        method = _method(request)
        if method == "POST":
            ctx.execute("INSERT OR IGNORE INTO likes VALUES(?,?,?)",
                        (post_id, viewer, int(time.time())))
            return json_response(True)
        if method == "DELETE":
            ctx.execute("DELETE FROM likes WHERE post_id = ? AND uid = ?", (post_id, viewer))
            return json_response(True)
        rows = ctx.query("SELECT uid FROM likes WHERE post_id = ?", (post_id,))
        return _page([g.who(row["uid"]) for row in rows], request)

    def albums(request, viewer, uid):
        rows = ctx.query("SELECT * FROM albums WHERE owner = ? ORDER BY created DESC", (uid,))
        return _page([g.album(row) for row in rows], request)

    def photos(request, viewer, owner_or_album):
        rows = ctx.query("SELECT * FROM photos WHERE aid = ? OR CAST(owner AS TEXT) = ? "
                         "ORDER BY pid", (str(owner_or_album), str(owner_or_album)))
        return _page([g.photo(row) for row in rows], request)

    def notifications(request, viewer, uid):
        rows = ctx.query("SELECT * FROM notifications WHERE recipient = ? "
                         "ORDER BY created_time DESC", (uid,))
        unseen = sum(1 for row in rows if row["is_unread"])
        if request.param("include_read") not in ("1", "true"):
            rows = [row for row in rows if row["is_unread"]]
        page = _page([g.notification(row) for row in rows], request)
        return json_response({**json.loads(page.body), "summary": {"unseen_count": unseen}})

    def statuses(request, viewer, uid):
        rows = ctx.query("SELECT * FROM statuses WHERE uid = ? ORDER BY time DESC", (uid,))
        return _page([{"id": r["status_id"], "from": g.who(r["uid"]), "message": r["message"],
                       "updated_time": _iso(r["time"])} for r in rows], request)

    def picture(request, match):
        return Response(200, images.avatar(match.group(1)), "image/png")

    def user_picture(request, match):
        uid = match.group(1)
        if uid == "me":
            uid = ctx.token_owner(request.access_token())
            if uid is None:
                return graph_error("Invalid OAuth access token.", 400, 190, "OAuthException")
        return Response(200, images.avatar(str(uid)), "image/png")

    def photo_image(request, match):
        # "_s" and "_n" are the stream's names of the small and the normal size.
        size = {"_s": "small", "_n": "normal"}.get(match.group(2),
                                                    (match.group(2) or "_normal")[1:])
        row = ctx.one("SELECT * FROM photos WHERE pid = ?", (match.group(1),))
        if not row or (size == "big" and not row["big"]):
            return Response(404, b"not found\n")
        path = images.photo_file(ctx.picture_folder, row["pid"], size, row["shape"],
                                 row["number"])
        with open(path, "rb") as picture:
            return Response(200, picture.read(), "image/png")

    ident = r"/(me|[0-9A-Za-z_]+)"
    router.add("GET", r"/picture/([0-9]+)\.png", picture)
    router.add("GET", r"/(me|[0-9]+)/picture", user_picture)
    router.add("GET", r"/photo/([0-9]+)(_small|_big|_s|_n)?\.png", photo_image)
    # The video panel's play picture on the picture host (the service's own base here).
    router.add("GET", r"/imgpro/media/p_btn\.gif",
               lambda request, match: Response(200, images.play_button(), "image/gif"))
    router.add("GET POST DELETE", ident, authed(node))
    router.add("GET", ident + "/friends", authed(friends))
    router.add("POST", ident + r"/friends/([0-9]+)", authed(friend_request))
    router.add("GET", ident + "/friendrequests", authed(friend_requests))
    router.add("GET", ident + "/friendlists", authed(friendlists))
    router.add("GET", ident + "/members", authed(list_members))
    router.add("GET", ident + "/home", authed(home))
    router.add("GET POST", ident + "/feed", authed(wall))
    router.add("GET POST", ident + "/comments", authed(comments))
    router.add("GET POST DELETE", ident + "/likes", authed(likes))
    router.add("GET", ident + "/albums", authed(albums))
    router.add("GET", ident + "/photos", authed(photos))
    router.add("GET", ident + "/notifications", authed(notifications))
    router.add("GET", ident + "/statuses", authed(statuses))
