"""The chat half: a Prosody of the service's own, with its configuration, accounts, rosters
and vCards written into the state folder (no root, no prosodyctl)."""
import base64
import os
import shutil
import subprocess

from . import activity, data, images

MODULES = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "prosody")


def lua(value):
    """Python value as Lua source: dicts become tables, lists arrays."""
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, (int, float)):
        return str(value)
    if isinstance(value, str):
        return '"' + "".join(f"\\{ord(c):03d}" if c in '"\\' or ord(c) < 32 else c
                             for c in value) + '"'
    if isinstance(value, list):
        return "{ " + " ".join(lua(item) + ";" for item in value) + " }"
    if isinstance(value, dict):
        return "{ " + " ".join(f"[{lua(k)}] = {lua(v)};" for k, v in value.items()) + " }"
    raise TypeError(type(value))


def _encode_name(name):
    """Prosody's data file names: every byte but letters and digits as %xx."""
    return "".join(chr(b) if chr(b).isalnum() and b < 128 else f"%{b:02x}"
                   for b in name.encode())


def _element(name, *children, **attr):
    return {"name": name, "attr": attr, **{i + 1: c for i, c in enumerate(children)}}


def _write(path, value):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as out:
        out.write("return " + lua(value) + ";\n")


def _field(name, *children, text=None):
    """One element of a story's content: a text, or children."""
    if text is not None:
        return {"name": name, "text": str(text)}
    return {"name": name, "children": list(children)}


def _story_fields(db, row, base):
    """What a story's kind shows, in the elements the client reads for that kind: the status
    text; the blog entry; the photo or photos and their album; the shared photo, album, note,
    link or video; the friend's activity and its link. Pictures are addresses the web half
    serves."""
    stype, number = row["stype"], row["post_id"].rsplit("_", 1)[-1]
    actor = row["actor"]

    def link(value):
        return value if not value or "://" in value else base + value

    def owner(uid):
        name = db.execute("SELECT name FROM users WHERE uid = ?", (uid,)).fetchone()
        return _field("owner", _field("name", text=name[0] if name else ""),
                      _field("id", text=uid))

    def photo(element, pid):
        """A photo by its id under both names ("id" in a single photo, "pid" in a list), its
        album's and its caption."""
        caption = db.execute("SELECT caption FROM photos WHERE pid = ?", (pid,)).fetchone()
        return _field(element, _field("image", text=f"{base}photo/{pid}.png"),
                      _field("bigImage", text=f"{base}photo/{pid}.png"),
                      _field("url", text=f"{base}video/{pid}"), _field("id", text=pid),
                      _field("pid", text=pid), _field("aid", text=pid[:-2]),
                      _field("digest", text=caption[0] if caption else ""))

    if stype == 502:
        status = [_field("raw", text=row["message"]), _field("title", text=row["message"])]
        forwarded = row["object_id"]  # "<owner>_<number>" of a forwarded status
        root = db.execute("SELECT s.actor, s.message, u.name FROM stories s JOIN users u "
                          "ON u.uid = s.actor WHERE s.post_id = ?",
                          (forwarded,)).fetchone() if forwarded else None
        if root:
            status += [_field("from", _field("id", text=root[0]), _field("name", text=root[2])),
                       _field("re", _field("id", text=forwarded.rsplit("_", 1)[-1]),
                              _field("title", text=root[1]), _field("raw", text=root[1])),
                       _field("web", _field("title", text=row["message"]))]
        return [_field("dID", text=number), _field("status", *status)]
    if stype == 601:
        return [_field("blogID", text=number),
                _field("blog", _field("title", text=row["name"]),
                       _field("url", text=f"{base}www/{actor}/posts/{number}"),
                       _field("id", text=number), _field("digest", text=row["description"]))]
    if 701 <= stype <= 704:
        pid = row["object_id"]
        aid = pid[:-2]
        album = [_field("title", text=row["name"]), _field("url", text=f"{base}www/{actor}")]
        if stype in (701, 704):
            album += [_field("aid", text=aid), photo("photo", pid), owner(actor)]
        else:
            pids = [r[0] for r in db.execute("SELECT pid FROM photos WHERE aid = ? ORDER BY pid",
                                             (aid,))][:3 if stype == 702 else 13]
            album += [_field("id", text=aid)]
            album += [photo("photo" if i == 0 else f"photo{i}", p) for i, p in enumerate(pids)]
        return [_field("pid", text=pid), _field("album", *album)]
    if stype in (102, 103, 104, 107, 110):
        share = [_field("id", text=number)]
        if stype in (103, 104):  # a photo with its album, or an album with its cover
            pid = row["object_id"]
            album = [_field("title", text=row["name"]), _field("url", text=link(row["link"])),
                     _field("id", text=pid[:-2])]
            album.append(photo("photo", pid) if stype == 103 else
                         _field("image", text=f"{base}photo/{pid}.png"))
            share.append(_field("album", *album, owner(int(pid[:-5]))))
        elif stype == 102:
            author, note = row["object_id"].split("_")
            share.append(_field("blog", _field("url", text=link(row["link"])),
                                _field("title", text=row["name"]), _field("id", text=note),
                                owner(int(author))))
        elif stype == 107:
            share.append(_field("shared_link", _field("eurl", text=row["link"]),
                                _field("title", text=row["name"])))
        else:
            share.append(_field("video", _field("image", text=link(row["picture"])),
                                _field("url", text=link(row["link"])),
                                # the page that plays it, as the video panel opens it
                                _field("displayurl", text=link(row["link"])),
                                _field("title", text=row["name"]),
                                owner(int(row["object_id"][:-5]))))
        share.append(_field("comment", text=row["message"]))
        return [_field("share", *share)]
    if 201 <= stype <= 206:
        word = activity.WORDS.get(stype, "befriend")

        def name_of(uid):
            name = db.execute("SELECT name FROM users WHERE uid = ?", (uid,)).fetchone()
            return name[0] if name else ""
        target, title, _ = activity.target(row, name_of, base)
        return [_field(word, _field(word + "_link", _field("eurl", text=target),
                                    _field("title", text=title)))]
    return []


