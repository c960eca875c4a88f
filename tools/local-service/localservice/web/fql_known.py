"""The FQL texts that the client's friend, feed and comment requests send, recognised by their
exact text (numbers and post ids aside) and answered from the data set in the columns the
client reads. A text of one of these requests that differs from what the client sends must not
pass unnoticed, so these are matched whole; `answer` gives None for any other text."""
import re

from .. import activity
from .notes import note_html

USER_COLUMNS = "uid,username,name,pic_small,pic_big,pic_square,pic,profile_url"
PAGE_COLUMNS = "page_id,username,name,pic_small,pic_big,pic_square,pic,page_url"
POST_COLUMNS = (
    "SELECT post_id,viewer_id,app_id,source_id,updated_time,created_time,filter_key,attribution,"
    "actor_id,target_id,message,app_data,action_links,attachment,impressions,comments,likes,"
    "share_count,place,privacy,permalink,xid,tagged_ids,message_tags,description,"
    "description_tags,type ")
STREAM_SELECT = (" SELECT post_id FROM stream WHERE filter_key in (SELECT filter_key FROM "
                 "stream_filter WHERE uid=me()) AND is_hidden = 0")


def _user(ctx, row):
    picture = f"{ctx.base_url}picture/{row['uid']}.png"
    return {"uid": row["uid"], "username": str(row["uid"]), "name": row["name"],
            "pic_small": picture, "pic_big": picture, "pic_square": picture, "pic": picture,
            "profile_url": f"{ctx.base_url}www/{row['uid']}"}


def _users(ctx, sql, params):
    return [_user(ctx, row) for row in ctx.query(sql, params)]


def _my_info(ctx, viewer, _):
    return _users(ctx, "SELECT * FROM users WHERE uid = ?", (viewer,))


def _friends(ctx, viewer, _):
    return _users(ctx, "SELECT u.* FROM users u JOIN friends f ON f.friend_uid = u.uid "
                       "WHERE f.uid = ? ORDER BY u.uid", (viewer,))


def _lists(ctx, viewer, _):
    return [{"flid": str(r["flid"]), "owner": r["owner"], "name": r["name"],
             "type": "user_created"}
            for r in ctx.query("SELECT * FROM friendlists WHERE owner = ? ORDER BY flid",
                               (viewer,))]


def _list_members(ctx, viewer, _):
    return [{"uid": r["uid"], "flid": str(r["flid"])}
            for r in ctx.query("SELECT m.* FROM friendlist_members m JOIN friendlists l "
                               "ON l.flid = m.flid WHERE l.owner = ? ORDER BY m.flid, m.uid",
                               (viewer,))]


def _none(ctx, viewer, _):  # subscriptions and pages: the data set has none
    return []


PRESENCE = {"chat": "active", "": "active", "away": "idle", "xa": "idle", "dnd": "idle"}


def _friends_status(ctx, viewer, _):
    rows = ctx.query("SELECT * FROM users WHERE uid IN (SELECT friend_uid FROM friends "
                     "WHERE uid = ?) OR uid = ? ORDER BY uid", (viewer, viewer))
    return [{"uid": r["uid"], "status": {"message": r["signature"] or ""} if r["signature"]
             else None, "about_me": r["title"] or "", "sex": r["sex"],
             "online_presence": PRESENCE.get(r["show"] or "", "active") if r["online"]
             else "offline"} for r in rows]


def _post(ctx, row):
    count = ctx.one("SELECT COUNT(*) AS n FROM comments WHERE post_id = ?", (row["post_id"],))
    likes = ctx.one("SELECT COUNT(*) AS n FROM likes WHERE post_id = ?", (row["post_id"],))
    post = {"post_id": row["post_id"], "source_id": row["actor"], "actor_id": row["actor"],
            "target_id": None if row["target"] == row["actor"] else row["target"],
            "created_time": row["created_time"], "updated_time": row["updated_time"],
            "message": row["message"] or "", "description": row["description"] or "",
            "permalink": ctx.link(row["link"]), "type": _post_type(row),
            "comments": {"count": count["n"], "can_post": True, "comment_list": []},
            "likes": {"count": likes["n"], "user_likes": False, "can_like": True},
            "attachment": _attachment(ctx, row)}
    if row["type"] == 2:
        post.update(_activity(ctx, row))
    return post


