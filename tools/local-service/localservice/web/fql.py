"""FQL: "SELECT columns FROM table WHERE condition [ORDER BY ...] [LIMIT n]" over the data set.

A query is taken apart into tokens and rebuilt as SQL from known tables and columns only;
every literal becomes a bound parameter, so no text of the query reaches sqlite3 as SQL."""
import json
import re
import time

from . import fql_known
from .http import json_response

# FQL table -> (SQL source, {FQL column: SQL expression}).
TABLES = {
    "user": ("users", {"uid": "uid", "name": "name", "first_name": "first_name",
                       "last_name": "last_name", "sex": "sex", "locale": "locale",
                       "status": "signature", "online_presence":
                       "CASE online WHEN 1 THEN 'active' ELSE 'offline' END",
                       "pic_square": "'picture/' || uid || '.png'",
                       "pic_small": "'picture/' || uid || '.png'",
                       "pic_big": "'picture/' || uid || '.png'",
                       "pic": "'picture/' || uid || '.png'",
                       "username": "CAST(uid AS TEXT)",
                       "profile_url": "'profile.php?id=' || uid",
                       "birthday": "birthday", "hometown_location": "hometown",
                       "work": "company", "email": "email"}),
    "friend": ("friends", {"uid1": "uid", "uid2": "friend_uid"}),
    "friendlist": ("friendlists", {"flid": "flid", "owner": "owner", "name": "name",
                                   "type": "'user_created'"}),
    # The demo world has no subscriptions and no pages: the client's friends query still asks.
    "subscription": ("(SELECT 0 AS subscriber_id, 0 AS subscribed_id WHERE 0)",
                     {"subscriber_id": "subscriber_id", "subscribed_id": "subscribed_id"}),
    "page": ("(SELECT 0 AS page_id, '' AS name WHERE 0)",
             {"page_id": "page_id", "name": "name", "username": "name", "pic_small": "name",
              "pic_big": "name", "pic_square": "name", "pic": "name", "page_url": "name"}),
    "page_fan": ("(SELECT 0 AS page_id, 0 AS uid WHERE 0)", {"page_id": "page_id", "uid": "uid"}),
    "friendlist_member": ("friendlist_members", {"flid": "flid", "uid": "uid"}),
    "friend_request": ("friend_requests", {"uid_from": "uid_from", "uid_to": "uid_to",
                                           "time": "time", "message": "message"}),
    "stream": ("stories", {"post_id": "post_id", "actor_id": "actor", "source_id": "actor",
                           "target_id": "target", "type": "type", "stype": "stype",
                           "message": "message", "created_time": "created_time",
                           "updated_time": "updated_time", "attachment_name": "name",
                           "permalink": "link",
                           "comment_count":
                           "(SELECT COUNT(*) FROM comments c WHERE c.post_id = stories.post_id)",
                           "like_count":
                           "(SELECT COUNT(*) FROM likes l WHERE l.post_id = stories.post_id)"}),
    "comment": ("comments", {"id": "comment_id", "post_id": "post_id", "fromid": "fromid",
                             "text": "text", "time": "time"}),
    "like": ("likes", {"post_id": "post_id", "object_id": "post_id", "user_id": "uid",
                       "time": "time"}),
    "album": ("albums", {"aid": "aid", "object_id": "aid", "owner": "owner", "name": "name",
                         "description": "description", "created": "created",
                         "cover_pid": "cover_pid",
                         "size": "(SELECT COUNT(*) FROM photos p WHERE p.aid = albums.aid)"}),
    "photo": ("photos", {"pid": "pid", "object_id": "pid", "aid": "aid", "owner": "owner",
                         "caption": "caption", "created": "created", "width": "width",
                         "height": "height", "src_small": "'photo/' || pid || '_small.png'",
                         "src": "'photo/' || pid || '.png'",
                         "src_big": "'photo/' || pid || '_big.png'"}),
    # Newest first. The title starts with the sender's name (without a space before a Chinese
    # text); the link is the story's page on the web site.
    "notification": ("(SELECT * FROM notifications ORDER BY updated_time DESC, "
                     "notification_id)", {"notification_id": "notification_id",
                                       "recipient_id": "recipient", "sender_id": "sender",
                                       "title_text":
                                       "(SELECT name FROM users u WHERE u.uid = sender) || "
                                       "CASE WHEN unicode(title) < 128 THEN ' ' ELSE '' END || "
                                       "title",
                                       "href": "'www' || link",
                                       "icon_url": "'icons/' || object_type || '.png'",
                                       "object_id": "object_id", "object_type": "object_type",
                                       "created_time": "created_time",
                                       "updated_time": "updated_time",
                                       "is_unread": "is_unread"}),
    "status": ("statuses", {"status_id": "status_id", "uid": "uid", "message": "message",
                            "time": "time"}),
}

