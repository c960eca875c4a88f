"""The stock-skin set of the update server: an index of sixteen skins and one zip package per
skin holding its picture and thumbnail, drawn here. With --hostile-skins the index also offers
skins that a client must refuse."""
import io
import struct
import zipfile
import zlib

from .. import images
from .http import Response, json_response

SKIN_VERSION = "1.1"
SKIN_COUNT = 16
FIRST_ID = 101
PICTURE_SIZE = (320, 96)
THUMBNAIL_SIZE = (33, 38)

# (name, colour) of the sixteen skins.
_SKINS = [
    ("晴空", (8, 149, 216)), ("桃红", (230, 0, 114)), ("青草", (135, 182, 44)),
    ("紫藤", (119, 0, 179)), ("深海", (17, 98, 207)), ("枫叶", (194, 0, 0)),
    ("橙光", (255, 170, 0)), ("松林", (30, 137, 42)), ("石墨", (107, 107, 107)),
    ("珊瑚", (240, 110, 90)), ("薄荷", (60, 190, 160)), ("沙丘", (200, 160, 100)),
    ("夜空", (30, 40, 90)), ("樱花", (245, 160, 190)), ("湖水", (40, 160, 200)),
    ("金秋", (210, 140, 30)),
]


def _scaled(colour, factor):
    return tuple(min(255, int(c * factor)) for c in colour)


def _picture(colour, size):
    """A soft diagonal band of the colour over a lighter ground."""
    width, height = size
    light = tuple(c + (255 - c) * 3 // 5 for c in colour)

    def pixel(x, y):
        band = ((x + 2 * y) // 24) % 4
        return colour if band == 0 else _scaled(colour, 1.15) if band == 1 else light
    return images.png(width, height, pixel)


def _package(entries):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in entries:
            archive.writestr(name, data)
    return out.getvalue()


def _stock_skins():
    skins = {}
    for index, (name, colour) in enumerate(_SKINS):
        skin_id = FIRST_ID + index
        entries = [("picture.png", _picture(colour, PICTURE_SIZE)),
                   ("thumbnail.png", _picture(colour, THUMBNAIL_SIZE))]
        skins[skin_id] = {"name": name, "colour": colour, "pos": index + 1,
                          "package": f"skin{skin_id}.zip", "zip": _package(entries)}
    return skins


def _png_header_only(width, height):
    """A PNG whose sound header claims the size; its data is that of a 1 × 1 picture."""
    real = images.png(1, 1, lambda x, y: (0, 0, 0))
    body = b"IHDR" + struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    ihdr = struct.pack(">I", 13) + body + struct.pack(">I", zlib.crc32(body))
    return real[:8] + ihdr + real[8 + 25:]


def _hostile_skins():
    """Skins whose index entry or package a client must refuse; none may reach its database."""
    thumb = _picture((0, 0, 0), THUMBNAIL_SIZE)
    good_picture = _picture((0, 0, 0), PICTURE_SIZE)
    cases = [
        ("escaping entry", [("../x", good_picture), ("thumbnail.png", thumb)]),
        ("absolute entry", [("/etc/x", good_picture), ("thumbnail.png", thumb)]),
        ("oversized entry", [("picture.png", b"\0" * (4 * 1024 * 1024 + 1)),
                             ("thumbnail.png", thumb)]),
        ("too wide", [("picture.png", _png_header_only(6001, 10)), ("thumbnail.png", thumb)]),
        ("text as picture", [("picture.png", b"not a picture at all"),
                             ("thumbnail.png", thumb)]),
        ("big thumbnail", [("picture.png", good_picture),
                           ("thumbnail.png", _picture((0, 0, 0), (65, 38)))]),
    ]
    skins = {}
    for offset, (name, entries) in enumerate(cases):
        skin_id = 900 + offset
        skins[skin_id] = {"name": name, "colour": (0, 0, 0), "pos": 100 + offset,
                          "package": f"bad{skin_id}.zip", "zip": _package(entries)}
    return skins


def add_routes(router, ctx):
    skins = _stock_skins()
    index = [{"id": skin_id, "pos": skin["pos"], "name": skin["name"],
              "basecolor": "#%02x%02x%02x" % skin["colour"], "package": skin["package"],
              "removed": False} for skin_id, skin in skins.items()]
    if ctx.hostile_skins:
        hostile = _hostile_skins()
        skins.update(hostile)
        index += [{"id": skin_id, "pos": skin["pos"], "name": skin["name"],
                   "basecolor": "#000000", "package": skin["package"], "removed": False}
                  for skin_id, skin in hostile.items()]
        index += [
            {"id": 0, "pos": 1, "name": "id zero", "basecolor": "#000000",
             "package": "skin101.zip", "removed": False},
            {"id": 950, "pos": 1, "name": "x" * 65, "basecolor": "#000000",
             "package": "skin101.zip", "removed": False},
            {"id": 951, "pos": 1, "name": "bell\u0007", "basecolor": "#000000",
             "package": "skin101.zip", "removed": False},
            {"id": 952, "pos": 1, "name": "bad colour", "basecolor": "red",
             "package": "skin101.zip", "removed": False},
            {"id": 953, "pos": 1, "name": "climbing package", "basecolor": "#000000",
             "package": "../skin101.zip", "removed": False},
            {"id": 954, "pos": 1, "name": "absolute package", "basecolor": "#000000",
             "package": "/skins/sync/skin101.zip", "removed": False},
        ]
    by_package = {skin["package"]: skin["zip"] for skin in skins.values()}

    def serve_package(request, match):
        data = by_package.get(match.group(1))
        if data is None:
            return Response(404, b"no such skin\n")
        return Response(200, data, "application/zip")

    router.add("GET", r"/skins/sync/index\.json",
               lambda request, _: json_response({"version": SKIN_VERSION, "skins": index}))
    router.add("GET", r"/skins/sync/([A-Za-z0-9_.-]+)", serve_package)