def _post_type(row):
    """The stream's number for the story's kind: a photo (247), photos (46), a tagged photo
    (65), a share (80), a note (66), new friends (8), another friend activity (0), a status or
    anything else (46)."""
    if row["type"] == 7:
        return {701: 247, 704: 65}.get(row["stype"], 46)
    if row["type"] == 2:
        return 8 if row["stype"] in activity.BEFRIEND else 0
    return {1: 80, 6: 66}.get(row["type"], 46)


def _activity(ctx, row):
    """A friend activity as the stream tells it: its text, which begins with the actor's name
    and says what happened ("... likes ...", "... is now friends with ..."), the people it
    tags (the actor first), and what it leads to: the new friends' pages and pictures, or the
    liked link, the played game, the updated profile or the changed picture."""
    def name_of(uid):
        user = ctx.one("SELECT name FROM users WHERE uid = ?", (uid,))
        return user["name"] if user else ""
    text, tags = activity.story_text(row, name_of(row["actor"]), name_of)
    page, title, picture = activity.target(row, name_of, ctx.base_url)
    if row["stype"] in activity.BEFRIEND:
        media = [{"type": "link", "href": f"{ctx.base_url}www/{uid}",
                  "src": f"{ctx.base_url}picture/{uid}.png"}
                 for uid in activity.new_friends(row)]
    else:
        media = [{"type": "link", "href": page, "src": picture}]
    return {"description": text, "description_tags": activity.tag_runs(tags),
            "attachment": {"name": title, "href": page, "description": "", "media": media}}


def _photo_media(ctx, pid, owner):
    photo = ctx.one("SELECT * FROM photos WHERE pid = ?", (pid,))
    return {"type": "photo", "href": f"{ctx.base_url}www/{owner}",
            "src": f"{ctx.base_url}photo/{pid}_s.png",  # its big picture: "_n"
            "photo": {"aid": photo["aid"] if photo else "", "pid": pid, "owner": owner,
                      "fbid": owner, "width": photo["width"] if photo else 0,
                      "height": photo["height"] if photo else 0}}


def _attachment(ctx, row):
    """What a post shows: a blog entry's title and summary; a photo, the first three or all
    of an album's photos; a shared photo (its album owner named), video or link; the status a
    forward forwards. A shared album or note is a link on the stream."""
    stype, object_id = row["stype"], row["object_id"] or ""
    attachment = {"name": row["name"] or "", "href": ctx.link(row["link"]),
                  "description": row["description"] or ""}
    if row["type"] == 6:  # the note's page
        actor, number = row["post_id"].split("_", 1)
        attachment["href"] = f"{ctx.base_url}www/{actor}/posts/{number}"
    elif row["type"] == 7 and object_id:
        pids = [object_id]
        if stype in (702, 703):
            pids = [r["pid"] for r in ctx.query("SELECT pid FROM photos WHERE aid = ? "
                                                "ORDER BY pid", (object_id[:-2],))]
            pids = pids[:3] if stype == 702 else pids[:13]
        attachment["media"] = [_photo_media(ctx, pid, row["actor"]) for pid in pids]
    elif stype == 103 and object_id:
        owner = int(object_id[:-5])
        name = ctx.one("SELECT name FROM users WHERE uid = ?", (owner,))
        attachment["fb_object_type"] = "photo"
        attachment["media"] = [_photo_media(ctx, object_id, owner)]
        attachment["properties"] = [{"name": "By", "text": name["name"] if name else "",
                                     "href": f"{ctx.base_url}www/{owner}"}]
    elif stype == 110 and object_id:
        attachment["fb_object_type"] = "video"
        attachment["media"] = [{"type": "video", "href": ctx.link(row["link"]),
                                "src": ctx.link(row["picture"]),
                                "video": {"display_url": ctx.link(row["link"]),
                                          "source_url": ctx.link(row["link"]),
                                          "owner": int(object_id[:-5])}}]
    elif row["type"] == 1 and row["link"]:
        attachment["media"] = [{"type": "link", "href": ctx.link(row["link"]), "src": ""}]
    elif stype == 502 and object_id:
        attachment.update(_forwarded_status(ctx, object_id))
    return attachment if any(attachment.values()) else {}


