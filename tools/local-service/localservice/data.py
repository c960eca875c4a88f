"""The demo data set: people, friends, lists, rooms, stories, comments, likes, photos and
notifications in one sqlite3 database that every interface reads and writes."""
import hashlib
import os
import random
import secrets
import sqlite3
import time

from . import activity, images

DEMO_UID = 100000
DEMO_NAME = "Demo User"
DEMO_PASSWORD = "demo-password"  # PLAIN log-ins of the demo account; the README names it
FIRST_FRIEND_UID = 100001
STRANGER_UID = 190000  # not a friend; sends the demo user a friend request

# The album of 40 photos of the first friend and which of its photos differ from the rest; the
# photo of the demo user's album whose big picture is missing (its address answers 404).
BIG_ALBUM_SIZE = 40
PORTRAIT_PHOTO, FRAMED_PHOTO = 5, 7
NO_BIG_PHOTO = f"{DEMO_UID * 1000 + 1}02"

SCHEMA = """
CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT);
CREATE TABLE users(uid INTEGER PRIMARY KEY, name TEXT, first_name TEXT, last_name TEXT,
  sex TEXT, locale TEXT, signature TEXT, show TEXT, online INTEGER, password TEXT,
  birthday TEXT, hometown TEXT, company TEXT, title TEXT, email TEXT);
CREATE TABLE friends(uid INTEGER, friend_uid INTEGER, PRIMARY KEY(uid, friend_uid));
CREATE TABLE friendlists(flid INTEGER PRIMARY KEY, owner INTEGER, name TEXT);
CREATE TABLE friendlist_members(flid INTEGER, uid INTEGER, PRIMARY KEY(flid, uid));
CREATE TABLE rooms(room TEXT PRIMARY KEY, name TEXT, topic TEXT);
CREATE TABLE room_members(room TEXT, uid INTEGER, PRIMARY KEY(room, uid));
CREATE TABLE stories(post_id TEXT PRIMARY KEY, actor INTEGER, target INTEGER, type INTEGER,
  stype INTEGER, message TEXT, name TEXT, description TEXT, link TEXT, picture TEXT,
  object_id TEXT, created_time INTEGER, updated_time INTEGER);
CREATE TABLE comments(comment_id TEXT PRIMARY KEY, post_id TEXT, fromid INTEGER, text TEXT,
  time INTEGER);
CREATE TABLE likes(post_id TEXT, uid INTEGER, time INTEGER, PRIMARY KEY(post_id, uid));
CREATE TABLE albums(aid TEXT PRIMARY KEY, owner INTEGER, name TEXT, description TEXT,
  created INTEGER, cover_pid TEXT);
CREATE TABLE photos(pid TEXT PRIMARY KEY, aid TEXT, owner INTEGER, caption TEXT,
  created INTEGER, width INTEGER, height INTEGER, shape TEXT, number INTEGER, big INTEGER);
CREATE TABLE notifications(notification_id TEXT PRIMARY KEY, recipient INTEGER,
  sender INTEGER, title TEXT, link TEXT, object_id TEXT, object_type TEXT,
  created_time INTEGER, updated_time INTEGER, is_unread INTEGER);
CREATE TABLE statuses(status_id TEXT PRIMARY KEY, uid INTEGER, message TEXT, time INTEGER);
CREATE TABLE friend_requests(uid_from INTEGER, uid_to INTEGER, time INTEGER, message TEXT,
  PRIMARY KEY(uid_from, uid_to));
CREATE TABLE tokens(token TEXT PRIMARY KEY, uid INTEGER, app_id TEXT, issued INTEGER,
  expires INTEGER);
CREATE TABLE sessions(session_key TEXT PRIMARY KEY, uid INTEGER, issued INTEGER);
"""

