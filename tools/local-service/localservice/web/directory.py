"""The organization directory: everyone of the data set as the members of one company, in units
by job title, as an XML document encrypted with AES-256 in ECB mode. The key is made once per
state folder and kept beside the data ("directory-key", 64 hex digits); the client's setting
"main.organization-key" must hold the same text."""
import html
import os
import secrets

from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

from .. import data
from .http import Response

KEY_FILE = "directory-key"
ORGANIZATION = "Example Co."
GROUPNAME = "example-co"  # the organization's room
# Units by job title; engineers with an even user id sit in the sub-unit.
UNITS = [("Engineering", "Engineer", "Platform"), ("Design", "Designer", None),
         ("Management", "Manager", None), ("工程部", "工程师", None)]


def directory_key(state):
    """The state folder's directory key (32 bytes), made on first use."""
    path = os.path.join(state, KEY_FILE)
    if not os.path.exists(path):
        with open(os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600), "w") as out:
            out.write(secrets.token_hex(32))
    with open(path, encoding="ascii") as source:
        return bytes.fromhex(source.read().strip())


def encrypt(key, text):
    fill = padding.PKCS7(128).padder()
    plain = fill.update(text.encode("utf-8")) + fill.finalize()
    cipher = Cipher(algorithms.AES(key), modes.ECB()).encryptor()
    return cipher.update(plain) + cipher.finalize()


def _uid_of(text):
    """The user id of the "uid" value: a jid or its node, the node being the negated id."""
    node = text.split("@", 1)[0].lstrip("-")
    return int(node) if node.isdigit() else None


def _person(row):
    a = lambda value: html.escape(str(value), quote=True)
    phone = f' phone="010-555{row["uid"] % 10000:04d}"' if row["uid"] % 3 == 0 else ""
    return (f'<person email="{a(row["email"])}" office="{a(row["title"])}"{phone} '
            f'name="{a(row["name"])}" brimlowid="-{row["uid"]}">{a(row["hometown"])}</person>')


def document(rows, demo_uid):
    """The directory's XML text: the demo user at the top, the others in their units, and an
    archive unit with nobody in it."""
    root = [_person(r) for r in rows if r["uid"] == demo_uid]
    units = []
    for name, title, sub in UNITS:
        members = [r for r in rows if r["title"] == title and r["uid"] != demo_uid]
        inner = [r for r in members if sub and r["uid"] % 2 == 0]
        own = "".join(_person(r) for r in members if r not in inner)
        below = f'<organ name="{sub}">{"".join(_person(r) for r in inner)}</organ>' if sub else ""
        units.append(f'<organ name="{html.escape(name, quote=True)}">{own}{below}</organ>')
    units.append('<organ name="Archive"></organ>')
    return (f'<?xml version="1.0" encoding="UTF-8"?>\n<organization name="{ORGANIZATION}" '
            f'groupname="{GROUPNAME}" addr="1 Loopback Road" postcode="127001" '
            f'phone="010-5550000">{"".join(root)}{"".join(units)}</organization>')


def add_routes(router, ctx):
    key = directory_key(os.path.dirname(ctx.auth_file))

    def organization(request, _):
        """The directory for the user named by "uid"; 404 for anyone the data set lacks."""
        uid = _uid_of(request.param("uid"))
        if uid is None or not ctx.one("SELECT 1 FROM users WHERE uid = ?", (uid,)):
            return Response(404, b"unknown user\n")
        rows = ctx.query("SELECT uid, name, title, email, hometown FROM users ORDER BY uid")
        return Response(200, encrypt(key, document(rows, data.DEMO_UID)),
                        "application/octet-stream")

    router.add("GET", r"/directory", organization)
