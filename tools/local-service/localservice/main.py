"""The entry point: makes the data set and certificates, starts the web half, Prosody and the
demo peers on loopback, prints one line per endpoint and "ready", and stops everything on
SIGTERM or SIGINT (or when the process that started it goes away)."""
import argparse
import ctypes
import json
import os
import secrets
import select
import signal
import socket
import subprocess
import sys
import tempfile
import time

from . import ca, data
from .prosody import Prosody
from .web.context import Context
from .web.directory import directory_key
from .web.notifier import Notifier
from .web.server import WebServer
from .web.update import Offer

CHAT_DOMAIN = "chat.localhost"
NAMESPACE_PREFIX = "http://zarn.localhost/chat"
FEED_DOMAIN = "feed." + CHAT_DOMAIN
DIRECTORY_PROVIDER = "zarn.localhost"  # the first part of the organization room's topic
PR_SET_PDEATHSIG = 1
ONLINE_PEERS = 4


def _die_with_parent():
    """This process gets SIGTERM when its parent ends, however that happens."""
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def _free_port(wanted=0):
    """`wanted` when it is free (0: any), else a free port the system picks."""
    for port in ((wanted, 0) if wanted else (0,)):
        with socket.socket() as sock:
            try:
                sock.bind(("127.0.0.1", port))
            except OSError:
                continue
            return sock.getsockname()[1]
    raise OSError("no free port on 127.0.0.1")


class _KeptPorts:
    """The ports of the last run in a state folder, taken again where they are free: the client's
    stores keep the addresses the service gave out (its pictures, its stories), and those should
    still answer after a restart."""

    def __init__(self, state):
        self.path = os.path.join(state, "ports.json")
        try:
            with open(self.path, encoding="utf-8") as source:
                self.ports = json.load(source)
        except (OSError, ValueError):
            self.ports = {}

    def wanted(self, name):
        port = self.ports.get(name, 0)
        return port if isinstance(port, int) and 0 < port < 65536 else 0

    def keep(self, name, port):
        self.ports[name] = port
        with open(self.path, "w", encoding="utf-8") as out:
            json.dump(self.ports, out)


def _wait_for_port(port, deadline):
    while time.monotonic() < deadline:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=0.5):
                return True
        except OSError:
            time.sleep(0.05)
    return False


def _identity(state):
    """The application's identifiers, made once per state folder."""
    path = os.path.join(state, "identity.json")
    if os.path.exists(path):
        with open(path, encoding="utf-8") as source:
            return json.load(source)
    identity = {"app_id": str(secrets.randbelow(9 * 10 ** 14) + 10 ** 14),
                "app_secret": secrets.token_hex(16), "api_key": secrets.token_hex(16),
                "rest_secret": secrets.token_hex(16)}
    with open(path, "w", encoding="utf-8") as out:
        os.chmod(path, 0o600)
        json.dump(identity, out)
    return identity


def settings_fragment(identity, web_port, xmpp_port, ca_cert, directory_key_hex=None,
                      update_public_key=""):
    """The zarn configuration (INFO format) that points every service address here, and, when
    the web half runs, the organization directory it serves (its address, key and provider)."""
    base = f"https://127.0.0.1:{web_port}"
    values = [
        ("chat_domain", CHAT_DOMAIN), ("xmpp_host", "127.0.0.1"), ("xmpp_port", xmpp_port),
        ("group_chat_domain", "conference." + CHAT_DOMAIN),
        ("namespace_prefix", NAMESPACE_PREFIX), ("feed_domain", FEED_DOMAIN),
        ("web_root", f"{base}/www/"), ("web_host", f"127.0.0.1:{web_port}"),
        ("cookie_domain", "127.0.0.1"), ("gadget_host", base),
        ("app_id", identity["app_id"]), ("app_secret", identity["app_secret"]),
        ("graph_api", f"{base}/"),
        ("rest_login", f"{base}/CL.do"), ("rest_api", f"{base}/restserver.do"),
        ("rest_version", "1.0"), ("rest_api_key", identity["api_key"]),
        ("rest_secret", identity["rest_secret"]),
        ("hovercard_page", f"{base}/ajax/hovercard/user.php"),
        ("app_list_page", f"{base}/ajax/appcenter/my"), ("directory_page", f"{base}/directory"),
        ("app_recommend_page", f"{base}/apps/recommend"),
        ("friend_suggestion_page", f"{base}/myrelationperson.do"),
        ("people_browse_page", f"{base}/os.do"), ("gift_page", f"{base}/send.do"),
        ("picture_host", base), ("resource_host", f"{base}/res"),
        ("stat_server", f"{base}/stat/upload"), ("perf_report_server", f"{base}/alert"),
        ("update_server", f"{base}/update/"), ("update_public_key", update_public_key),
        ("skin_sync", f"{base}/skins/sync"),
        ("peer_local_address", "127.0.0.1"),  # transfers between clients stay on loopback
        ("ca_file", ca_cert),
    ]
    lines = ["service", "{"] + [f'    {key} "{value}"' for key, value in values] + ["}"]
    if directory_key_hex:
        organization = [("organization", f"{base}/directory"),
                        ("organization-key", directory_key_hex),
                        ("organization-domain", DIRECTORY_PROVIDER)]
        lines += ["main", "{"] + [f'    {key} "{value}"' for key, value in organization] + ["}"]
    return "\n".join(lines) + "\n"


