"""The update server: a signed manifest of the product's updates and, with --offer-update, a
signed complete package of a newer version. The Ed25519 key pair is made at first start in the
state folder, like the CA; its public key goes into the settings fragment."""
import base64
import hashlib
import io
import os
import subprocess
import tempfile
import zipfile

from .http import Response

RUNNING_VERSION = "1.127"
OFFERED_VERSION = "1.128"
UTIME = "1765000000"


def _openssl(*args):
    return subprocess.run(["openssl", *args], check=True, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE).stdout


def ensure_key(folder):
    """The private key file in `folder` and the public key as base64 of its 32 bytes."""
    os.makedirs(folder, mode=0o700, exist_ok=True)
    key = os.path.join(folder, "update.key")
    if not os.path.exists(key):
        _openssl("genpkey", "-algorithm", "ed25519", "-out", key)
        os.chmod(key, 0o600)
    der = _openssl("pkey", "-in", key, "-pubout", "-outform", "DER")
    return key, base64.b64encode(der[-32:]).decode("ascii")


def sign(key, data):
    """The 64-byte Ed25519 signature of `data`."""
    with tempfile.NamedTemporaryFile() as message:
        message.write(data)
        message.flush()
        return _openssl("pkeyutl", "-sign", "-rawin", "-inkey", key, "-in", message.name)


def zip_folder(folder):
    """The folder as a zip whose entries keep their Unix modes."""
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
        for root, dirs, files in os.walk(folder):
            dirs.sort()
            for name in sorted(dirs) + sorted(files):
                path = os.path.join(root, name)
                if os.path.islink(path):
                    continue
                archive.write(path, os.path.relpath(path, folder))
    return out.getvalue()


class Offer:
    """What the update server answers."""

    def __init__(self, state, offer_folder=None, status=None):
        self.key, self.public_key = ensure_key(os.path.join(state, "update"))
        self.status = status  # "404": the version's manifest is missing; "500": the package
        self.package = zip_folder(offer_folder) if offer_folder else None
        self.package_signature = (sign(self.key, hashlib.sha256(self.package).digest())
                                  if self.package else b"")

    def manifest(self, base_url):
        if self.package:
            version = OFFERED_VERSION
            url = f"{base_url}update/packages/complete_{version}.mar"
            patch = (f'<patch type="complete" url="{url}" size="{len(self.package)}" '
                     f'sha1_hash="{hashlib.sha1(self.package).hexdigest()}" '
                     f'sha256="{hashlib.sha256(self.package).hexdigest()}"/>')
        else:
            version, patch = RUNNING_VERSION, ""
        return ('<?xml version="1.0" encoding="UTF-8"?>\n<updates>'
                f'<update type="major" name="Zarn {version}" version="{version}" utime="{UTIME}" '
                f'detail="Zarn {version}" detail_url="{base_url}update/notes">'
                f'<patches>{patch}</patches></update></updates>\n').encode()


def add_routes(router, ctx):
    def manifest(request, match):
        offer = ctx.update_offer
        if offer is None or (offer.status == "404" and match.group(1)):
            return Response(404, b"not found\n")
        body = offer.manifest(ctx.base_url)
        if match.group(2):
            return Response(200, sign(offer.key, body), "application/octet-stream")
        return Response(200, body, "text/xml; charset=utf-8")

    def package(request, match):
        offer = ctx.update_offer
        if offer is None or not offer.package or match.group(1) != OFFERED_VERSION:
            return Response(404, b"not found\n")
        if offer.status == "500":
            return Response(500, b"server error\n")
        if match.group(2):
            return Response(200, offer.package_signature, "application/octet-stream")
        return Response(200, offer.package, "application/octet-stream")

    router.add("GET", r"/update/Zarn/(?:([0-9.]+)/)?upgrade\.xml(\.sig)?", manifest)
    router.add("GET", r"/update/packages/complete_([0-9.]+)\.mar(\.sig)?", package)