class Prosody:
    def __init__(self, folder, domain, ports, cert, key, auth_file, app_id, namespace_prefix,
                 feed_domain, greeting_url=""):
        """`ports`: (token log-in port, password log-in port); `greeting_url`: the page of the
        greeting reminder pushed after each sign-on (empty: none)."""
        self.folder, self.domain, self.feed_domain = folder, domain, feed_domain
        self.greeting_url = greeting_url
        self.port, self.plain_port = ports
        self.cert, self.key = cert, key
        self.auth_file, self.app_id, self.prefix = auth_file, app_id, namespace_prefix
        self.process = None
        self.host_data = os.path.join(folder, "data", _encode_name(domain))

    def write_data(self, db):
        """Accounts, rosters and vCards of everyone in the data set, each account named by its
        user's chat node."""
        shutil.rmtree(os.path.join(self.folder, "data"), ignore_errors=True)
        users = {row["uid"]: row for row in db.execute("SELECT * FROM users")}
        for uid, user in users.items():
            _write(self._user_file("accounts", uid), {"password": user["password"]})
            photo = base64.b64encode(images.avatar(str(uid))).decode()
            _write(self._user_file("vcard", uid),
                   _element("vCard", _element("FN", user["name"]),
                            _element("NICKNAME", user["first_name"]),
                            _element("DESC", user["signature"]),
                            _element("PHOTO", _element("TYPE", "image/png"),
                                     _element("BINVAL", photo)),
                            xmlns="vcard-temp"))
        groups = {}
        for row in db.execute("SELECT m.uid, l.owner, l.name FROM friendlist_members m "
                              "JOIN friendlists l ON l.flid = m.flid"):
            groups.setdefault((row["owner"], row["uid"]), []).append(row["name"])
        rosters = {}
        for row in db.execute("SELECT uid, friend_uid FROM friends"):
            contact = users[row["friend_uid"]]
            item = {"subscription": "both", "name": contact["name"],
                    "groups": {g: True for g in groups.get((row["uid"], row["friend_uid"]), [])}}
            rosters.setdefault(row["uid"], {})[self.jid(row["friend_uid"])] = item
        for owner, items in rosters.items():
            _write(self._user_file("roster", owner), items)

    def jid(self, uid):
        return f"{data.chat_node(uid)}@{self.domain}"

    def _user_file(self, store, uid):
        return os.path.join(self.host_data, store, _encode_name(data.chat_node(uid)) + ".dat")

    def write_feed(self, db, base_url=""):
        """The stories and their comments as the feed module reads them: numbered from 1 in
        the order they were posted (the number of each story's post), each with its comments
        in theirs; then the notices. The feed
        names people as the chat does: an actor is the negated user id, a recipient the chat
        node; a commenter is the plain user id, as the client writes its own comments.

        A story's key is its post id, its sub-kind and its actor, so that the same post has the
        same key whether it comes from here or from the stream of the web side."""
        stories = []
        rows = db.execute("SELECT s.*, u.name AS actor_name FROM stories s "
                          "JOIN users u ON u.uid = s.actor ORDER BY created_time, post_id")
        for row in rows.fetchall():
            comments = [{"rid": 0, "fromid": c["fromid"], "text": c["text"], "time": c["time"]}
                        for c in db.execute("SELECT fromid, text, time FROM comments "
                                            "WHERE post_id = ? ORDER BY time, comment_id",
                                            (row["post_id"],))]
            stories.append({"id": len(stories) + 1, "actor": -row["actor"],
                            "biz": f"{row['post_id']}_{row['stype']}_{-row['actor']}",
                            "actor_name": row["actor_name"], "type": row["type"],
                            "stype": row["stype"], "time": row["created_time"],
                            "resource": row["post_id"],
                            "title": row["message"] or row["name"] or "",
                            "fields": _story_fields(db, row, base_url),
                            "comments": comments})
        rid = 0
        for story in stories:
            for comment in story["comments"]:
                rid += 1
                comment["rid"] = rid
        # The account's notifications as notices, numbered from 1 oldest first: notice n has
        # the id -n and points at its story through its link, the story's page.
        notices = []
        for row in db.execute("SELECT n.*, u.name AS sender_name FROM notifications n "
                              "JOIN users u ON u.uid = n.sender "
                              "ORDER BY created_time, notification_id"):
            notices.append({"number": len(notices) + 1,
                            "recipient": data.chat_node(row["recipient"]),
                            "actor": -row["sender"], "actor_name": row["sender_name"],
                            "time": row["created_time"], "resource": row["object_id"],
                            "title": row["title"], "link": f"{base_url}www{row['link']}"})
        _write(os.path.join(self.folder, "feed.lua"), {"stories": stories, "notices": notices})

    def write_config(self):
        def s(text):
            return lua(str(text))
        config = f"""
pidfile = {s(os.path.join(self.folder, "prosody.pid"))}
data_path = {s(os.path.join(self.folder, "data"))}
plugin_paths = {{ {s(MODULES)} }}
daemonize = false
run_as_root = true
log = {{ {{ levels = {{ min = "info" }}, to = "file", filename = {s(os.path.join(self.folder, "prosody.log"))} }} }}
interfaces = {{ "127.0.0.1" }}
c2s_ports = {{ {self.port}, {self.plain_port} }}
c2s_interfaces = {{ "127.0.0.1" }}
s2s_ports = {{ }}
c2s_direct_tls_ports = {{ }}
http_ports = {{ }}
https_ports = {{ }}
modules_enabled = {{ "roster"; "saslauth"; "tls"; "disco"; "ping"; "vcard"; "presence";
  "message"; "iq"; "offline"; "private"; "blocklist"; "smacks"; "zarn_service"; "zarn_feed" }}
modules_disabled = {{ "s2s" }}
authentication = "zarn"
storage = "internal"
c2s_require_encryption = true
allow_unencrypted_plain_auth = false
ssl = {{ certificate = {s(self.cert)}; key = {s(self.key)}; }}
zarn_auth_file = {s(self.auth_file)}
zarn_app_id = {s(self.app_id)}
zarn_plain_port = {self.plain_port}
zarn_namespace_prefix = {s(self.prefix)}
zarn_feed_domain = {s(self.feed_domain)}
zarn_feed_data = {s(os.path.join(self.folder, "feed.lua"))}
zarn_feed_log = {s(os.path.join(self.folder, "feed-requests.log"))}
zarn_greeting_url = {s(self.greeting_url)}
VirtualHost {s(self.domain)}
Component {s("conference." + self.domain)} "muc"
  muc_room_default_public = true
  muc_room_default_persistent = true
  restrict_room_creation = false
"""
        path = os.path.join(self.folder, "prosody.cfg.lua")
        with open(path, "w", encoding="utf-8") as out:
            out.write(config)
        return path

    def start(self):
        config = self.write_config()
        os.makedirs(os.path.join(self.folder, "certs"), exist_ok=True)  # Prosody looks there
        log = open(os.path.join(self.folder, "prosody.out"), "wb")
        self.process = subprocess.Popen(["prosody", "--config", config, "-F"], cwd=self.folder,
                                        stdin=subprocess.DEVNULL, stdout=log,
                                        stderr=subprocess.STDOUT)
        log.close()

    def running(self):
        return self.process is not None and self.process.poll() is None

    def stop(self):
        if self.running():
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