def _forwarded_status(ctx, post_id):
    """The status a forward forwards (its "<owner>_<number>"): its author's name, its text and
    its page, as the chat feed names them under the forward's "status"; nothing for a status
    the data set does not hold."""
    root = ctx.one("SELECT s.message, u.name FROM stories s JOIN users u ON u.uid = s.actor "
                   "WHERE s.post_id = ?", (post_id,))
    if not root:
        return {}
    owner, number = post_id.split("_", 1)
    return {"fb_object_type": "status", "fb_object_id": post_id, "name": root["name"],
            "description": root["message"] or "",
            "href": f"{ctx.base_url}www/{owner}/posts/{number}"}


def _stream(op):
    def rows(ctx, viewer, match):
        bound, limit = int(match.group(1)), int(match.group(2))
        return [_post(ctx, r) for r in ctx.query(
            "SELECT * FROM stories WHERE (actor = ? OR actor IN (SELECT friend_uid FROM friends "
            f"WHERE uid = ?)) AND created_time {op} ? ORDER BY created_time DESC LIMIT ?",
            (viewer, viewer, bound, limit))]
    return rows


def _statuses(op):
    def rows(ctx, viewer, match):
        return [{"message": r["message"], "place_id": None, "source": 0,
                 "status_id": r["status_id"].split("_")[-1], "time": r["time"], "uid": r["uid"]}
                for r in ctx.query(f"SELECT * FROM statuses WHERE uid = ? AND time {op} ? "
                                   "ORDER BY time DESC", (viewer, int(match.group(1))))]
    return rows


def _comments(ctx, viewer, match):
    post_id, limit = match.group(1), int(match.group(2))
    return [{"post_id": r["post_id"], "fromid": r["fromid"], "time": r["time"], "text": r["text"],
             "id": r["comment_id"], "username": ""}
            for r in ctx.query("SELECT * FROM comments WHERE post_id = ? ORDER BY time LIMIT ?",
                               (post_id, limit))]


def _newer_comments(ctx, viewer, match):
    """The comments of a post after a time, oldest first: what a story window asks for when
    the realtime poll reports new ones."""
    post_id, since = match.group(1), int(match.group(2))
    return [{"post_id": r["post_id"], "fromid": r["fromid"], "time": r["time"], "text": r["text"],
             "id": r["comment_id"], "username": ""}
            for r in ctx.query("SELECT * FROM comments WHERE post_id = ? AND time > ? "
                               "ORDER BY time", (post_id, since))]


def _note(ctx, viewer, match):
    """A blog story as a note: its number is the note id."""
    return [{"uid": r["actor"], "note_id": match.group(1), "title": r["name"] or "",
             "content": r["description"] or "", "content_html": note_html(ctx, r),
             "created_time": r["created_time"], "updated_time": r["updated_time"]}
            for r in ctx.query("SELECT * FROM stories WHERE type = 6 AND "
                               "substr(post_id, instr(post_id, '_') + 1) = ?", (match.group(1),))]


def _comment_info(ctx, viewer, match):
    row = ctx.one("SELECT COUNT(*) AS n, (SELECT 1 FROM stories WHERE post_id = ?) AS known "
                  "FROM comments WHERE post_id = ?", (match.group(1), match.group(1)))
    return [{"comment_info": {"comment_count": row["n"], "can_comment": True}}] \
        if row["known"] else []


def _sender_pictures(ctx, viewer, _, results):
    """The pictures of the people who sent the notifications of the same multi-query."""
    ids = sorted({row["sender_id"] for row in results.get("notification", [])})
    marks = ",".join("?" * len(ids))
    return [{"uid": row["uid"], "pic_square": f"{ctx.base_url}picture/{row['uid']}.png"}
            for row in ctx.query(f"SELECT uid FROM users WHERE uid IN ({marks}) ORDER BY uid",
                                 ids)]