# The columns whose values are addresses: the data set keeps the web half's own pictures and
# pages relative, and they are answered whole, as the service always sends them.
ADDRESS_COLUMNS = {"pic_square", "pic_small", "pic_big", "pic", "profile_url", "page_url",
                   "permalink", "href", "icon_url", "src_small", "src", "src_big"}

TOKEN = re.compile(r"""\s*(?:(?P<number>\d+)|(?P<string>'(?:[^'\\]|\\.)*'|"(?:[^"\\]|\\.)*")
                   |(?P<word>[A-Za-z_][A-Za-z_0-9]*)|(?P<op><=|>=|!=|<>|=|<|>|\(|\)|,|\*))""",
                   re.X)
KEYWORDS = {"SELECT", "FROM", "WHERE", "AND", "OR", "NOT", "IN", "ORDER", "BY", "ASC", "DESC",
            "LIMIT", "OFFSET"}


class FqlError(Exception):
    pass


def tokenize(text):
    tokens, pos = [], 0
    text = text.strip()
    while pos < len(text):
        match = TOKEN.match(text, pos)
        if not match or match.end() == pos:
            raise FqlError(f"Parser error: unexpected '{text[pos:pos + 10]}' at position {pos}.")
        kind = match.lastgroup
        value = match.group(kind)
        if kind == "string":
            value = re.sub(r"\\(.)", r"\1", value[1:-1])
        elif kind == "word" and value.upper() in KEYWORDS:
            kind, value = "keyword", value.upper()
        tokens.append((kind, value))
        pos = match.end()
    return tokens