ENGLISH = ["Alice Walker", "Ben Carter", "Chloe Evans", "Daniel Brooks", "Emma Hughes",
           "Felix Turner", "Grace Bennett", "Henry Collins", "Isla Morgan", "Jack Reed",
           "Kate Foster", "Liam Parker", "Mia Sullivan", "Noah Price", "Olivia Ward",
           "Peter Hayes", "Quinn Russell", "Ruby Griffin", "Sam Fisher", "Tara Kelly",
           "Umar Shah", "Vera Long", "Will Barnes", "Xenia Ross", "Yusuf Patel"]
CHINESE = ["王小明", "李静", "张伟", "刘洋", "陈晨", "杨帆", "赵雪", "黄磊", "周婷", "吴昊",
           "徐丽", "孙涛", "马云飞", "朱琳", "胡斌", "郭晓", "何欣", "高远", "林悦", "罗杰",
           "梁爽", "宋佳", "郑凯", "谢敏", "韩冰"]
GROUPS = ["Friends", "Colleagues", "Family", "同学"]
SIGNATURES = ["At the seaside this week", "忙，勿扰", "Reading: The Name of the Wind",
              "新年快乐！", "Back on Monday", "Coffee first", "周末去爬山", "Listening to jazz",
              "", "Working from home today"]
STATUS_TEXTS = ["Just finished a 10k run!", "今天天气真好。", "Anyone up for board games tonight?",
                "New job starts Monday — wish me luck.", "周末和家人去了海边。",
                "Finally fixed that bug.", "推荐一本好书：《三体》", "Rainy day, hot tea."]
LINKS = [("Ten tips for better sleep", "http://news.example.net/sleep"),
         ("How to brew pour-over coffee", "http://food.example.net/coffee"),
         ("城市骑行指南", "http://bike.example.net/guide")]
COMMENTS = ["Nice!", "哈哈，太好了", "Looks great", "Congrats!", "同意", "Where is this?",
            "Love it", "👍"]
ROOMS = [("lunch", "Lunch crew", "Where do we eat today?"),
         ("project", "项目讨论", "Release planning")]

# Story kinds of the data set: (type, sub-type).
STATUS, PHOTO, SHARE, BLOG, FRIEND = (5, 502), (7, 701), (1, 103), (6, 601), (2, 201)
# The sub-types each kind takes in turn, one more at each round of kinds, so that every shipped
# sub-type has stories: one photo, three, an album, a photo of an album; a shared link, photo,
# video, album and note; a liked link, a played game, an updated profile, a changed picture, a
# new friend, four new friends.
VARIANTS = {PHOTO: [701, 702, 703, 704], SHARE: [107, 103, 110, 104, 102],
            FRIEND: [205, 201, 202, 203, 204, 206]}
GAMES = [("Word Puzzle", "games"), ("数独", "games")]


def _password(uid):
    return DEMO_PASSWORD if uid == DEMO_UID else secrets.token_hex(12)


