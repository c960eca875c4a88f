"""What every web interface shares: the data set, the service's identifiers, the tokens and the
request log."""
import hashlib
import json
import os
import secrets
import threading
import time

from .. import data

TOKEN_LIFETIME = 60 * 24 * 3600
# Values the request log masks: what would let a reader of the log act as the user or the app.
SECRET_PARAMS = {"access_token", "client_secret", "oauth_token", "fb_exchange_token",
                 "session_key", "sig", "password", "secret"}


class Context:
    def __init__(self, db_path, settings, auth_file, report_file, request_log=None):
        self.db = data.open_db(db_path)
        self.settings = settings  # the identifiers written to the zarn settings fragment
        self.auth_file = auth_file
        self.report_file = report_file
        self.request_log = request_log
        self.lock = threading.RLock()  # one writer at a time; sqlite3 shared across threads
        self.base_url = ""  # "https://127.0.0.1:PORT/", set once the server knows its port
        self.state_folder = os.path.dirname(os.path.abspath(db_path))
        self.slow_fql = 0.0  # seconds every FQL answer waits (--slow-fql)
        self.update_offer = None  # what the update server answers (web.update.Offer)
        self.hostile_skins = False  # the stock-skin index offers refused skins (--hostile-skins)
        self.last_seen = {}  # uid -> monotonic time of the last request with the user's token
        # The photos' pictures, each drawn on its first request (images.photo_file).
        self.picture_folder = os.path.join(self.state_folder, "pictures")
        with self.lock:
            for row in self.db.execute("SELECT uid FROM users"):
                if not self.db.execute("SELECT 1 FROM sessions WHERE uid = ?",
                                       (row["uid"],)).fetchone():
                    self.db.execute("INSERT INTO sessions VALUES(?,?,?)",
                                    (secrets.token_hex(16), row["uid"], int(time.time())))
        self.write_auth_file()

    def switched_on(self, name):
        """A switch a test turns on by making the file `name` in the state folder."""
        return os.path.exists(os.path.join(self.state_folder, name))

    def link(self, value):
        """A stored link as an address: the data set keeps its own pages relative."""
        if not value or "://" in value:
            return value or ""
        return self.base_url + value

    def query(self, sql, params=()):
        with self.lock:
            return [dict(row) for row in self.db.execute(sql, params)]

    def one(self, sql, params=()):
        rows = self.query(sql, params)
        return rows[0] if rows else None

    def execute(self, sql, params=()):
        with self.lock:
            return self.db.execute(sql, params)

    # -- tokens and sessions ------------------------------------------------------------------

    def issue_token(self, uid):
        token = "ZL" + secrets.token_urlsafe(40).replace("-", "").replace("_", "")
        now = int(time.time())
        self.execute("INSERT INTO tokens VALUES(?,?,?,?,?)",
                     (token, uid, self.settings["app_id"], now, now + TOKEN_LIFETIME))
        self.write_auth_file()
        return token

    def token_owner(self, token):
        row = self.one("SELECT uid FROM tokens WHERE token = ? AND expires > ?",
                       (token or "", int(time.time())))
        if not row:
            return None
        with self.lock:
            self.last_seen[row["uid"]] = time.monotonic()
        return row["uid"]

    def active_users(self, within):
        """The users whose token was used in the last `within` seconds."""
        now = time.monotonic()
        with self.lock:
            return sorted(uid for uid, seen in self.last_seen.items() if now - seen <= within)

    def session_owner(self, key):
        row = self.one("SELECT uid FROM sessions WHERE session_key = ?", (key or "",))
        return row["uid"] if row else None

    def session_key(self, uid):
        return self.one("SELECT session_key FROM sessions WHERE uid = ?", (uid,))["session_key"]

    def check_password_digest(self, uid, digest):
        row = self.one("SELECT password FROM users WHERE uid = ?", (uid,))
        return row is not None and secrets.compare_digest(
            hashlib.md5(row["password"].encode()).hexdigest(), digest or "")

    def write_auth_file(self):
        """The file that the chat half reads: tokens, session keys, open friend requests."""
        with self.lock:
            lines = [f"token {r['token']} {r['uid']}" for r in
                     self.db.execute("SELECT token, uid FROM tokens WHERE expires > ?",
                                     (int(time.time()),))]
            lines += [f"session {r['uid']} {r['session_key']}" for r in
                      self.db.execute("SELECT uid, session_key FROM sessions")]
            lines += [f"applycount {r['uid_to']} {r['n']}" for r in
                      self.db.execute("SELECT uid_to, COUNT(*) AS n FROM friend_requests "
                                      "GROUP BY uid_to")]
            temp = self.auth_file + ".new"
            with open(temp, "w", encoding="ascii") as out:
                os.chmod(temp, 0o600)
                out.write("\n".join(lines) + "\n")
            os.replace(temp, self.auth_file)

    # -- reports ------------------------------------------------------------------------------

    def keep_report(self, line):
        with self.lock, open(self.report_file, "a", encoding="utf-8") as out:
            out.write(line + "\n")

    # -- request log --------------------------------------------------------------------------

    def log_request(self, request):
        """One JSON line per request (method, path, query, form, the names of its cookies and
        the kind of its Authorization header), secrets masked, for the tests to read what the
        client asked."""
        if not self.request_log:
            return

        def masked(values):
            return {k: ("***" if k in SECRET_PARAMS and v else v) for k, v in values.items()}
        line = json.dumps({"method": request.method, "path": request.path,
                           "query": masked(request.query), "form": masked(request.form),
                           "cookies": sorted(request.cookies),
                           "authorization": request.headers.get("authorization", "")
                           .split(" ")[0]},
                          ensure_ascii=False, sort_keys=True)
        with self.lock, open(self.request_log, "a", encoding="utf-8") as out:
            out.write(line + "\n")