class _Parser:
    def __init__(self, tokens, viewer):
        self.tokens, self.pos, self.viewer = tokens, 0, viewer

    def peek(self):
        return self.tokens[self.pos] if self.pos < len(self.tokens) else (None, None)

    def take(self, kind=None, value=None):
        token = self.peek()
        if token[0] is None or (kind and token[0] != kind) or (value and token[1] != value):
            raise FqlError(f"Parser error: expected {value or kind}, got '{token[1]}'.")
        self.pos += 1
        return token

    def accept(self, value):
        if self.peek()[1] == value:
            self.pos += 1
            return True
        return False

    def select(self):
        """(SQL, parameters, output column names) of one SELECT."""
        self.take("keyword", "SELECT")
        names = [self.take("word")[1]]
        while self.accept(","):
            names.append(self.take("word")[1])
        self.take("keyword", "FROM")
        table = self.take("word")[1]
        if table not in TABLES:
            raise FqlError(f"Unknown table: {table}")
        source, columns = TABLES[table]
        for name in names:
            if name not in columns:
                raise FqlError(f"{name} is not a member of the {table} table.")
        self.columns = columns
        params = []
        sql = "SELECT " + ", ".join(f"{columns[n]} AS {n}" for n in names) + f" FROM {source}"
        if self.accept("WHERE"):
            sql += " WHERE " + self.condition(params)
        else:
            raise FqlError("Your statement is not indexable. The WHERE clause must contain an "
                           "indexable column.")
        if self.accept("ORDER"):
            self.take("keyword", "BY")
            column = self.column()
            sql += f" ORDER BY {column}"
            if self.peek()[1] in ("ASC", "DESC"):
                sql += " " + self.take()[1]
        if self.accept("LIMIT"):
            sql += " LIMIT ?"
            params.append(int(self.take("number")[1]))
            if self.accept(",") or self.accept("OFFSET"):
                params.append(int(self.take("number")[1]))
                sql += " OFFSET ?"
        return sql, params, names

    def column(self):
        name = self.take("word")[1]
        if name not in self.columns:
            raise FqlError(f"Unknown column: {name}")
        return self.columns[name]

    def condition(self, params):
        parts = [self.conjunction(params)]
        while self.accept("OR"):
            parts.append(self.conjunction(params))
        return " OR ".join(parts)

    def conjunction(self, params):
        parts = [self.comparison(params)]
        while self.accept("AND"):
            parts.append(self.comparison(params))
        return " AND ".join(parts)

    def comparison(self, params):
        if self.accept("NOT"):
            return "NOT " + self.comparison(params)
        if self.accept("("):
            inner = self.condition(params)
            self.take("op", ")")
            return f"({inner})"
        left = self.operand(params)
        if self.accept("IN"):
            self.take("op", "(")
            if self.peek()[1] == "SELECT":
                outer = self.columns
                sql, inner_params, names = self.select()
                self.columns = outer
                if len(names) != 1:
                    raise FqlError("A sub-query selects one column.")
                params.extend(inner_params)
                self.take("op", ")")
                return f"{left} IN ({sql})"
            values = [self.operand(params)]
            while self.accept(","):
                values.append(self.operand(params))
            self.take("op", ")")
            return f"{left} IN ({', '.join(values)})"
        op = self.take("op")[1]
        if op not in ("=", "!=", "<>", "<", ">", "<=", ">="):
            raise FqlError(f"Unexpected operator {op}")
        return f"{left} {op} {self.operand(params)}"

    def operand(self, params):
        kind, value = self.peek()
        if kind in ("number", "string"):
            self.pos += 1
            params.append(int(value) if kind == "number" else value)
            return "?"
        if kind == "word" and value == "me":
            self.pos += 1
            self.take("op", "(")
            self.take("op", ")")
            params.append(self.viewer)
            return "?"
        return self.column()


def run_query(ctx, query, viewer):
    tokens = tokenize(query)
    parser = _Parser(tokens, viewer)
    sql, params, _ = parser.select()
    if parser.pos != len(tokens):
        raise FqlError(f"Parser error: unexpected '{tokens[parser.pos][1]}'.")
    rows = ctx.query(sql, params)
    for row in rows:
        for key in ADDRESS_COLUMNS.intersection(row):
            row[key] = ctx.link(row[key])
    return rows


def run_one(ctx, query, viewer, results):
    """A query the client's requests send, by its exact text, or else one the reader takes."""
    known = fql_known.answer(ctx, query, viewer, results)
    return known if known is not None else run_query(ctx, query, viewer)


def add_routes(router, ctx):
    def fql(request, _):
        if ctx.slow_fql:
            time.sleep(ctx.slow_fql)  # a slow service: the client must not ask again meanwhile
        viewer = ctx.token_owner(request.access_token())
        if viewer is None:
            return json_response({"error": {"message": "Invalid OAuth access token.",
                                            "type": "OAuthException", "code": 190}}, 400)
        query = request.param("q")
        try:
            if query.lstrip().startswith("{"):  # a multi-query: {"name": "SELECT ...", ...}
                named = json.loads(query)
                results = {}
                # Queries that read another's results ("#name") run after the others.
                for name in sorted(named, key=lambda n: fql_known.reads_earlier(named[n])):
                    results[name] = run_one(ctx, named[name], viewer, results)
                return json_response({"data": [
                    {"name": name, "fql_result_set": results[name]} for name in named]})
            return json_response({"data": run_one(ctx, query, viewer, {})})
        except (FqlError, ValueError) as error:
            return json_response({"error": {"message": str(error), "type": "OAuthException",
                                            "code": 601}}, 400)

    router.add("GET POST", r"/fql", fql)