def _comment_authors(ctx, viewer, _, results):
    ids = sorted({row["fromid"] for row in results.get("comments", [])})
    marks = ",".join("?" * len(ids))
    return _users(ctx, f"SELECT * FROM users WHERE uid IN ({marks}) ORDER BY uid", ids)


def _pattern(text):
    """The exact text, with "{n}" for a number and "{id}" for a post id."""
    return re.compile(re.escape(text).replace(r"\{n\}", r"(\d+)")
                      .replace(r"\{id\}", r"([0-9]+_[0-9]+)") + r"\Z")


def _stream_text(op):
    return (POST_COLUMNS + " FROM stream WHERE post_id IN (" + STREAM_SELECT +
            f" AND created_time {op} {{n}} limit {{n}} ) ORDER by created_time DESC")


def _status_text(op):
    return ("SELECT message, place_id, source, status_id, time, uid FROM status WHERE uid = me()"
            f" AND time {op} {{n}} ORDER by time DESC")


KNOWN = [(_pattern(text), rows) for text, rows in [
    (f"SELECT {USER_COLUMNS} from user where uid = me()", _my_info),
    ("SELECT flid, owner, name,type FROM friendlist WHERE owner=me()", _lists),
    (f"SELECT {USER_COLUMNS} from user where uid in (SELECT uid2 FROM friend WHERE uid1 = me())",
     _friends),
    ("SELECT uid, flid FROM friendlist_member WHERE flid IN (SELECT flid FROM friendlist WHERE "
     "owner=me())", _list_members),
    (f"SELECT {USER_COLUMNS} from user where uid in (select subscribed_id from subscription "
     "where subscriber_id = me())", _none),
    (f"SELECT {PAGE_COLUMNS} from page where page_id IN (select page_id from page_fan where "
     "uid = me())", _none),
    ("SELECT uid,status,online_presence,about_me,sex FROM user WHERE uid IN (SELECT uid2 FROM "
     "friend WHERE uid1 = me()) or uid = me()", _friends_status),
    (_stream_text("<"), _stream("<")),
    (_stream_text("<="), _stream("<=")),
    (_status_text(">"), _statuses(">")),
    (_status_text("<"), _statuses("<")),
    ("SELECT post_id,fromid,time,text,id,username from comment where post_id = '{id}' limit {n}",
     _comments),
    ("SELECT post_id,fromid,time,text,id,username from comment where post_id = '{id}' AND "
     "time > {n}", _newer_comments),
    (f"SELECT {PAGE_COLUMNS} from page where page_id IN (SELECT fromid FROM #comments)", _none),
    ('SELECT uid, note_id, title, content_html, content, created_time, updated_time FROM note '
     'WHERE note_id="{n}"', _note),
    ("SELECT comment_info FROM stream WHERE post_id = '{id}'", _comment_info),
]]
# Queries that read the results of an earlier query of the same multi-query.
KNOWN_AFTER = [(_pattern(text), rows) for text, rows in [
    (f"SELECT {USER_COLUMNS} from user where uid IN (SELECT fromid FROM #comments)",
     _comment_authors),
    ("SELECT uid, pic_square from user where uid IN (SELECT sender_id FROM #notification)",
     _sender_pictures),
    ("SELECT page_id, pic_square from page where page_id IN (SELECT sender_id FROM "
     "#notification)", lambda ctx, viewer, match, results: []),
]]


def reads_earlier(text):
    return any(pattern.match(text) for pattern, _ in KNOWN_AFTER)


def answer(ctx, text, viewer, results):
    """The rows of a known query; None when `text` is none of them. `results` holds the rows
    of the multi-query's earlier queries by name."""
    for pattern, rows in KNOWN:
        match = pattern.match(text)
        if match:
            return rows(ctx, viewer, match)
    for pattern, rows in KNOWN_AFTER:
        match = pattern.match(text)
        if match:
            return rows(ctx, viewer, match, results)
    return None