def create(path, friends=40, stories=50, seed=7):
    """Writes a fresh data set to `path` (replacing what is there)."""
    if os.path.exists(path):
        os.remove(path)
    rng = random.Random(seed)
    now = int(time.time())
    db = sqlite3.connect(path)
    db.executescript(SCHEMA)
    db.execute("INSERT INTO meta VALUES('friends', ?), ('stories', ?)", (friends, stories))

    def add_user(uid, name, online):
        parts = name.split(" ")
        first, last = (parts[0], parts[-1]) if len(parts) > 1 else (name[1:], name[:1])
        db.execute("INSERT INTO users VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                   (uid, name, first, last, rng.choice(["male", "female"]),
                    "zh_CN" if len(parts) == 1 else "en_US", rng.choice(SIGNATURES),
                    rng.choice(["", "away", "dnd", "chat"]), online, _password(uid),
                    f"{rng.randint(1, 12):02d}/{rng.randint(1, 28):02d}",
                    rng.choice(["Beijing", "Shanghai", "London", "Berlin", "Toronto"]),
                    "Example Co.", rng.choice(["Engineer", "Designer", "Manager", "工程师"]),
                    f"user{uid}@mail.example.net"))

    add_user(DEMO_UID, DEMO_NAME, 0)
    friend_uids = []
    for index in range(friends):
        pool = ENGLISH if index % 2 == 0 else CHINESE
        name = pool[(index // 2) % len(pool)]
        if index >= 2 * len(pool):
            name += f" {index // (2 * len(pool)) + 1}"
        uid = FIRST_FRIEND_UID + index
        add_user(uid, name, 1 if index < 4 else 0)  # the first four are the online peers
        friend_uids.append(uid)
        db.execute("INSERT INTO friends VALUES(?,?),(?,?)", (DEMO_UID, uid, uid, DEMO_UID))
    add_user(STRANGER_UID, "Sophie Lambert", 1)
    db.execute("INSERT INTO friend_requests VALUES(?,?,?,?)",
               (STRANGER_UID, DEMO_UID, now - 3600, "We met at the conference"))

    for flid, name in enumerate(GROUPS, start=1):
        db.execute("INSERT INTO friendlists VALUES(?,?,?)", (flid, DEMO_UID, name))
    for index, uid in enumerate(friend_uids):
        db.execute("INSERT INTO friendlist_members VALUES(?,?)", (index % len(GROUPS) + 1, uid))

    for room, name, topic in ROOMS:
        db.execute("INSERT INTO rooms VALUES(?,?,?)", (room, name, topic))
        for uid in [DEMO_UID] + friend_uids[:4]:
            db.execute("INSERT INTO room_members VALUES(?,?)", (room, uid))

    people = [DEMO_UID] + friend_uids
    # Who writes the stories and sends the notifications: the friends, or the user alone when
    # the data set has none.
    actors = friend_uids or [DEMO_UID]
    for owner in people[:12]:
        aid = str(owner * 1000 + 1)
        db.execute("INSERT INTO albums VALUES(?,?,?,?,?,?)",
                   (aid, owner, rng.choice(["Holiday", "周末", "Hiking", "Family"]),
                    "Photos of the trip", now - rng.randint(10, 90) * 86400, f"{aid}01"))
        for n in range(1, 5):
            _add_photo(db, f"{aid}{n:02d}", aid, owner, rng.choice(["", "Sunset", "山顶的风景"]),
                       now - rng.randint(1, 60) * 86400, n,
                       big=0 if f"{aid}{n:02d}" == NO_BIG_PHOTO else 1)

    kinds = [STATUS, STATUS, PHOTO, SHARE, BLOG, FRIEND]
    blogs = {}  # story index -> post id of the blog stories
    for n in range(stories):
        actor = rng.choice(actors)
        kind = kinds[n % len(kinds)]
        variants = VARIANTS.get(kind, [kind[1]])
        stype = variants[(n // len(kinds)) % len(variants)]
        created = now - n * 1800 - rng.randint(0, 900)
        # Numbered oldest first, as the chat side's feed numbers its stories: a story has one
        # number on both sides, and its comments are those of its own post.
        post_id = f"{actor}_{stories - n}"
        message, name, description, link, picture, object_id = "", "", "", "", "", ""
        if kind == STATUS:
            message = rng.choice(STATUS_TEXTS)
            db.execute("INSERT INTO statuses VALUES(?,?,?,?)", (post_id, actor, message, created))
        elif kind == PHOTO:
            owner = rng.choice(people[:12])
            object_id = f"{owner * 1000 + 1}{rng.randint(1, 4):02d}"
            name, message, picture = "Holiday", "New photos", f"photo/{object_id}.png"
            actor = owner if owner != DEMO_UID else actor
        elif kind == SHARE:
            name, link = rng.choice(LINKS)
            message = "Worth a read"
            if stype == 102:  # the note of the blog story one round of kinds before
                note_id = blogs.get(n - len(kinds) + 1)
                if note_id:
                    name, object_id = "我的周末", note_id
                    link = "www/{}/posts/{}".format(*note_id.split("_"))
                else:
                    stype = 107
            elif stype != 107:  # a shared photo, video or album shows a photo of the data set
                album_owner = people[n % min(12, len(people))]
                object_id = f"{album_owner * 1000 + 1}01"
                picture = f"photo/{object_id}.png"
                name = "Sunset timelapse" if stype == 110 else "Holiday"
                link = f"video/{object_id}" if stype == 110 else f"www/{album_owner}"
        elif kind == BLOG:
            name, description = "我的周末", "A short note about a long walk by the river."
        else:
            other = rng.choice(actors)
            if stype in activity.BEFRIEND:
                friends = _new_friends(actors, actor, other,
                                       activity.SEVERAL_FRIENDS if stype == 206 else 1)
                if stype == 206 and len(friends) < activity.SEVERAL_FRIENDS:
                    stype, friends = 205, friends[:1]  # too few friends for a story of several
                name = "are now friends"
                object_id = ",".join(str(uid) for uid in friends)
            elif stype == 201:
                name, link = LINKS[n % len(LINKS)]
            elif stype == 202:
                name, game = GAMES[n % len(GAMES)]
                link = f"apps/{game}"
            elif stype == 203:
                name, link = "profile", f"www/{actor}"
            else:
                name, link, picture = "profile picture", f"www/{actor}", f"picture/{actor}.png"
        post_id = f"{actor}_{stories - n}"  # a photo story is its owner's post
        if kind == BLOG:
            blogs[n] = post_id
        db.execute("INSERT INTO stories VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)",
                   (post_id, actor, actor, kind[0], stype, message, name, description, link,
                    picture, object_id, created, created))
        for c in range(rng.randint(0, 3)):
            db.execute("INSERT INTO comments VALUES(?,?,?,?,?)",
                       (f"{post_id}_{c + 1}", post_id, rng.choice(people), rng.choice(COMMENTS),
                        created + 60 * (c + 1)))
        for uid in rng.sample(people, min(len(people), rng.randint(0, 5))):
            db.execute("INSERT INTO likes VALUES(?,?,?)", (post_id, uid, created + 30))

    if friend_uids:
        _add_big_album(db, friend_uids[0], now)
    _make_forwards(db)

    for n in range(8):
        add_notification(db, DEMO_UID, now - n * 5400, rng, unread=n < 3, story_index=n)
    db.commit()
    db.close()


# What a notification says after its sender's name; "{actor}" is the story's author.
NOTIFICATION_TITLES = ["commented on {actor}'s post.", "likes {actor}'s post.",
                       "回复了{actor}的动态。"]


def _new_friends(actors, actor, first, count):
    """`count` people the actor becomes friends with, from `first` on in the order of `actors`
    (no rng draws, so the rest of the data set stays as it was); the actor only when the set
    has nobody else."""
    start = actors.index(first)
    others = [uid for uid in actors[start:] + actors[:start] if uid != actor]
    return others[:count] or [first]


def add_notification(db, recipient, when, rng, unread=True, story_index=None):
    """A notification for `recipient` about a story of the data set, from a friend (or the user, who has none): its
    object is the story's post id and its link the story's page. `story_index` picks the
    story (0: the newest); none picks one at random. Answers the new row's id."""
    stories = [row[0] for row in db.execute(
        "SELECT post_id FROM stories ORDER BY created_time DESC, post_id")]
    senders = [row[0] for row in db.execute(
        "SELECT friend_uid FROM friends WHERE uid = ? ORDER BY friend_uid", (recipient,))]
    # A user without friends is told of their own stories.
    sender = rng.choice(senders) if senders else recipient
    if stories:
        post_id = stories[story_index % len(stories)] if story_index is not None \
            else rng.choice(stories)
        actor, number = post_id.split("_", 1)
        actor_name = db.execute("SELECT name FROM users WHERE uid = ?", (int(actor),)) \
            .fetchone()[0]
        link = f"/{actor}/posts/{number}"
    else:
        post_id, actor_name, link = "", "you", f"/{recipient}"
    count = db.execute("SELECT COUNT(*) FROM notifications").fetchone()[0]
    notification_id = f"notif_{count + 1}"
    title = rng.choice(NOTIFICATION_TITLES).format(actor=actor_name)
    db.execute("INSERT INTO notifications VALUES(?,?,?,?,?,?,?,?,?,?)",
               (notification_id, recipient, sender, title, link, post_id, "stream", when, when,
                1 if unread else 0))
    return notification_id


def big_album_aid(owner=FIRST_FRIEND_UID):
    return str(owner * 1000 + 2)


def _add_photo(db, pid, aid, owner, caption, created, number, shape="landscape", big=1):
    """A photo in its three sizes (images.PHOTO_SIZES); width and height are its picture's."""
    width, height = images.photo_size("normal", shape)
    db.execute("INSERT INTO photos VALUES(?,?,?,?,?,?,?,?,?,?)",
               (pid, aid, owner, caption, created, width, height, shape, number, big))


# What a forwarding client writes in front of the forwarded status, and the words of the two
# demo forwards.
FORWARD_MARKER = "Transfer from"
FORWARD_WORDS = ["So true! ", "还记得这个吗？"]


def _make_forwards(db):
    """Turns two of the friends' newest statuses into forwards of older ones, kept as status.set
    keeps a forward (the forwarded status's "<owner>_<number>" as the story's object): one of
    another friend's status, and one of the friend's own older status. No rng draws, and the
    number of stories stays."""
    rows = db.execute("SELECT s.post_id, s.actor, s.message, u.name FROM stories s "
                      "JOIN users u ON u.uid = s.actor WHERE s.stype = 502 AND s.actor != ? "
                      "ORDER BY s.created_time DESC", (DEMO_UID,)).fetchall()
    chosen = []
    if rows:
        other = next((r for r in rows[1:] if r[1] != rows[0][1]), None)
        if other:
            chosen.append((rows[0], other))
    taken = {post for pair in chosen for post in (pair[0][0], pair[1][0])}
    for i, newer in enumerate(rows):
        own = next((r for r in rows[i + 1:] if r[1] == newer[1] and r[0] not in taken), None)
        if newer[0] not in taken and own:
            chosen.append((newer, own))
            break
    for (post_id, actor, _, _), (root_id, root_actor, root_text, root_name) in chosen:
        message = FORWARD_WORDS[1 if actor == root_actor else 0] + \
            f"{FORWARD_MARKER}{root_name}:{root_text}"
        db.execute("UPDATE stories SET message = ?, object_id = ? WHERE post_id = ?",
                   (message, root_id, post_id))
        db.execute("UPDATE statuses SET message = ? WHERE status_id = ?", (message, post_id))


def _add_big_album(db, owner, now):
    """Photo 5 is a portrait and photo 7 lies in a white frame. No rng draws: the rest of the
    data set stays as it was."""
    aid = big_album_aid(owner)
    db.execute("INSERT INTO albums VALUES(?,?,?,?,?,?)",
               (aid, owner, "Seaside 海边", "Forty photos of a week by the sea", now - 7 * 86400,
                f"{aid}01"))
    for n in range(1, BIG_ALBUM_SIZE + 1):
        shape = "portrait" if n == PORTRAIT_PHOTO else "framed" if n == FRAMED_PHOTO else \
            "landscape"
        _add_photo(db, f"{aid}{n:02d}", aid, owner, f"Day {(n - 1) // 6 + 1}, photo {n}",
                   now - 7 * 86400 + n * 3600, n, shape)


def open_db(path):
    db = sqlite3.connect(path, check_same_thread=False, isolation_level=None)
    db.row_factory = sqlite3.Row
    return db


def stored_size(path):
    """(friends, stories) of the data set at `path`, or None when there is none."""
    if not os.path.exists(path):
        return None
    db = sqlite3.connect(path)
    try:
        rows = dict(db.execute("SELECT key, value FROM meta"))
        return int(rows["friends"]), int(rows["stories"])
    except (sqlite3.Error, KeyError, ValueError):
        return None
    finally:
        db.close()


def chat_node(uid):
    """The chat account of a user: the service names it by the user id with a leading "-"
    (the web side and the data set keep the plain id)."""
    return f"-{uid}"


def avatar_seed(uid):
    return hashlib.sha1(str(uid).encode()).hexdigest()