def _peer_plan(db, domain, port, ca_cert, rooms_domain):
    users = {r["uid"]: dict(r) for r in db.execute("SELECT * FROM users WHERE online = 1")}
    rooms = [f"{r['room']}@{rooms_domain}" for r in db.execute("SELECT room FROM rooms")]
    peers = []
    # Two friends talk in the first room; the third keeps the second room open. The stranger
    # only asks to be friends, however few friends are online.
    friends = [uid for uid in sorted(users) if uid != data.STRANGER_UID]
    for uid, user in sorted(users.items()):
        index = friends.index(uid) if uid in friends else None
        peers.append({"jid": f"{data.chat_node(uid)}@{domain}", "password": user["password"],
                      "show": user["show"], "status": user["signature"],
                      "nick": user["name"], "befriend": index is None,
                      "rooms": [] if index is None else rooms[:1] if index < 2
                      else rooms[1:2] if index == 2 else [],
                      "chatty": index is not None and index < 2})
    return {"port": port, "ca": ca_cert, "demo_jid": f"{data.chat_node(data.DEMO_UID)}@{domain}",
            "caps_node": NAMESPACE_PREFIX + "/xmpp/client/caps",
            "namespace_prefix": NAMESPACE_PREFIX, "peers": peers}


def main(argv):
    parser = argparse.ArgumentParser(prog="run", description=__doc__)
    parser.add_argument("--friends", type=int, default=40)
    parser.add_argument("--stories", type=int, default=50)
    parser.add_argument("--state", help="folder for the CA, data and logs (default: temporary)")
    parser.add_argument("--only", choices=("web", "chat"), help="start only one half")
    parser.add_argument("--no-peers", action="store_true", help="no demo peers online")
    parser.add_argument("--slow-fql", type=float, default=0, metavar="SECONDS",
                        help="every FQL answer waits this long")
    parser.add_argument("--notify-every", type=float, default=30, metavar="SECONDS",
                        help="a new notification this often for each signed-in user (0: none)")
    parser.add_argument("--no-greeting", action="store_true",
                        help="no greeting reminder after sign-on")
    parser.add_argument("--offer-update", metavar="DIR",
                        help="offer DIR as the signed package of a newer version")
    parser.add_argument("--update-status", choices=("404", "500"),
                        help="404: the version's manifest is missing; 500: the package fails")
    parser.add_argument("--hostile-skins", action="store_true",
                        help="the stock-skin index also offers skins that a client must refuse")
    args = parser.parse_args(argv)
    _die_with_parent()

    stopping = []
    signal.signal(signal.SIGTERM, lambda *_: stopping.append(True))
    signal.signal(signal.SIGINT, lambda *_: stopping.append(True))

    temp = None
    if args.state:
        state = os.path.abspath(args.state)
        os.makedirs(state, exist_ok=True)
    else:
        temp = tempfile.TemporaryDirectory(prefix="zarn-local-service-")
        state = temp.name

    ca_cert, ca_key = ca.ensure_ca(os.path.join(state, "ca"))
    cert, key = ca.issue_server_cert(os.path.join(state, "ca"), ca_cert, ca_key,
                                     [CHAT_DOMAIN, "localhost"], ["127.0.0.1"])
    db_path = os.path.join(state, "data.sqlite3")
    data.create(db_path, friends=args.friends, stories=args.stories)
    identity = _identity(state)
    ctx = Context(db_path, identity, os.path.join(state, "xmpp-auth.txt"),
                  os.path.join(state, "reports.jsonl"), os.path.join(state, "web-requests.jsonl"))
    ctx.slow_fql = args.slow_fql
    ctx.update_offer = Offer(state, args.offer_update, args.update_status)
    ctx.hostile_skins = args.hostile_skins

    deadline = time.monotonic() + 60
    web = prosody = peers = notifier = None
    ports = _KeptPorts(state)
    try:
        web_port = xmpp_port = 0
        if args.only != "chat":
            try:
                web = WebServer(ctx, cert, key, ports.wanted("web"))
            except OSError:  # taken since the last run
                web = WebServer(ctx, cert, key)
            web_port = web.port
            ports.keep("web", web_port)
            ctx.base_url = f"https://127.0.0.1:{web_port}/"
            web.start()
            notifier = Notifier(ctx, args.notify_every)
            notifier.start()
            print(f"web https://127.0.0.1:{web_port}/", flush=True)
        if args.only != "web":
            xmpp_port = _free_port(ports.wanted("xmpp"))
            plain_port = _free_port(ports.wanted("xmpp-plain"))
            if plain_port == xmpp_port:
                plain_port = _free_port()
            # The greeting's page is on the web half; without it there is no greeting.
            greeting = "" if args.no_greeting or not web else ctx.base_url + "reminder/greeting"
            prosody = Prosody(os.path.join(state, "prosody"), CHAT_DOMAIN,
                              (xmpp_port, plain_port), cert, key,
                              ctx.auth_file, identity["app_id"], NAMESPACE_PREFIX, FEED_DOMAIN,
                              greeting)
            os.makedirs(prosody.folder, exist_ok=True)
            prosody.write_data(ctx.db)
            prosody.write_feed(ctx.db, ctx.base_url)
            prosody.start()
            if not (_wait_for_port(xmpp_port, deadline) and
                    _wait_for_port(plain_port, deadline)):
                print("error: Prosody did not start; see " + prosody.folder, file=sys.stderr)
                return 1
            ports.keep("xmpp", xmpp_port)
            ports.keep("xmpp-plain", plain_port)
            print(f"xmpp 127.0.0.1:{xmpp_port}", flush=True)
            print(f"xmpp-plain 127.0.0.1:{plain_port}", flush=True)
        print(f"ca {ca_cert}", flush=True)
        settings = os.path.join(state, "zarn-service.conf")
        with open(settings, "w", encoding="utf-8") as out:
            os.chmod(settings, 0o600)
            key = directory_key(state).hex() if web else None
            out.write(settings_fragment(identity, web_port, xmpp_port, ca_cert, key,
                                        ctx.update_offer.public_key))
        print(f"settings {settings}", flush=True)

        if prosody and not args.no_peers:
            with open(os.path.join(state, "peers.json"), "w", encoding="utf-8") as out:
                os.chmod(out.name, 0o600)
                json.dump(_peer_plan(ctx.db, CHAT_DOMAIN, plain_port, ca_cert,
                                     "conference." + CHAT_DOMAIN), out)
            peers = subprocess.Popen(
                [sys.executable, "-m", "localservice.peers", state],
                cwd=os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                stderr=open(os.path.join(state, "peers.log"), "wb"),
                preexec_fn=_die_with_parent)
            if not _wait_for_line(peers.stdout, "ready", deadline, stopping):
                print("error: the demo peers did not log in; see peers.log", file=sys.stderr)
                return 1
        print("ready", flush=True)
        while not stopping:
            if prosody and not prosody.running():
                print("error: Prosody stopped", file=sys.stderr)
                return 1
            # A signal that comes during the wait is taken by the wait, not by the handler.
            if signal.sigtimedwait([signal.SIGTERM, signal.SIGINT], 0.5) is not None:
                break
        return 0
    finally:
        if peers:
            peers.terminate()
            peers.wait()
        if prosody:
            prosody.stop()
        if notifier:
            notifier.stop()
        if web:
            web.stop()
        if temp:
            temp.cleanup()


def _wait_for_line(stream, line, deadline, stopping):
    while time.monotonic() < deadline and not stopping:
        ready, _, _ = select.select([stream], [], [], 0.5)
        if ready:
            text = stream.readline()
            if not text:
                return False
            if text.decode().strip() == line:
                return True
    return False
