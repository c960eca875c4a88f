#!/usr/bin/env python3
"""Draws the built-in skin's pictures and the application pictures.

The names and sizes come from the compiled-in tables in src/appdata; each picture is drawn from
its name (a family such as caption buttons, window backgrounds, buttons, icons) in the skin's
base colour, flat, with white marks. Hover states are lighter, pressed states darker.

Output (committed, compiled in as Qt resources):
  data/skin/skin_default.pack      the "SkinDefault" list
  data/skin/application_res.pack   the "ApplicationRes" list
  data/skin/lists/<table>.pack     each other list of src/appdata/image_lists.cpp, named after
                                   its table (kVipImagesOfCtrls: vip_images_of_ctrls.pack)
Each pack holds its pictures in list order, each compressed on its own, so that a reader
unpacks only the pictures it shows, when it first shows them. All numbers are little-endian
but each entry's length prefix:
  "PIX1", the count of pictures (32 bits);
  the index, one record per picture: width and height (16 bits each), then the entry's offset
  from the start of the pack and its length in bytes (32 bits each);
  the entries: each picture's width x height pixels of R, G, B, A bytes, not premultiplied, as
  a zlib stream after their count of bytes as a 4-byte big-endian number (as qUncompress reads
  it).

Running it again gives the same bytes: nothing here depends on the machine.

Usage: tools/skin-art/draw_skin_art.py   (from anywhere; paths are the repository's)
"""

import math
import pathlib
import re
import struct
import sys
import zlib

ROOT = pathlib.Path(__file__).resolve().parents[2]

BASE = (0x09, 0x68, 0xCD)
WHITE = (255, 255, 255)
PAPER = (0xF4, 0xF7, 0xFB)
LINE = (0xC9, 0xD6, 0xE6)
GREY = (0xB4, 0xBB, 0xC4)
DARK = (0x33, 0x33, 0x33)
GREEN = (0x3C, 0xB3, 0x4A)
RED = (0xE0, 0x43, 0x43)
ORANGE = (0xF0, 0x9A, 0x1E)
YELLOW = (0xF5, 0xC2, 0x1B)


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def lighter(c, t=0.22):
    return mix(c, WHITE, t)


def darker(c, t=0.22):
    return mix(c, (0, 0, 0), t)


class Canvas:
    """Straight-alpha RGBA pixels with "over" blending and edge coverage for smooth shapes."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(w * h)]

    def blend(self, x, y, color, alpha):
        if alpha <= 0 or x < 0 or y < 0 or x >= self.w or y >= self.h:
            return
        alpha = min(alpha, 1.0)
        p = self.px[y * self.w + x]
        out_a = alpha + p[3] * (1 - alpha)
        if out_a <= 0:
            return
        for i in range(3):
            p[i] = (color[i] * alpha + p[i] * p[3] * (1 - alpha)) / out_a
        p[3] = out_a

    def shape(self, coverage, color, alpha=1.0, box=None):
        """Paints `color` where coverage(cx, cy) (pixel centre) gives 0..1."""
        x0, y0, x1, y1 = box if box else (0, 0, self.w, self.h)
        for y in range(max(0, int(y0)), min(self.h, int(math.ceil(y1)))):
            for x in range(max(0, int(x0)), min(self.w, int(math.ceil(x1)))):
                c = coverage(x + 0.5, y + 0.5)
                if c > 0:
                    self.blend(x, y, color, c * alpha)

    def round_rect(self, x0, y0, x1, y1, r, color, alpha=1.0):
        def cov(px, py):
            dx = max(x0 + r - px, 0, px - (x1 - r))
            dy = max(y0 + r - py, 0, py - (y1 - r))
            if dx > 0 and dy > 0:
                return clamp(r - math.hypot(dx, dy) + 0.5)
            return clamp(min(px - x0, x1 - px, py - y0, y1 - py) + 0.5)
        self.shape(cov, color, alpha, (x0 - 1, y0 - 1, x1 + 1, y1 + 1))

    def rect(self, x0, y0, x1, y1, color, alpha=1.0):
        self.round_rect(x0, y0, x1, y1, 0, color, alpha)

    def frame(self, x0, y0, x1, y1, r, color, width=1.0, alpha=1.0):
        def cov(px, py):
            outer = rr_cov(px, py, x0, y0, x1, y1, r)
            inner = rr_cov(px, py, x0 + width, y0 + width, x1 - width, y1 - width, max(0, r - width))
            return clamp(outer - inner)
        self.shape(cov, color, alpha, (x0 - 1, y0 - 1, x1 + 1, y1 + 1))

    def circle(self, cx, cy, r, color, alpha=1.0):
        self.shape(lambda px, py: clamp(r - math.hypot(px - cx, py - cy) + 0.5), color, alpha,
                   (cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1))

    def ring(self, cx, cy, r, width, color, alpha=1.0):
        def cov(px, py):
            d = math.hypot(px - cx, py - cy)
            return clamp(min(r - d, d - (r - width)) + 0.5)
        self.shape(cov, color, alpha, (cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1))

    def line(self, ax, ay, bx, by, width, color, alpha=1.0):
        def cov(px, py):
            vx, vy = bx - ax, by - ay
            length2 = vx * vx + vy * vy or 1e-9
            t = max(0.0, min(1.0, ((px - ax) * vx + (py - ay) * vy) / length2))
            d = math.hypot(px - (ax + t * vx), py - (ay + t * vy))
            return clamp(width / 2 - d + 0.5)
        pad = width + 1
        self.shape(cov, color, alpha,
                   (min(ax, bx) - pad, min(ay, by) - pad, max(ax, bx) + pad, max(ay, by) + pad))

    def polygon(self, points, color, alpha=1.0):
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]

        def inside(px, py):
            hit = False
            j = len(points) - 1
            for i in range(len(points)):
                xi, yi = points[i]
                xj, yj = points[j]
                if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
                    hit = not hit
                j = i
            return hit

        def cov(px, py):  # 4 samples a pixel
            n = sum(inside(px + dx, py + dy) for dx in (-0.25, 0.25) for dy in (-0.25, 0.25))
            return n / 4
        self.shape(cov, color, alpha, (min(xs) - 1, min(ys) - 1, max(xs) + 1, max(ys) + 1))

    def vgradient(self, x0, y0, x1, y1, top, bottom):
        for y in range(max(0, y0), min(self.h, y1)):
            c = mix(top, bottom, (y - y0) / max(1, y1 - y0 - 1))
            for x in range(max(0, x0), min(self.w, x1)):
                self.blend(x, y, c, 1.0)

    def bytes(self):
        out = bytearray()
        for p in self.px:
            out += bytes((int(round(p[0])), int(round(p[1])), int(round(p[2])),
                          int(round(p[3] * 255))))
        return bytes(out)


def clamp(v):
    return 0.0 if v < 0 else 1.0 if v > 1 else v


def rr_cov(px, py, x0, y0, x1, y1, r):
    if x1 <= x0 or y1 <= y0:
        return 0.0
    dx = max(x0 + r - px, 0, px - (x1 - r))
    dy = max(y0 + r - py, 0, py - (y1 - r))
    if dx > 0 and dy > 0:
        return clamp(r - math.hypot(dx, dy) + 0.5)
    return clamp(min(px - x0, x1 - px, py - y0, y1 - py) + 0.5)


# Strokes of the few capitals the logos write, on a 4 x 6 grid.
LETTERS = {
    "Z": [((0, 0), (4, 0)), ((4, 0), (0, 6)), ((0, 6), (4, 6))],
    "A": [((0, 6), (2, 0)), ((2, 0), (4, 6)), ((0.7, 4), (3.3, 4))],
    "R": [((0, 6), (0, 0)), ((0, 0), (3, 0)), ((3, 0), (4, 1.5)), ((4, 1.5), (3, 3)),
          ((3, 3), (0, 3)), ((1.5, 3), (4, 6))],
    "N": [((0, 6), (0, 0)), ((0, 0), (4, 6)), ((4, 6), (4, 0))],
}


def write_word(cv, word, x, y, height, color, weight=None):
    unit = height / 6
    weight = weight or max(1.2, height / 6)
    for ch in word:
        for (ax, ay), (bx, by) in LETTERS[ch]:
            cv.line(x + ax * unit, y + ay * unit, x + bx * unit, y + by * unit, weight, color)
        x += 5.6 * unit


def word_width(word, height):
    return (5.6 * len(word) - 1.6) * height / 6


# ---------------------------------------------------------------------------------------------
# Marks drawn in white (or a given colour) on a picture.

def mark_close(cv, cx, cy, s, color, w=1.6):
    cv.line(cx - s, cy - s, cx + s, cy + s, w, color)
    cv.line(cx - s, cy + s, cx + s, cy - s, w, color)


def mark_arrow(cv, cx, cy, s, direction, color, w=1.8):
    points = {"left": [(cx + s / 2, cy - s), (cx - s / 2, cy), (cx + s / 2, cy + s)],
              "right": [(cx - s / 2, cy - s), (cx + s / 2, cy), (cx - s / 2, cy + s)],
              "up": [(cx - s, cy + s / 2), (cx, cy - s / 2), (cx + s, cy + s / 2)],
              "down": [(cx - s, cy - s / 2), (cx, cy + s / 2), (cx + s, cy - s / 2)]}[direction]
    cv.line(*points[0], *points[1], w, color)
    cv.line(*points[1], *points[2], w, color)


def mark_triangle(cv, cx, cy, s, direction, color):
    points = {"right": [(cx - s / 2, cy - s), (cx + s / 2, cy), (cx - s / 2, cy + s)],
              "down": [(cx - s, cy - s / 2), (cx + s, cy - s / 2), (cx, cy + s / 2)],
              "left": [(cx + s / 2, cy - s), (cx - s / 2, cy), (cx + s / 2, cy + s)],
              "up": [(cx - s, cy + s / 2), (cx + s, cy + s / 2), (cx, cy - s / 2)]}[direction]
    cv.polygon(points, color)


def mark_plus(cv, cx, cy, s, color, w=1.8, vertical=True):
    cv.line(cx - s, cy, cx + s, cy, w, color)
    if vertical:
        cv.line(cx, cy - s, cx, cy + s, w, color)


def mark_person(cv, cx, cy, s, color):
    cv.circle(cx, cy - s * 0.45, s * 0.42, color)
    cv.round_rect(cx - s * 0.8, cy + s * 0.1, cx + s * 0.8, cy + s * 1.0, s * 0.45, color)


def mark_bubble(cv, cx, cy, s, color):
    cv.round_rect(cx - s, cy - s * 0.75, cx + s, cy + s * 0.55, s * 0.4, color)
    cv.polygon([(cx - s * 0.5, cy + s * 0.4), (cx - s * 0.7, cy + s), (cx, cy + s * 0.4)], color)


def mark_bell(cv, cx, cy, s, color):
    cv.round_rect(cx - s * 0.65, cy - s * 0.8, cx + s * 0.65, cy + s * 0.5, s * 0.6, color)
    cv.rect(cx - s * 0.9, cy + s * 0.3, cx + s * 0.9, cy + s * 0.55, color)
    cv.circle(cx, cy + s * 0.8, s * 0.22, color)


def mark_gear(cv, cx, cy, s, color, hole):
    for i in range(8):
        a = i * math.pi / 4
        cv.line(cx + math.cos(a) * s * 0.5, cy + math.sin(a) * s * 0.5,
                cx + math.cos(a) * s, cy + math.sin(a) * s, max(1.4, s * 0.45), color)
    cv.circle(cx, cy, s * 0.7, color)
    cv.circle(cx, cy, s * 0.3, hole)


def mark_magnifier(cv, cx, cy, s, color, w=1.6):
    cv.ring(cx - s * 0.2, cy - s * 0.2, s * 0.6, w, color)
    cv.line(cx + s * 0.25, cy + s * 0.25, cx + s * 0.9, cy + s * 0.9, w + 0.4, color)


def mark_check(cv, cx, cy, s, color, w=1.8):
    cv.line(cx - s, cy, cx - s * 0.3, cy + s * 0.7, w, color)
    cv.line(cx - s * 0.3, cy + s * 0.7, cx + s, cy - s * 0.7, w, color)


def mark_lines(cv, x0, y0, x1, y1, color, rows=3):
    step = (y1 - y0) / rows
    for i in range(rows):
        y = y0 + step * (i + 0.5)
        cv.line(x0, y, x1 - (0 if i < rows - 1 else (x1 - x0) * 0.35), y, max(1.2, step * 0.35), color)


def mark_picture(cv, x0, y0, x1, y1, color, paper):
    cv.frame(x0, y0, x1, y1, 1.5, color, max(1.0, (x1 - x0) / 14))
    w, h = x1 - x0, y1 - y0
    cv.polygon([(x0 + w * 0.15, y1 - h * 0.18), (x0 + w * 0.42, y0 + h * 0.45),
                (x0 + w * 0.62, y1 - h * 0.32), (x0 + w * 0.72, y0 + h * 0.6),
                (x1 - w * 0.12, y1 - h * 0.18)], color)
    cv.circle(x1 - w * 0.28, y0 + h * 0.3, max(1.0, w * 0.09), color)


def mark_logo(cv, x0, y0, size, back, fore):
    cv.round_rect(x0, y0, x0 + size, y0 + size, size * 0.22, back)
    s = size * 0.56
    write_word(cv, "Z", x0 + (size - s * 4 / 6) / 2, y0 + (size - s) / 2, s, fore,
               max(1.3, size / 9))


# ---------------------------------------------------------------------------------------------
# Families.

STATE_ENDINGS = re.compile(r"^(.*?)(\d+)(_|_small|_tiny|_en|_tw)?$")


def state_of(name):
    """0 normal, 1 hover, 2 pressed, 3 disabled/other, from the name's number or word."""
    for word, state in (("_hover", 1), ("_pressed", 2), ("_selected", 2), ("_click", 2),
                        ("_normal", 0), ("_disable", 3)):
        if word in name:
            return state
    m = STATE_ENDINGS.match(name)
    if not m:
        return 0
    stem, number = m.group(1), int(m.group(2))
    zero_based = stem.rstrip("_") in ZERO_BASED
    index = number if zero_based else number - 1
    return max(0, min(index, 3))


ZERO_BASED = {"album_download_btn", "button_normal", "transparent_button", "close_white",
              "chat_tab_close", "tab_close", "ef_edge", "feedreply_edit", "share_btn"}


def state_color(state, color=BASE):
    return [color, lighter(color), darker(color), GREY][state]


def caption_button(cv, name, state):
    """Caption buttons sit on the base-coloured title band: clear at rest, a veil on hover."""
    w, h = cv.w, cv.h
    closing = "close" in name
    if state == 1:
        cv.rect(0, 0, w, h, RED if closing else WHITE, 1.0 if closing else 0.22)
    elif state == 2:
        cv.rect(0, 0, w, h, darker(RED) if closing else (0, 0, 0), 1.0 if closing else 0.22)
    mark = WHITE if state != 3 else lighter(GREY)
    cx, cy = w / 2, h / 2
    s = min(w, h) * 0.2
    if "close" in name:
        mark_close(cv, cx, cy, s, mark, 1.5)
    elif "min" in name:
        cv.line(cx - s * 1.2, cy + s * 0.6, cx + s * 1.2, cy + s * 0.6, 1.6, mark)
    elif "max" in name:
        cv.frame(cx - s * 1.2, cy - s, cx + s * 1.2, cy + s * 1.2, 0.5, mark, 1.4)
        cv.rect(cx - s * 1.2, cy - s, cx + s * 1.2, cy - s + 2.2, mark)
    elif "restore" in name or "revert" in name:
        cv.frame(cx - s * 0.7, cy - s * 1.3, cx + s * 1.4, cy + s * 0.6, 0.5, mark, 1.2)
        cv.rect(cx - s * 1.4, cy - s * 0.6, cx + s * 0.7, cy + s * 1.3, BASE if state != 1 else lighter(BASE, 0.22))
        cv.frame(cx - s * 1.4, cy - s * 0.6, cx + s * 0.7, cy + s * 1.3, 0.5, mark, 1.2)
    elif "setup" in name:
        mark_triangle(cv, cx, cy + 1, s * 1.1, "down", mark)


def window_background(cv, name, band, radius=5, shadow=False):
    """A window: rounded corners cut out of the alpha, a base-coloured title band, light body."""
    w, h = cv.w, cv.h
    inset = 0
    if shadow:
        inset = 4
        for i in range(4, 0, -1):
            cv.round_rect(inset - i, inset - i + 1, w - inset + i, h - inset + i, radius + i,
                          (0, 0, 0), 0.05)
    x0, y0, x1, y1 = inset, inset, w - inset, h - inset
    cv.round_rect(x0, y0, x1, y1, radius, darker(BASE, 0.15))
    cv.round_rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, radius - 1, PAPER)
    if band > 0:
        cv.round_rect(x0 + 1, y0 + 1, x1 - 1, y0 + band + radius, radius - 1, BASE)
        cv.rect(x0 + 1, y0 + band, x1 - 1, y0 + band + radius, PAPER)
        cv.rect(x0 + 1, y0 + band, x1 - 1, y0 + band + 1, darker(BASE, 0.1), 0.35)


def flat_button(cv, state, color=BASE, radius=3.0):
    w, h = cv.w, cv.h
    fill = state_color(state, color)
    cv.round_rect(0, 0, w, h, min(radius, h / 2), darker(fill, 0.12))
    cv.round_rect(1, 1, w - 1, h - 1, min(radius, h / 2) - 0.5, fill)
    if state == 0:
        cv.rect(2, 1, w - 2, 2, WHITE, 0.18)


def light_button(cv, state):
    """A white button with a blue edge, for bars on light paper."""
    w, h = cv.w, cv.h
    fill = [WHITE, lighter(BASE, 0.85), lighter(BASE, 0.7), (0xEE, 0xEE, 0xEE)][state]
    edge = [LINE, lighter(BASE, 0.45), BASE, GREY][state]
    cv.round_rect(0, 0, w, h, 3, edge)
    cv.round_rect(1, 1, w - 1, h - 1, 2.5, fill)


def icon_plate(cv, state, color=BASE):
    """The square behind a small tool icon: nothing at rest, a soft plate on hover and press."""
    if state == 1:
        cv.round_rect(0, 0, cv.w, cv.h, 3, lighter(color, 0.8))
    elif state == 2:
        cv.round_rect(0, 0, cv.w, cv.h, 3, lighter(color, 0.6))


def spinner(cv, frame, frames=12, color=BASE):
    cx, cy = cv.w / 2, cv.h / 2
    r = min(cv.w, cv.h) * 0.34
    for i in range(frames):
        a = 2 * math.pi * i / frames - math.pi / 2
        age = (frame - i) % frames
        alpha = max(0.15, 1 - age / (frames * 0.75))
        cv.circle(cx + math.cos(a) * r, cy + math.sin(a) * r, max(1.2, r * 0.16), color, alpha)


def empty_list_picture(cv, name):
    """The picture of an empty list: a pale card with the list's sign."""
    w, h = cv.w, cv.h
    soft = lighter(BASE, 0.82)
    cv.round_rect(w * 0.2, h * 0.12, w * 0.8, h * 0.72, 8, soft)
    cx, cy, s = w / 2, h * 0.42, min(w, h) * 0.16
    mark = lighter(BASE, 0.45)
    if "pic" in name or "nnah" in name:
        mark_picture(cv, cx - s * 1.3, cy - s, cx + s * 1.3, cy + s, mark, soft)
    elif "starred" in name or "attended" in name or "ns_" in name:
        star(cv, cx, cy, s * 1.2, mark)
    elif "status" in name or "journal" in name or "nsn" in name:
        mark_lines(cv, cx - s * 1.3, cy - s, cx + s * 1.3, cy + s, mark)
    elif "share" in name or "forward" in name or "npn" in name:
        mark_arrow(cv, cx, cy, s, "right", mark, 3)
        cv.line(cx - s * 1.2, cy, cx + s * 0.4, cy, 3, mark)
    elif "reply" in name or "nnn" in name:
        mark_bubble(cv, cx, cy, s * 1.2, mark)
    else:
        mark_lines(cv, cx - s * 1.3, cy - s, cx + s * 1.3, cy + s, mark, 4)
    # the line under the card where a window writes its words
    cv.round_rect(w * 0.3, h * 0.8, w * 0.7, h * 0.8 + 3, 1.5, lighter(BASE, 0.7))
    cv.round_rect(w * 0.38, h * 0.8 + 7, w * 0.62, h * 0.8 + 10, 1.5, lighter(BASE, 0.8))


def star(cv, cx, cy, r, color):
    points = []
    for i in range(10):
        a = -math.pi / 2 + i * math.pi / 5
        rr = r if i % 2 == 0 else r * 0.45
        points.append((cx + math.cos(a) * rr, cy + math.sin(a) * rr))
    cv.polygon(points, color)


def presence_dot(cv, name):
    cx, cy = cv.w / 2, cv.h / 2
    r = min(cv.w, cv.h) / 2 - 0.5
    kind = name.replace("state_", "").replace("tray_", "")
    if kind in ("online", "away_no"):
        cv.circle(cx, cy, r, darker(GREEN, 0.2))
        cv.circle(cx, cy, r - 1, GREEN)
    elif kind in ("leave", "away"):
        cv.circle(cx, cy, r, darker(ORANGE, 0.2))
        cv.circle(cx, cy, r - 1, ORANGE)
        cv.line(cx, cy - r * 0.5, cx, cy, 1.2, WHITE)
        cv.line(cx, cy, cx + r * 0.45, cy + r * 0.3, 1.2, WHITE)
    elif kind == "busy":
        cv.circle(cx, cy, r, darker(RED, 0.2))
        cv.circle(cx, cy, r - 1, RED)
    elif kind == "nodisturb":
        cv.circle(cx, cy, r, darker(RED, 0.2))
        cv.circle(cx, cy, r - 1, RED)
        cv.line(cx - r * 0.5, cy, cx + r * 0.5, cy, 1.6, WHITE)
    elif kind == "hide":
        cv.ring(cx, cy, r, 1.6, GREY)
        cv.circle(cx, cy, r * 0.35, GREY)
    elif kind == "offline":
        cv.circle(cx, cy, r, GREY)
        cv.circle(cx, cy, r - 1, (0xDD, 0xDD, 0xDD))
    elif kind in ("web", "web_login"):
        cv.circle(cx, cy, r, BASE)
        cv.ring(cx, cy, r * 0.6, 1, WHITE)
        cv.line(cx - r * 0.8, cy, cx + r * 0.8, cy, 1, WHITE)
        cv.line(cx, cy - r * 0.8, cx, cy + r * 0.8, 1, WHITE)


def head_picture(cv):
    """The default head picture: a grey silhouette on a pale ground."""
    w, h = cv.w, cv.h
    cv.rect(0, 0, w, h, (0xE3, 0xEA, 0xF2))
    cv.circle(w / 2, h * 0.4, min(w, h) * 0.2, (0xA9, 0xB8, 0xC9))
    cv.round_rect(w * 0.18, h * 0.64, w * 0.82, h * 1.2, min(w, h) * 0.3, (0xA9, 0xB8, 0xC9))


def head_frame(cv, radius=4, width=1.0, color=None):
    cv.frame(0, 0, cv.w, cv.h, radius, color or (0xC9, 0xD6, 0xE6), width)


# ---------------------------------------------------------------------------------------------
# The pictures of the built-in skin, by name.

WINDOW_BANDS = {
    # name: title band height (0: none; 24 holds the caption buttons), with a shadow
    "window_main_mask": (96, False), "main_mask_with_shadow": (24, True),
    "loginwindow": (180, False), "window_main_chat_mask": (80, False),
    "init_window_new": (24, False), "init_window_en": (24, False), "initwindow": (24, False),
    "initwindowen": (24, False), "hist_wnd": (24, False),
    "config_window_mask": (24, False), "feedwindow_mask": (24, False),
    "notify_main_wnd": (24, False),
    "window_block_invite": (24, False), "window_chat_invite": (24, False),
    "album_download_wnd": (24, False), "album_download_mask": (0, False),
    "at_search_wndbd": (0, False), "search_wndbd": (0, False), "sharewindowbg": (24, False),
    "fullscreenshare": (24, False), "pubstatuswnd": (24, False), "info_card_bg": (0, False),
    "palette_bg": (0, False), "palette_panel_bg": (0, False), "notify_configwnd": (0, False),
    "update_notify": (24, False), "notepad_frame": (0, False), "palette_prompt": (0, False),
    "palette_prompt_main": (0, False), "main_menu": (0, False), "menu": (0, False),
    "feedreply": (0, False), "bg_bubble_aright": (0, False),
}


def dark_toast(cv, band):
    """A toast whose white bold text lies on its body: a dark body under a thin title band, which
    ends above the toast's list."""
    w, h = cv.w, cv.h
    cv.round_rect(0, 0, w, h, 5, darker(BASE, 0.7))
    cv.round_rect(1, 1, w - 1, h - 1, 4, darker(BASE, 0.55))
    cv.round_rect(1, 1, w - 1, band + 5, 4, BASE)
    cv.rect(1, band, w - 1, band + 5, darker(BASE, 0.55))
    cv.rect(1, band, w - 1, band + 1, lighter(BASE, 0.3), 0.5)


# Pictures that are both stretched over a window and, by the notepad's frame, painted at their
# own size at a window's top-left with the rest of the window in their bottom-right pixel: an
# opaque blue frame whose right column and bottom row are the frame's own colour, so that the
# frame simply continues, with a 26-pixel caption band over the page area's top.
FRAME_MASKS = ("prompt_window_mask", "update_promptwnd", "notify_panel_mask")


def frame_mask(cv):
    band, border = 26, 3
    cv.rect(0, 0, cv.w, cv.h, BASE)
    cv.rect(border, band, cv.w - border, cv.h - border, darker(BASE, 0.12))
    cv.rect(border + 1, band + 1, cv.w - border - 1, cv.h - border - 1, PAPER)


def draw_skin_picture(name, w, h):
    cv = Canvas(w, h)
    st = state_of(name)

    if name == "chat_notify_host_window":
        dark_toast(cv, 14)  # the list starts at 15
        return cv
    if name in FRAME_MASKS:
        frame_mask(cv)
        return cv
    # The looks of a story's like, comment and share buttons ("feed_star_btn"), stretched
    # behind each button's icon and count: nothing at rest, a pale even wash under the mouse.
    if name == "feed_starred1":
        return cv
    if name == "feed_starred2":
        cv.rect(0, 0, w, h, lighter(BASE, 0.86))
        return cv

    if name in WINDOW_BANDS:
        band, shadow = WINDOW_BANDS[name]
        window_background(cv, name, band, 5 if min(w, h) > 40 else 3, shadow)
        if name.startswith("init") or name == "loginwindow":
            logo_size = 64 if name != "loginwindow" else 72
            x = (w / 2 if name == "loginwindow" else w * 0.27) - logo_size / 2
            y = 60 if name == "loginwindow" else h * 0.36
            mark_logo(cv, x, y, logo_size, WHITE if name == "loginwindow" else BASE,
                      BASE if name == "loginwindow" else WHITE)
        if name == "window_main_mask":
            cv.rect(1, h - 34, w - 1, h - 33, LINE)
            cv.rect(1, h - 33, w - 1, h - 5, lighter(BASE, 0.9))
        return cv
    if name in ("panel", "menubar_body", "menubar_frame", "menubody"):
        # popup menus: a blue edge around white paper, on which the highlight is blue
        edge = LINE if name in ("panel", "menubar_body") else lighter(BASE, 0.2)
        cv.round_rect(0, 0, w, h, 2 if name.startswith("menu") else 3, edge)
        cv.round_rect(1, 1, w - 1, h - 1, 1.5, WHITE)
        return cv
    if re.match(r"(btn_(close|max|min|revert|setup)\d)|(w(close|max|min|restore)\d)", name):
        caption_button(cv, name, st if not name.endswith("4") else 3)
        return cv
    if re.match(r"(close_btn|close_white|chat_tab_close|tab_close)\d", name) or \
            name.startswith("close_btn_red"):
        if name.startswith("close_btn_red"):
            cv.circle(w / 2, h / 2, w / 2, state_color(st, RED))
            mark_close(cv, w / 2, h / 2, w * 0.2, WHITE, 1.4)
        else:
            color = WHITE if "white" in name else [GREY, RED, darker(RED)][min(st, 2)]
            mark_close(cv, w / 2, h / 2, w * 0.3, color, 1.3)
        return cv
    if name.startswith("state_") or name in ("tray_leave", "web_login"):
        presence_dot(cv, name if name != "web_login" else "web")
        return cv
    if name.startswith("download_") and name[9:].isdigit():
        spinner(cv, int(name[9:]) - 1)
        return cv
    if name in ("image_wait_panel", "viewimage_wait_panel"):
        cv.round_rect(0, 0, w, h, 8, (0, 0, 0), 0.45)
        spinner(cv, 0, color=WHITE)
        return cv
    if name in ("bigimage_wait", "pic_wait_panel"):
        for i in range(5):
            cv.circle(w / 2 + (i - 2) * 10, h / 2, 3, BASE, 1.0 - i * 0.17)
        return cv
    if name == "loading_bg":
        cv.vgradient(0, 0, w, h, lighter(BASE, 0.85), lighter(BASE, 0.7))
        return cv
    if name.endswith("_no_bg") or re.match(r"icon_l?n\w+_(enus|zhcn|zhtw)$", name) or \
            name == "forward_no_buddy":
        empty_list_picture(cv, name)
        return cv
    if name in ("portrait_new",):
        head_picture(cv)
        return cv
    if name in ("headframe", "headimageframe", "chatheadimageframe", "login_head_frame",
                "main_myhead", "planeframe", "feed_reply_view_frame", "feedlist_view_bg",
                "main_panel_frame"):
        if name == "login_head_frame":
            cv.round_rect(0, 0, w, h, 8, WHITE, 0.35)
            cv.round_rect(6, 6, w - 6, h - 6, 5, (0, 0, 0), 1.0)
            cv.px = [[p[0], p[1], p[2], p[3] if p[0] > 10 else 0.0] for p in cv.px]
            cv.frame(5, 5, w - 5, h - 5, 5, WHITE, 1.5)
        elif name == "main_myhead":
            cv.frame(0, 0, w, h, 5, WHITE, 2, 0.9)
        else:
            head_frame(cv, 3 if w > 12 else 2)
        return cv
    if name == "main_myhead_image_mask":
        cv.round_rect(0, 0, w, h, 5, WHITE)
        return cv
    if name in ("thumbnail_bg", "album_pic_bg"):
        for i in range(3, 0, -1):
            cv.round_rect(3 - i, 3 - i + 1, w - 3 + i, h - 3 + i, 3 + i, (0, 0, 0), 0.06)
        cv.round_rect(3, 3, w - 3, h - 3, 3, WHITE)
        cv.frame(3, 3, w - 3, h - 3, 3, LINE)
        return cv
    if name in ("imageview_text_bg", "imageview_zoom", "cinemamode_bg"):
        cv.round_rect(0, 0, w, h, 6, (0x20, 0x20, 0x20), 0.72)
        return cv
    if name == "imageview_default" or name == "imagethumb_default":
        cv.rect(0, 0, w, h, (0xE9, 0xEE, 0xF4))
        s = min(w, h) * 0.3
        mark_picture(cv, w / 2 - s, h / 2 - s * 0.75, w / 2 + s, h / 2 + s * 0.75,
                     lighter(BASE, 0.5), WHITE)
        return cv
    if name.startswith("imageview_close"):
        cv.round_rect(0, 0, w, h, 4, [(0x30, 0x30, 0x30), RED][min(st, 1)], 0.85)
        mark_close(cv, 16, h / 2, 4, WHITE)
        return cv
    if name in ("image_save_suc", "image_save_fail"):
        cv.round_rect(0, 0, w, h, 6, (0x20, 0x20, 0x20), 0.78)
        if name.endswith("suc"):
            cv.circle(30, h / 2, 12, GREEN)
            mark_check(cv, 30, h / 2, 6, WHITE)
        else:
            cv.circle(30, h / 2, 12, RED)
            mark_close(cv, 30, h / 2, 5, WHITE)
        return cv
    if name in ("prompt_error", "prompt_question", "album_finish"):
        color = {"prompt_error": RED, "prompt_question": BASE, "album_finish": GREEN}[name]
        cv.circle(w / 2, h / 2, min(w, h) / 2 - 1, color)
        if name == "prompt_error":
            mark_close(cv, w / 2, h / 2, 8, WHITE, 3.5)
        elif name == "album_finish":
            mark_check(cv, w / 2, h / 2, 10, WHITE, 3.5)
        else:
            cv.ring(w / 2, h / 2 - 4, 7, 3, WHITE)
            cv.rect(w / 2 - 8, h / 2 - 4, w / 2, h / 2 + 2, color)
            cv.line(w / 2, h / 2 + 3, w / 2, h / 2 + 6, 3, WHITE)
            cv.circle(w / 2, h / 2 + 12, 2, WHITE)
        return cv
    if name in ("logo", "logo_small"):
        mark_logo(cv, 0, 0, min(w, h), BASE, WHITE)
        return cv
    if name in ("big_logo", "logo2") or name.startswith("logo_"):
        height = h * 0.62
        mark_logo(cv, 0, (h - h * 0.9) / 2, h * 0.9, BASE, WHITE) if name == "big_logo" else None
        x = h + 6 if name == "big_logo" else 0
        # the language logos sit on the title band, the others on light paper
        write_word(cv, "ZARN", x, (h - height) / 2, height, WHITE if name.startswith("logo_") else BASE)
        return cv
    if name in ("muc_logo",):
        cv.round_rect(0, 0, w, h, 6, lighter(BASE, 0.75))
        mark_person(cv, w * 0.38, h * 0.5, w * 0.22, BASE)
        mark_person(cv, w * 0.64, h * 0.55, w * 0.2, lighter(BASE, 0.2))
        return cv
    if name in ("book", "notepad_icon", "t"):
        if name == "t":
            return cv  # an empty tool-button face
        cv.round_rect(2, 1, min(w, 18) - 2, h - 1, 2, YELLOW)
        cv.rect(2, 1, 5, h - 1, darker(YELLOW, 0.15))
        return cv
    if name.startswith(("option_selected", "option_unselected")):
        # check boxes: a rounded square, ticked when selected
        edge = [GREY, BASE, darker(BASE), (0xCC, 0xCC, 0xCC)][st]
        paper = [WHITE, lighter(BASE, 0.9), lighter(BASE, 0.8), (0xEE, 0xEE, 0xEE)][st]
        cv.round_rect(0.5, 0.5, w - 0.5, h - 0.5, 2.5, edge)
        cv.round_rect(1.5, 1.5, w - 1.5, h - 1.5, 1.8, paper)
        if name.startswith("option_selected"):
            cv.round_rect(1.5, 1.5, w - 1.5, h - 1.5, 1.8, BASE if st != 3 else GREY)
            mark_check(cv, w / 2, h / 2 - 0.3, w * 0.27, WHITE, 1.8)
        return cv
    if name.startswith("switch"):
        # the choices of a switch are radio buttons: a ring, with a dot when chosen
        chosen = st >= 2  # switch3 and switch4 are the chosen looks, at rest and under the mouse
        hot = st in (1, 3)
        ring = BASE if hot or chosen else GREY
        cv.circle(w / 2, h / 2, w / 2 - 0.5, ring)
        cv.circle(w / 2, h / 2, w / 2 - 1.5, lighter(BASE, 0.9) if hot else WHITE)
        if chosen:
            cv.circle(w / 2, h / 2, w / 2 - 4, BASE)
        return cv
    if name.startswith("ef_edge"):
        edge = [LINE, LINE, lighter(BASE, 0.3), BASE, (0xDD, 0xDD, 0xDD)][int(name[-1])]
        cv.frame(0, 0, w, h, 2, edge)
        return cv
    if re.match(r"sb\d$", name):
        cv.round_rect(0, 0, w, h, w / 2, [lighter(BASE, 0.55), lighter(BASE, 0.35), BASE, GREY][st])
        return cv
    if name == "sb_bg":
        cv.rect(w / 2 - 4, 0, w / 2 + 4, h, lighter(BASE, 0.9))
        return cv
    if name.startswith(("sb_up", "sb_dn", "scroll_top", "scroll_bottom")):
        icon_plate(cv, st)
        up = name.startswith(("sb_up", "scroll_top"))
        mark_triangle(cv, w / 2, h / 2, w * 0.22, "up" if up else "down", BASE)
        return cv
    if name.startswith("menubar_item"):
        cv.round_rect(1, 1, w - 1, h - 1, 2, lighter(BASE, 0.25))
        return cv
    if name.startswith("menubar_separator"):
        cv.rect(0, 0, w, h, [darker(BASE, 0.3), lighter(BASE, 0.3)][int(name[-1]) - 1])
        return cv
    if name in ("item_hover", "item_selected", "selectbackground"):
        cv.rect(0, 0, w, h, lighter(BASE, 0.88 if name == "item_hover" else 0.75))
        return cv
    if name in ("bar", "block_grey", "toolbar_chat", "chat_muc_list_bg", "imagebarbg",
                "notify_time_background", "palette_btn_bg", "palette_tab", "feed_image_downloadbg"):
        cv.rect(0, 0, w, h, lighter(BASE, 0.92) if name != "imagebarbg" else (0x20, 0x20, 0x20))
        if name != "imagebarbg":
            cv.rect(0, 0, w, 1, LINE)
        return cv
    if name.startswith("tb_btn"):
        icon_plate(cv, st)
        return cv
    if name in ("notify_list_background", "notify_list_sel_background", "block_list_bg",
                "chat_input_background", "link_frame_bg", "feed_list_frame",
                "feedreplies_list_frame", "main_signature_panel_frame", "feed_reply_edit",
                "feed_reply_edit_new", "status_reply_new", "txt_reply", "postw",
                "main_signature1"):
        sel = "sel" in name
        cv.round_rect(0, 0, w, h, 3, lighter(BASE, 0.5) if sel else LINE)
        cv.round_rect(1, 1, w - 1, h - 1, 2.5, lighter(BASE, 0.88) if sel else WHITE)
        return cv
    if name in ("notify_panel_blue", "notify_panel_white"):
        cv.round_rect(0, 0, w, h, 4, BASE if "blue" in name else WHITE)
        return cv
    if name.startswith(("tab", "feed_tab", "chat_tab", "thirdtab", "tab_config_selected")) \
            and not name.startswith(("tabico", "tab_left", "tab_right")):
        selected = "select" in name or name.endswith("2") or name == "tab_1"
        if selected:
            cv.round_rect(0, 2, w, h + 4, 4, LINE)
            cv.round_rect(1, 3, w - 1, h + 4, 3.5, WHITE)
        elif "normal" in name:
            cv.round_rect(0, 2, w, h + 4, 4, lighter(BASE, 0.85))
        return cv
    if name.startswith(("tab_left", "tab_right", "notify_left", "notify_right", "palette_prev",
                        "palette_next", "chat_notify_left", "chat_notify_right", "hist_left",
                        "hist_right", "hist_first", "hist_last", "image_left", "image_right",
                        "imagebar_left", "imagebar_right")):
        left = "left" in name or "prev" in name or "first" in name
        big = name.startswith("image_left_") or name.startswith("image_right_")
        if big:
            cv.circle(w / 2, h / 2, w / 2 - 2, (0, 0, 0), [0.35, 0.55, 0.7, 0.2][st])
            mark_arrow(cv, w / 2, h / 2, w * 0.14, "left" if left else "right", WHITE, 4)
        elif name.startswith(("image_left", "image_right")):
            cv.round_rect(0, 0, w, h, 3, (0, 0, 0), [0.3, 0.5, 0.65, 0.15][st])
            mark_arrow(cv, w / 2, h / 2, w * 0.2, "left" if left else "right", WHITE, 2.2)
        else:
            icon_plate(cv, st)
            color = [BASE, darker(BASE), darker(BASE, 0.4), GREY][st]
            if "first" in name or "last" in name:
                cv.rect(1 if left else w - 2.5, 2, 2.5 if left else w - 1, h - 2, color)
            mark_triangle(cv, w / 2, h / 2, min(w, h) * 0.28, "left" if left else "right", color)
        return cv
    if name.startswith("save_album"):
        # The viewer's "Download album" button writes its label over this plate: no mark on
        # it, a faint light plate on the dark bar, lighter under the pointer, dark when pressed.
        plate = [(WHITE, 0.08), (WHITE, 0.18), ((0, 0, 0), 0.55), (WHITE, 0.04)][st]
        cv.round_rect(0, 0, w, h, 3, plate[0], plate[1])
        return cv
    if name.startswith(("rotate_left", "rotate_right", "image_add", "image_sub",
                        "save_image", "factsize")) and not name.startswith("save_image_btn"):
        cv.round_rect(0, 0, w, h, 3, (0, 0, 0), [0.0, 0.35, 0.55, 0.0][st])
        color = WHITE if st != 3 else (0x88, 0x88, 0x88)
        cx, cy = w / 2, h / 2
        if name.startswith("rotate"):
            cv.ring(cx, cy, 7, 1.8, color)
            right = "right" in name
            cv.rect(cx - 8 if right else cx, cy - 8, cx if right else cx + 8, cy, (0, 0, 0), 0)
            mark_triangle(cv, cx + (4 if right else -4), cy - 7, 3, "right" if right else "left", color)
        elif name.startswith("image_add"):
            mark_magnifier(cv, cx, cy, 8, color)
            mark_plus(cv, cx - 1.6, cy - 1.6, 2.5, color, 1.3)
        elif name.startswith("image_sub"):
            mark_magnifier(cv, cx, cy, 8, color)
            mark_plus(cv, cx - 1.6, cy - 1.6, 2.5, color, 1.3, vertical=False)
        elif name.startswith("factsize"):
            cv.frame(cx - 8, cy - 6, cx + 8, cy + 6, 1, color, 1.4)
            write_word(cv, "N", cx - 2.5, cy - 3.5, 7, color, 1.2)
        else:
            mark_arrow(cv, cx, cy + 1, 4, "down", color, 2)
            cv.line(cx, cy - 6, cx, cy + 2, 2, color)
            cv.line(cx - 6, cy + 7, cx + 6, cy + 7, 1.6, color)
        return cv
    if name.startswith(("progress_bg",)):
        cv.round_rect(0, 0, w, h, h / 2, LINE)
        cv.round_rect(1, 1, w - 1, h - 1, h / 2 - 1, WHITE)
        return cv
    if name == "progress_block":
        cv.round_rect(0, 0, w, h, h / 2, BASE)
        return cv
    if name.startswith("selector_") and name != "selector_slider":
        for x in range(w):
            t = x / max(1, w - 1)
            if name == "selector_h":
                c = hsv_rgb(t, 1, 1)
            elif name == "selector_s":
                c = hsv_rgb(0.58, t, 0.8)
            else:
                c = hsv_rgb(0.58, 0.9, t)
            for y in range(h):
                cv.blend(x, y, c, 1)
        return cv
    if name == "selector_slider":
        mark_triangle(cv, w / 2, h - 5, 5, "up", DARK)
        return cv
    if name.startswith("select_color_frame"):
        cv.frame(0, 0, w, h, 3, [LINE, lighter(BASE, 0.3), BASE][min(st, 2)], 2)
        return cv
    if name in ("splitter", "splitter1", "splitter2"):
        cv.rect(w / 2 - 0.5, 0, w / 2 + 0.5, h, LINE if name != "splitter2" else BASE)
        return cv
    if name == "spliter_line" or name == "feed_bg_line":
        cv.rect(0, 0, w, h, LINE)
        return cv
    if name == "Separator_2_8":
        cv.rect(3, 3, 4, h - 3, darker(BASE, 0.3))
        cv.rect(4, 3, 5, h - 3, lighter(BASE, 0.4))
        return cv
    if name.startswith("chat_muc_list_toggle"):
        icon_plate(cv, st)
        mark_triangle(cv, w / 2, h / 2, 2.5, "right" if "toggle1" in name else "left", BASE)
        return cv
    if name.startswith(("extend_normal", "extend_selected")):
        cv.rect(0, 0, w, h, lighter(BASE, 0.85 if "normal" in name else 0.6))
        mark_triangle(cv, w / 2, h / 2, 2.5, "right" if name.endswith("1") else "left", BASE)
        return cv
    if name in ("group_opened", "group_closed", "expand"):
        mark_triangle(cv, w / 2, h / 2, w * 0.25, "down" if "opened" in name or name == "expand"
                      else "right", (0x66, 0x66, 0x66))
        return cv
    if name.startswith(("main_start",)):
        fill = state_color(st)
        cv.round_rect(1, 1, w - 1, h - 1, 6, fill)
        mark_logo(cv, (w - 21) / 2, (h - 21) / 2, 21, WHITE, fill)
        return cv
    if name.startswith(("btn_friend", "btn_message", "btn_notification")):
        icon_plate(cv, st, WHITE)
        mark = WHITE
        cx, cy = w / 2, h / 2
        if "friend" in name:
            mark_person(cv, cx, cy, 7, mark)
        elif "message" in name:
            mark_bubble(cv, cx, cy, 8, mark)
        else:
            mark_bell(cv, cx, cy, 8, mark)
        if "new" in name:
            cv.circle(w - 6, 10, 4, RED)
        return cv
    if name.startswith(("friend_tab_icon", "friend_msg_tab_icon", "newsfeed_tab_icon",
                        "game_tab_icon", "tabico_")):
        color = [lighter(BASE, 0.45), BASE, darker(BASE)][min(st, 2)]
        cx, cy, s = w / 2, h / 2, min(w, h) * 0.32
        if "friend" in name:
            mark_person(cv, cx, cy, s, color)
            if "msg" in name:
                cv.circle(w - 5, 5, 3.5, RED)
        elif "feed" in name:
            mark_lines(cv, cx - s, cy - s, cx + s, cy + s, color)
        else:
            for dx in (-1, 1):
                for dy in (-1, 1):
                    cv.round_rect(cx + dx * s * 0.55 - s * 0.45, cy + dy * s * 0.55 - s * 0.45,
                                  cx + dx * s * 0.55 + s * 0.45, cy + dy * s * 0.55 + s * 0.45,
                                  1.5, color)
        return cv
    if name.startswith(("icon_glb", "icon_msg", "icon_ppl", "icon_pic", "icon_snapshot")):
        color = {0: WHITE, 1: WHITE, 2: WHITE}.get(st, WHITE)
        if name.endswith("_red"):
            color = (0xFF, 0xD0, 0xD0)
        cx, cy = w / 2, h / 2
        if "glb" in name:
            cv.ring(cx, cy, 6.5, 1.4, color)
            cv.line(cx - 6, cy, cx + 6, cy, 1.2, color)
            cv.line(cx, cy - 6, cx, cy + 6, 1.2, color)
        elif "msg" in name:
            mark_bubble(cv, cx, cy, 6.5, color)
        elif "ppl" in name:
            mark_person(cv, cx, cy, 6.5, color)
        else:
            mark_picture(cv, 1, 2, w - 1, h - 2, BASE, WHITE)
        if name.endswith("_red"):
            cv.circle(w - 3, 3, 3, RED)
        return cv
    if name.startswith(("clientmenu",)):
        draw_menu_icon(cv, name)
        return cv
    if name in ("search_wndbd",):
        return cv
    if name.startswith("search"):
        if int(name[-1]) <= 2:
            cv.round_rect(0, 0, w, h, 3, lighter(BASE, [0.0, 0.2, 0.0, 0.0][st]))
            mark_magnifier(cv, w / 2, h / 2, 7, WHITE)
        else:
            light_button(cv, st - 2 if st >= 2 else 0)
            mark_magnifier(cv, w / 2, h / 2, 8, BASE)
        return cv
    if name.startswith(("down",)) and name[4:].isdigit():
        icon_plate(cv, st)
        mark_triangle(cv, w / 2, h / 2, min(w, h) * 0.18, "down", BASE if name != "down4" else WHITE)
        return cv
    if name in ("unreadmsg_point",):
        cv.circle(w / 2, h / 2, w / 2, RED)
        return cv
    if name.startswith(("chat_", "at_button", "face", "send_message", "friend_icon",
                        "buddy", "change_group", "delete_friend", "divide_to_group", "operate",
                        "share_feed", "share_logo", "block_feed", "feed_", "btn_comment",
                        "btn_like", "btn_fav", "btn_share", "download_", "raw_pic_icon",
                        "cinema_icon", "sofa_icon", "skin_delete", "towebsite", "video_panel",
                        "focus", "nofocus", "rightbottom", "colorizingbox", "notify_colorize",
                        "hist_", "feedreply_edit", "msg_notifybox", "status_reply",
                        "feed_reply_edit1", "transparent_button", "app_refresh", "more_app",
                        "at_", "btn_config")) and not name.startswith(
                            ("chat_send", "chat_notify_", "download_album", "feed_clear",
                             "feed_filter", "feed_collect", "feed_tab", "feedreply_btn")):
        draw_small_icon(cv, name, st)
        return cv
    if name == "download_album_icon":
        draw_small_icon(cv, "download_icon", 0)
        return cv
    if name.startswith(("login_btn", "login_en_btn", "loginb", "update_btn", "btn_confirm",
                        "chat_send", "reply_btn", "button_publish", "skin_confirm",
                        "confwnd_button", "share_btn", "palette_prompt_btn", "btn_normal",
                        "btn_hover", "btn_pressed", "btn_disable", "button_normal",
                        "feedreply_btn", "waiting_login_cancel", "gotofacebook", "block_add",
                        "block_sel", "open_cinema", "download_album", "save_image_btn",
                        "album_download_btn", "login_button", "notify_button",
                        "notify_red_button", "add_skin_btn", "cinema_close")):
        if name.startswith("btn_"):
            st = {"btn_normal": 0, "btn_hover": 1, "btn_pressed": 2, "btn_disable": 3}.get(name, st)
        color = RED if "red" in name else BASE
        flat_button(cv, st, color, 4 if h > 30 else 3)
        if name.startswith("chat_sendkey"):
            mark_triangle(cv, w / 2, h / 2, 3, "down", WHITE)
        elif name.startswith(("notify_button", "notify_red_button")):
            mark_close(cv, w / 2, h / 2, 4, WHITE)
        elif name.startswith("gotofacebook"):
            # the service's name and an arrow out to its home page
            height = h * 0.4
            x = (w - word_width("ZARN", height) - 14) / 2
            write_word(cv, "ZARN", x, (h - height) / 2, height, WHITE, 1.4)
            mark_arrow(cv, x + word_width("ZARN", height) + 9, h / 2, 3, "right", WHITE, 1.4)
        return cv
    if name.startswith(("button_cancel", "skin_cancel", "config_cancel_btn", "block_unsel",
                        "feed_clear", "feed_filter", "palette_prompt_btn", "slipbutton")):
        light_button(cv, st)
        if name.startswith("feed_filter"):
            mark_lines(cv, w * 0.3, h * 0.3, w * 0.7, h * 0.7, BASE)
        if name.startswith("slipbutton"):
            cv.circle(w * (0.3 if name.endswith("2") else 0.7), h / 2, h / 2 - 2,
                      GREY if name.endswith("2") else BASE)
        return cv
    if name.startswith("feed_collect"):
        star(cv, w / 2, h / 2, min(w, h) * 0.35, YELLOW)
        return cv
    if name == "update_window":
        cv.vgradient(0, 0, w, h, lighter(BASE, 0.1), BASE)
        return cv
    if name in ("status_reply",):
        mark_bubble(cv, w / 2, h / 2, w * 0.35, lighter(BASE, 0.5))
        return cv
    if name == "main_signature1":
        return cv
    if name in ("operate_menu",):
        light_button(cv, 0)
        mark_triangle(cv, w - 8, h / 2, 3, "down", BASE)
        return cv
    if name in ("chatdisable_bg",):
        cv.rect(0, 0, w, h, (0xEE, 0xEE, 0xEE), 0.85)
        return cv
    if name in ("raw_status_bg",):
        mark_bubble(cv, w / 2, h / 2, w * 0.4, lighter(BASE, 0.7))
        return cv
    # Anything else: a flat plate of the state's colour.
    flat_button(cv, st)
    return cv


def draw_small_icon(cv, name, st):
    w, h = cv.w, cv.h
    cx, cy = w / 2, h / 2
    s = min(w, h) * 0.36
    color = [BASE, lighter(BASE, 0.15), darker(BASE), GREY][st]
    if name.endswith("_red"):
        color = RED
    if "transparent_button" in name:
        icon_plate(cv, st if name[-1] != "5" else 3, WHITE)
        return
    if name.startswith(("app_refresh", "more_app")):
        light_button(cv, st)
        if name.startswith("app_refresh"):
            cv.ring(cx, cy, 4.5, 1.4, BASE)
        else:
            for dx in (-5, 0, 5):
                cv.circle(cx + dx, cy, 1.5, BASE)
        return
    icon_plate(cv, st if st in (1, 2) else 0)
    if any(k in name for k in ("history", "hist_wnd")):
        cv.ring(cx, cy, s, 1.4, color)
        cv.line(cx, cy - s * 0.6, cx, cy, 1.3, color)
        cv.line(cx, cy, cx + s * 0.5, cy + s * 0.3, 1.3, color)
    elif "clearscreen" in name or "delete" in name or "hist_delete" in name:
        cv.round_rect(cx - s * 0.7, cy - s * 0.5, cx + s * 0.7, cy + s, 1.5, color)
        cv.rect(cx - s, cy - s * 0.85, cx + s, cy - s * 0.6, color)
    elif "fileshare" in name or "download_icon" in name or "download_album_icon" in name:
        cv.line(cx, cy - s, cx, cy + s * 0.4, 1.6, color)
        mark_arrow(cv, cx, cy + s * 0.25, s * 0.6, "down", color, 1.6)
        cv.line(cx - s, cy + s, cx + s, cy + s, 1.6, color)
    elif "flashing" in name:
        cv.polygon([(cx + s * 0.2, cy - s), (cx - s * 0.6, cy + s * 0.15), (cx, cy + s * 0.15),
                    (cx - s * 0.2, cy + s), (cx + s * 0.6, cy - s * 0.15), (cx, cy - s * 0.15)],
                   color)
    elif "font" in name:
        write_word(cv, "A", cx - s * 0.7, cy - s, s * 2, color, 1.5)
    elif "snapshot" in name or "clipimg" in name:
        cv.line(cx - s, cy - s * 0.5, cx + s * 0.5, cy - s * 0.5, 1.4, color)
        cv.line(cx - s * 0.5, cy - s, cx - s * 0.5, cy + s * 0.5, 1.4, color)
        cv.line(cx - s * 0.5, cy + s * 0.5, cx + s, cy + s * 0.5, 1.4, color)
        cv.line(cx + s * 0.5, cy - s * 0.5, cx + s * 0.5, cy + s, 1.4, color)
    elif "face" in name:
        cv.circle(cx, cy, s * 1.05, YELLOW)
        cv.circle(cx - s * 0.35, cy - s * 0.2, max(0.8, s * 0.13), DARK)
        cv.circle(cx + s * 0.35, cy - s * 0.2, max(0.8, s * 0.13), DARK)
        cv.line(cx - s * 0.4, cy + s * 0.35, cx + s * 0.4, cy + s * 0.35, 1.1, DARK)
    elif name.startswith(("at_button", "at_")):
        cv.ring(cx, cy, s, 1.4, color)
        cv.circle(cx, cy, s * 0.35, color)
    elif "send_message" in name or "msg_notifybox" in name or "comment" in name:
        mark_bubble(cv, cx, cy, s, color)
    elif "buddy" in name or "friend" in name or "change_group" in name or "divide" in name:
        mark_person(cv, cx, cy, s, color)
        if "blocked" in name:
            cv.line(cx - s, cy + s, cx + s, cy - s, 1.6, RED)
    elif "operate" in name:
        for dy in (-s * 0.6, 0, s * 0.6):
            cv.circle(cx, cy + dy, 1.3, color)
    elif "share" in name or "feed_forward" in name:
        mark_arrow(cv, cx + s * 0.3, cy, s * 0.6, "right", color, 1.6)
        cv.line(cx - s, cy, cx + s * 0.6, cy, 1.6, color)
    elif "like" in name:
        cv.polygon([(cx, cy + s), (cx - s, cy - s * 0.1), (cx - s * 0.5, cy - s * 0.7),
                    (cx, cy - s * 0.3), (cx + s * 0.5, cy - s * 0.7), (cx + s, cy - s * 0.1)],
                   color)
    elif "fav" in name or "starred" in name or "attended" in name or "collect" in name:
        star(cv, cx, cy, s * 1.1, YELLOW if "yellow" in name else color)
    elif "ie" in name or "towebsite" in name or "glb" in name:
        cv.ring(cx, cy, s, 1.3, color)
        cv.line(cx - s, cy, cx + s, cy, 1.1, color)
    elif "cinema" in name or "video" in name:
        cv.round_rect(cx - s, cy - s * 0.7, cx + s * 0.4, cy + s * 0.7, 1, color)
        cv.polygon([(cx + s * 0.4, cy), (cx + s, cy - s * 0.6), (cx + s, cy + s * 0.6)], color)
    elif "fail" in name:
        cv.circle(cx, cy, s, RED)
        mark_close(cv, cx, cy, s * 0.45, WHITE, 1.2)
    elif "succ" in name:
        cv.circle(cx, cy, s, GREEN)
        mark_check(cv, cx, cy, s * 0.55, WHITE, 1.3)
    elif "sofa" in name:
        cv.round_rect(cx - s, cy - s * 0.3, cx + s, cy + s * 0.8, 2, color)
        cv.round_rect(cx - s * 0.7, cy - s, cx + s * 0.7, cy, 2, color)
    elif "config" in name:
        mark_gear(cv, cx, cy, s, color, WHITE)
    elif "answer" in name or "reply" in name or "repliable" in name:
        mark_bubble(cv, cx, cy, s, color)
    elif "all" in name or "save" in name or "refresh" in name or "raw_pic" in name:
        mark_lines(cv, cx - s, cy - s, cx + s, cy + s, color)
    elif "focus" in name:
        cv.circle(cx, cy, s * 0.6, color if name == "focus" else GREY)
    elif "rightbottom" in name:
        for i in range(3):
            cv.line(w - 2 - i * 3.5, h - 1, w - 1, h - 2 - i * 3.5, 1, GREY)
    elif "coloriz" in name:
        for i, c in enumerate(((0xE0, 0x43, 0x43), YELLOW, GREEN, BASE)):
            cv.circle(cx + (i - 1.5) * s * 0.55, cy, s * 0.4, c)
    elif "skin_delete" in name:
        mark_close(cv, cx, cy, s * 0.6, RED)
    else:
        cv.round_rect(cx - s, cy - s, cx + s, cy + s, 2, color)


def draw_menu_icon(cv, name):
    """The client menu's small icons, each a sign on its own."""
    w, h = cv.w, cv.h
    cx, cy, s = w / 2, h / 2, min(w, h) * 0.38
    index = name.replace("clientmenu", "")
    color = BASE
    if index == "_silent":
        cv.polygon([(cx - s, cy - s * 0.35), (cx - s * 0.3, cy - s * 0.35), (cx + s * 0.3, cy - s),
                    (cx + s * 0.3, cy + s), (cx - s * 0.3, cy + s * 0.35), (cx - s, cy + s * 0.35)],
                   color)
        cv.line(cx - s, cy + s, cx + s, cy - s, 1.4, RED)
        return
    sign = int(index)
    if sign == 1:
        mark_person(cv, cx, cy, s, color)
    elif sign == 2:
        mark_gear(cv, cx, cy, s, color, WHITE)
    elif sign == 3:
        mark_lines(cv, cx - s, cy - s, cx + s, cy + s, color)
    elif sign in (4, 6, 7):
        mark_bubble(cv, cx, cy, s, [color, GREEN, ORANGE][(4, 6, 7).index(sign)])
    elif sign == 5:
        cv.ring(cx, cy, s, 1.4, color)
        cv.line(cx, cy - s * 0.2, cx, cy + s * 0.5, 1.4, color)
        cv.circle(cx, cy - s * 0.55, 1, color)
    elif sign == 8:
        mark_picture(cv, cx - s, cy - s * 0.8, cx + s, cy + s * 0.8, color, WHITE)
    elif sign == 9:
        star(cv, cx, cy, s * 1.1, YELLOW)
    elif sign == 10:
        cv.ring(cx, cy, s, 1.5, RED)
        cv.line(cx, cy - s * 1.1, cx, cy - s * 0.1, 1.5, RED)
    else:
        mark_arrow(cv, cx + s * 0.2, cy, s * 0.6, "right", color, 1.6)
        cv.line(cx - s, cy, cx + s * 0.6, cy, 1.6, color)


def hsv_rgb(hue, sat, val):
    i = int(hue * 6) % 6
    f = hue * 6 - int(hue * 6)
    p, q, t = val * (1 - sat), val * (1 - f * sat), val * (1 - (1 - f) * sat)
    r, g, b = [(val, t, p), (q, val, p), (p, val, t), (p, q, val), (t, p, val), (val, p, q)][i]
    return (int(r * 255), int(g * 255), int(b * 255))


# ---------------------------------------------------------------------------------------------
# The application pictures, by name.

def draw_app_picture(name, w, h):
    cv = Canvas(w, h)
    cx, cy = w / 2, h / 2
    if name.startswith("run_app"):
        flat_button(cv, {"run_app1": 0, "run_app2": 1, "run_app3": 2}[name], radius=4)
    elif name in ("portrait_main", "portrait_new", "portrait30", "portrait"):
        head_picture(cv)
    elif name.startswith(("main_icon", "chat_icon", "chat_new_logo", "newchat_icon",
                          "chattitlelogo", "tray_open", "tray_hasnewreply", "tray_closed",
                          "tray_opening", "muc_shortcut")):
        size = min(w, h)
        gray = name == "tray_closed"
        back = GREY if gray else BASE
        if name.startswith(("chat", "newchat")):
            cv.round_rect(0, 0, size, size, size * 0.22, GREEN if "new" in name else back)
            mark_bubble(cv, size / 2, size / 2, size * 0.3, WHITE)
        elif name == "muc_shortcut":
            cv.round_rect(0, 0, w, h, 6, back)
            mark_person(cv, w * 0.38, h * 0.5, w * 0.2, WHITE)
            mark_person(cv, w * 0.64, h * 0.55, w * 0.18, lighter(BASE, 0.6))
        else:
            mark_logo(cv, 0, 0, size, back, WHITE)
            if name == "tray_opening":
                cv.circle(size - 4, size - 4, 3.5, ORANGE)
            if name == "tray_hasnewreply":
                cv.circle(size - 4, 4, 3.5, RED)
    elif name.startswith("tray_"):
        mark_logo(cv, 0, 0, min(w, h), BASE, WHITE)
        dot = {"tray_feed": BASE, "tray_leave": ORANGE, "tray_busy": RED, "tray_hide": GREY}[name]
        cv.circle(w - 4, h - 4, 4, WHITE)
        cv.circle(w - 4, h - 4, 3, dot)
    elif name.startswith("state_"):
        presence_dot(cv, name)
    elif name in ("tabico_friends", "tabico_feed", "tabico_app", "tabico_organ", "tabico_muc"):
        s = min(w, h) * 0.32
        if "friends" in name or "organ" in name or "muc" in name:
            mark_person(cv, cx, cy, s, BASE)
        elif "feed" in name:
            mark_lines(cv, cx - s, cy - s, cx + s, cy + s, BASE)
        else:
            for dx in (-1, 1):
                for dy in (-1, 1):
                    cv.round_rect(cx + dx * s * 0.55 - s * 0.45, cy + dy * s * 0.55 - s * 0.45,
                                  cx + dx * s * 0.55 + s * 0.45, cy + dy * s * 0.55 + s * 0.45,
                                  1.5, BASE)
    elif name.startswith("hsv_"):
        if name == "hsv_palette":
            for y in range(h):
                for x in range(w):
                    cv.blend(x, y, hsv_rgb(x / w, 1 - y / h * 0.7, 1), 1)
        elif name == "hsv_panel":
            mark_triangle(cv, 3.5, 3, 3, "down", DARK)
        else:
            cv.round_rect(1, 1, w - 1, h - 1, 2, WHITE)
            cv.frame(1, 1, w - 1, h - 1, 2, DARK)
    elif name == "PI":
        cv.circle(2, 2, 1.6, BASE)
    elif name == "colorizingbox":
        draw_small_icon(cv, name, 0)
    elif name == "empty16":
        pass
    elif name.startswith("feed") and name[4:].isdigit():
        if name == "feed0":
            cv.round_rect(0, 0, w, h, 3, LINE)
            cv.round_rect(1, 1, w - 1, h - 1, 2.5, WHITE)
        else:
            light_button(cv, int(name[4:]) - 1)
    elif name.startswith("drop_down_arrow"):
        mark_triangle(cv, cx, cy, 3.5, "down", BASE if name == "drop_down_arrow" else WHITE)
    elif name == "icon_online":
        presence_dot(cv, "state_online")
    elif name == "book":
        cv.round_rect(3, 1, 17, 19, 2, YELLOW)
        cv.rect(3, 1, 6, 19, darker(YELLOW, 0.15))
    elif name in ("feed_watch", "feed_save", "feed_answer", "feed_all", "notifymsgbox",
                  "msg_notifybox1", "soundbox", "expand", "imagedownload"):
        s = min(w, h) * 0.38
        if name == "feed_watch":
            star(cv, cx, cy, s * 1.2, YELLOW)
        elif name == "feed_save":
            cv.round_rect(cx - s, cy - s, cx + s, cy + s, 1.5, BASE)
            cv.rect(cx - s * 0.5, cy - s, cx + s * 0.5, cy - s * 0.2, WHITE)
        elif name in ("feed_answer", "notifymsgbox", "msg_notifybox1"):
            mark_bubble(cv, cx, cy, s, BASE)
        elif name == "feed_all":
            mark_lines(cv, cx - s, cy - s, cx + s, cy + s, BASE)
        elif name == "soundbox":
            cv.polygon([(cx - s, cy - s * 0.35), (cx - s * 0.3, cy - s * 0.35),
                        (cx + s * 0.3, cy - s), (cx + s * 0.3, cy + s),
                        (cx - s * 0.3, cy + s * 0.35), (cx - s, cy + s * 0.35)], BASE)
        elif name == "expand":
            mark_triangle(cv, cx, cy, 3, "down", (0x66, 0x66, 0x66))
        else:
            cv.line(cx, 1, cx, h - 3, 1.6, BASE)
            mark_arrow(cv, cx, h - 4, 3, "down", BASE, 1.6)
    elif name == "feed_image_downloadbg_panel":
        cv.round_rect(0, 0, w, h, 4, LINE)
        cv.round_rect(1, 1, w - 1, h - 1, 3.5, lighter(BASE, 0.93))
    else:
        flat_button(cv, 0)
    return cv


# ---------------------------------------------------------------------------------------------
# The other lists: badges, faces, frames and waiting pictures, chat and feed icons.

def smiley(cv, variant):
    w, h = cv.w, cv.h
    cx, cy, r = w / 2, h / 2, min(w, h) / 2 - 0.5
    cv.circle(cx, cy, r, darker(YELLOW, 0.15))
    cv.circle(cx, cy, r - 1, YELLOW)
    eye = max(0.9, r * 0.14)
    cv.circle(cx - r * 0.35, cy - r * 0.2, eye, DARK)
    cv.circle(cx + r * 0.35, cy - r * 0.2, eye, DARK)
    mouth = variant % 4
    if mouth == 0:  # smile
        cv.line(cx - r * 0.4, cy + r * 0.3, cx, cy + r * 0.5, 1.1, DARK)
        cv.line(cx, cy + r * 0.5, cx + r * 0.4, cy + r * 0.3, 1.1, DARK)
    elif mouth == 1:  # laugh
        cv.circle(cx, cy + r * 0.35, r * 0.28, DARK)
    elif mouth == 2:  # flat
        cv.line(cx - r * 0.35, cy + r * 0.4, cx + r * 0.35, cy + r * 0.4, 1.1, DARK)
    else:  # sad
        cv.line(cx - r * 0.4, cy + r * 0.5, cx, cy + r * 0.3, 1.1, DARK)
        cv.line(cx, cy + r * 0.3, cx + r * 0.4, cy + r * 0.5, 1.1, DARK)
    if variant % 3 == 1:
        cv.circle(cx - r * 0.6, cy + r * 0.15, r * 0.15, RED, 0.5)
        cv.circle(cx + r * 0.6, cy + r * 0.15, r * 0.15, RED, 0.5)


SKIN = (0xFF, 0xD2, 0x4A)      # the emoticons' face
SKIN_EDGE = (0xD9, 0x9A, 0x14)
BLUSH = (0xF2, 0x72, 0x72)
TEAR = (0x52, 0xA8, 0xF0)


# For each chat emoticon "facebooknp1" to "facebooknp21" (smile, sad, naughty, hehe, sweat,
# scared, 囧, cute, cool, drool, heart eyes, sick, sigh, mischievous, lick, snicker, vomit,
# kiss, dizzy, laugh, shut up), the picker emoticon that means the same.
CHAT_EMOTICON_FACES = [1, 2, 9, 3, 12, 13, 14, 5, 16, 17, 19, 10, 11, 20, 9, 3, 15, 21, 18, 4, 22]


def emoticon(cv, number):
    """One of the 24 emoticons a01 to a24, each its own face: the round face fills the left
    16 x 16 pixels, and a wider picture keeps its extra columns for what goes beside the face
    (a vein, a heart, a horn, chopsticks); a 16-pixel picture is the face alone."""
    cx, cy, r = 8.0, 8.0, 7.3
    beside = cv.w > 16
    ink = (0x4A, 0x2C, 0x0A)
    white = WHITE

    def face(fill=SKIN, edge=SKIN_EDGE):
        cv.circle(cx, cy, r + 0.4, edge)
        cv.circle(cx, cy, r - 0.6, fill)

    def dot_eyes(dy=-1.6, size=1.05, dx=2.6):
        cv.circle(cx - dx, cy + dy, size, ink)
        cv.circle(cx + dx, cy + dy, size, ink)

    def arc_eyes(up=True, dy=-1.8):
        # closed eyes: small arches (laughing) or dips (crying, happy)
        for ex in (cx - 2.7, cx + 2.7):
            if up:
                cv.line(ex - 1.5, cy + dy + 0.6, ex, cy + dy - 0.6, 1.0, ink)
                cv.line(ex, cy + dy - 0.6, ex + 1.5, cy + dy + 0.6, 1.0, ink)
            else:
                cv.line(ex - 1.5, cy + dy - 0.5, ex, cy + dy + 0.6, 1.0, ink)
                cv.line(ex, cy + dy + 0.6, ex + 1.5, cy + dy - 0.5, 1.0, ink)

    def smile(width=3.2, depth=1.6, dy=2.2, w=1.1):
        cv.line(cx - width, cy + dy, cx, cy + dy + depth, w, ink)
        cv.line(cx, cy + dy + depth, cx + width, cy + dy, w, ink)

    def frown(width=2.8, depth=1.4, dy=3.6):
        cv.line(cx - width, cy + dy, cx, cy + dy - depth, 1.1, ink)
        cv.line(cx, cy + dy - depth, cx + width, cy + dy, 1.1, ink)

    def flat_mouth(width=2.4, dy=3.0):
        cv.line(cx - width, cy + dy, cx + width, cy + dy, 1.1, ink)

    def open_mouth(rx=2.6, ry=2.0, dy=2.8, fill=(0xB8, 0x3A, 0x2A)):
        cv.round_rect(cx - rx, cy + dy - ry, cx + rx, cy + dy + ry, min(rx, ry), ink)
        cv.round_rect(cx - rx + 0.9, cy + dy - ry + 0.9, cx + rx - 0.9, cy + dy + ry - 0.9,
                      max(0.5, min(rx, ry) - 0.9), fill)

    def blush():
        cv.circle(cx - 4.4, cy + 1.6, 1.4, BLUSH, 0.7)
        cv.circle(cx + 4.4, cy + 1.6, 1.4, BLUSH, 0.7)

    def tear(x, y, size=1.3):
        cv.polygon([(x, y - size * 1.6), (x - size, y), (x + size, y)], TEAR)
        cv.circle(x, y + 0.1, size, TEAR)

    def heart(x, y, size, color=RED):
        cv.circle(x - size * 0.5, y - size * 0.3, size * 0.55, color)
        cv.circle(x + size * 0.5, y - size * 0.3, size * 0.55, color)
        cv.polygon([(x - size * 1.02, y - size * 0.1), (x + size * 1.02, y - size * 0.1),
                    (x, y + size)], color)

    if number == 1:  # 微笑 smile
        face()
        dot_eyes()
        smile()
    elif number == 2:  # 难过 sad
        face()
        dot_eyes(dy=-1.2)
        frown()
        cv.line(cx - 4.2, cy - 3.6, cx - 1.6, cy - 4.4, 0.9, ink)
        cv.line(cx + 4.2, cy - 3.6, cx + 1.6, cy - 4.4, 0.9, ink)
    elif number == 3:  # 害羞 shy
        face()
        arc_eyes(up=False, dy=-1.4)
        blush()
        smile(width=1.8, depth=0.9, dy=2.8)
    elif number == 4:  # 大笑 laugh
        face()
        arc_eyes(up=True)
        open_mouth(rx=3.6, ry=2.4, dy=2.6)
        cv.rect(cx - 2.7, cy + 0.9, cx + 2.7, cy + 1.7, white)
    elif number == 5:  # 可爱 cute: big shining eyes and a star beside
        face()
        for ex in (cx - 2.7, cx + 2.7):
            cv.circle(ex, cy - 1.2, 1.7, ink)
            cv.circle(ex + 0.6, cy - 1.8, 0.6, white)
        smile(width=1.6, depth=0.9, dy=2.8)
        blush()
        if beside:
            star(cv, 15.2, 3.2, 2.0, ORANGE)
    elif number == 6:  # 哭 cry
        face()
        arc_eyes(up=False, dy=-1.6)
        frown(dy=4.0)
        tear(cx - 3.2, cy + 1.8)
        tear(cx + 3.2, cy + 1.8)
    elif number == 7:  # 生气 angry: red face and a vein beside
        face(fill=(0xF5, 0x84, 0x4C), edge=(0xC8, 0x4A, 0x22))
        cv.line(cx - 4.0, cy - 3.8, cx - 1.2, cy - 2.4, 1.1, ink)
        cv.line(cx + 4.0, cy - 3.8, cx + 1.2, cy - 2.4, 1.1, ink)
        dot_eyes(dy=-1.0, size=0.95)
        frown(width=2.6, depth=1.2, dy=4.0)
        for a, b in (((15.0, 1.5), (17.8, 4.3)), ((17.8, 1.5), (15.0, 4.3))):
            if beside:
                cv.line(*a, *b, 1.3, RED)
    elif number == 8:  # 书呆子 nerd: round glasses and buck teeth
        face()
        for ex in (cx - 2.8, cx + 2.8):
            cv.ring(ex, cy - 1.4, 2.3, 0.9, ink)
            cv.circle(ex, cy - 1.4, 0.8, ink)
        cv.line(cx - 0.5, cy - 1.6, cx + 0.5, cy - 1.6, 0.9, ink)
        smile(width=2.6, depth=1.0, dy=2.8)
        cv.rect(cx - 1.1, cy + 3.0, cx + 1.1, cy + 4.6, white)
        cv.line(cx, cy + 3.0, cx, cy + 4.6, 0.5, ink)
    elif number == 9:  # 调皮 naughty: a wink and the tongue out
        face()
        cv.circle(cx - 2.6, cy - 1.6, 1.05, ink)
        cv.line(cx + 1.2, cy - 1.6, cx + 4.0, cy - 1.6, 1.1, ink)
        smile(width=3.0, depth=1.2, dy=2.2)
        cv.round_rect(cx - 0.2, cy + 3.0, cx + 2.8, cy + 6.4, 1.4, RED)
        cv.line(cx + 1.3, cy + 3.6, cx + 1.3, cy + 5.6, 0.6, darker(RED, 0.3))
    elif number == 10:  # 生病 sick: pale green face, a thermometer beside
        face(fill=(0xC8, 0xE3, 0x8C), edge=(0x86, 0xA8, 0x48))
        arc_eyes(up=False, dy=-1.4)
        flat_mouth(width=1.6, dy=3.6)
        if beside:
            cv.line(14.8, 2.0, 17.6, 10.5, 1.8, (0xDD, 0xDD, 0xDD))
            cv.circle(17.8, 11.0, 1.5, RED)
            cv.line(16.4, 7.2, 17.4, 10.4, 0.9, RED)
    elif number == 11:  # 尴尬 awkward: a wry mouth and the lines of a blush
        face()
        dot_eyes(dy=-1.6, size=0.9)
        for i in range(4):
            x = cx - 3.0 + i * 1.5
            cv.line(x, cy + 3.4 + (i % 2) * 0.8, x + 1.5, cy + 3.4 + ((i + 1) % 2) * 0.8, 0.9, ink)
        for side in (-1, 1):
            for i in range(3):
                x = cx + side * 4.6 + (i - 1) * 1.1
                cv.line(x - 0.4, cy + 1.9, x + 0.4, cy + 0.7, 0.7, darker(BLUSH, 0.1))
    elif number == 12:  # 汗 sweat: a big drop beside the face
        face()
        cv.line(cx - 4.0, cy - 1.6, cx - 1.4, cy - 1.6, 1.0, ink)
        cv.line(cx + 1.4, cy - 1.6, cx + 4.0, cy - 1.6, 1.0, ink)
        flat_mouth(width=2.0, dy=3.2)
        if beside:
            tear(15.4, 5.2, 1.8)
        else:
            tear(12.6, 4.6, 1.5)
    elif number == 13:  # 惊恐 scared: wide eyes, a round mouth, lines of fright on the brow
        face()
        for x in (cx - 2.0, cx, cx + 2.0):
            cv.line(x, cy - 6.0, x, cy - 3.6, 0.8, (0x6A, 0x84, 0xD8))
        for ex in (cx - 2.6, cx + 2.6):
            cv.circle(ex, cy - 0.8, 1.7, white)
            cv.ring(ex, cy - 0.8, 1.7, 0.7, ink)
            cv.circle(ex, cy - 0.8, 0.7, ink)
        open_mouth(rx=1.5, ry=1.6, dy=3.6)
        if beside:
            cv.line(15.2, 3.0, 17.6, 3.0, 1.0, ink)
            cv.line(15.6, 6.0, 17.6, 7.2, 1.0, ink)
    elif number == 14:  # 囧 the character's own face
        face()
        cv.line(cx - 3.4, cy - 2.6, cx - 1.4, cy - 0.6, 1.0, ink)
        cv.line(cx + 3.4, cy - 2.6, cx + 1.4, cy - 0.6, 1.0, ink)
        cv.line(cx - 2.0, cy + 4.2, cx - 2.0, cy + 2.2, 1.0, ink)
        cv.line(cx - 2.0, cy + 2.2, cx + 2.0, cy + 2.2, 1.0, ink)
        cv.line(cx + 2.0, cy + 2.2, cx + 2.0, cy + 4.2, 1.0, ink)
    elif number == 15:  # 吐 vomit: green face and a green gush
        face(fill=(0xBF, 0xDD, 0x7A), edge=(0x7E, 0xA0, 0x3E))
        arc_eyes(up=True, dy=-2.0)
        open_mouth(rx=2.2, ry=1.6, dy=2.6, fill=(0x5E, 0xA8, 0x2E))
        cv.polygon([(cx - 2.0, cy + 3.4), (cx + 2.0, cy + 3.4), (cx + 3.4, cy + 7.6),
                    (cx - 3.4, cy + 7.6)], (0x6C, 0xB8, 0x38))
    elif number == 16:  # 酷 cool: dark glasses and a grin, a sparkle beside
        face()
        cv.round_rect(cx - 5.2, cy - 3.0, cx - 0.6, cy + 0.2, 1.2, (0x22, 0x22, 0x22))
        cv.round_rect(cx + 0.6, cy - 3.0, cx + 5.2, cy + 0.2, 1.2, (0x22, 0x22, 0x22))
        cv.line(cx - 1.0, cy - 2.4, cx + 1.0, cy - 2.4, 0.9, (0x22, 0x22, 0x22))
        cv.line(cx - 4.2, cy - 2.2, cx - 3.0, cy - 2.2, 0.6, white)
        smile(width=2.6, depth=1.0, dy=3.0)
        if beside:
            star(cv, 16.0, 3.0, 1.8, WHITE)
            star(cv, 16.0, 3.0, 1.3, YELLOW)
    elif number == 17:  # 流口水 drool
        face()
        arc_eyes(up=False, dy=-1.6)
        open_mouth(rx=2.4, ry=1.4, dy=2.6)
        tear(cx + 2.0, cy + 6.2, 1.1)
    elif number == 18:  # 晕 dizzy: spiral eyes
        face()
        for ex in (cx - 2.7, cx + 2.7):
            cv.ring(ex, cy - 1.3, 2.0, 0.8, ink)
            cv.circle(ex, cy - 1.3, 0.7, ink)
        cv.ring(cx, cy + 3.4, 1.2, 0.9, ink)
    elif number == 19:  # 色 heart eyes
        face()
        heart(cx - 2.7, cy - 1.2, 1.8)
        heart(cx + 2.7, cy - 1.2, 1.8)
        open_mouth(rx=2.4, ry=1.3, dy=3.2)
    elif number == 20:  # 淘气 mischievous: a wink, a grin and a little devil's horn beside
        face()
        cv.circle(cx + 2.6, cy - 1.6, 1.05, ink)
        cv.line(cx - 4.0, cy - 1.2, cx - 2.6, cy - 2.2, 1.0, ink)
        cv.line(cx - 2.6, cy - 2.2, cx - 1.2, cy - 1.2, 1.0, ink)
        cv.line(cx - 3.2, cy + 2.2, cx + 3.2, cy + 2.2, 1.0, ink)
        cv.line(cx - 3.2, cy + 2.2, cx, cy + 4.6, 1.0, ink)
        cv.line(cx, cy + 4.6, cx + 3.2, cy + 2.2, 1.0, ink)
        if beside:
            cv.polygon([(14.4, 5.0), (16.2, 0.6), (18.2, 5.0)], RED)
    elif number == 21:  # 吻 kiss: puckered lips and a heart beside
        face()
        arc_eyes(up=False, dy=-1.6)
        blush()
        cv.circle(cx + 0.4, cy + 3.2, 1.3, RED)
        cv.circle(cx + 0.4, cy + 3.2, 0.5, darker(RED, 0.4))
        if beside:
            heart(17.0, 4.0, 2.4)
    elif number == 22:  # 住嘴 shut up: a zipped mouth
        face()
        dot_eyes(dy=-1.8)
        cv.line(cx - 3.6, cy + 3.0, cx + 3.6, cy + 3.0, 1.3, ink)
        for i in range(5):
            x = cx - 2.8 + i * 1.4
            cv.line(x, cy + 2.2, x, cy + 3.8, 0.6, ink)
        cv.rect(cx + 3.2, cy + 2.0, cx + 4.6, cy + 4.4, (0xC8, 0xC8, 0xC8))
    elif number == 23:  # 吃饭 eating: a full mouth and chopsticks beside
        face()
        arc_eyes(up=True, dy=-1.8)
        cv.circle(cx - 2.2, cy + 3.0, 1.4, ink)
        cv.circle(cx + 1.2, cy + 3.0, 1.8, ink)
        cv.circle(cx + 1.2, cy + 3.0, 1.0, white)
        if beside:
            cv.line(14.0, 1.0, 17.4, 13.0, 1.0, (0xA0, 0x6A, 0x30))
            cv.line(16.0, 1.0, 18.6, 12.0, 1.0, (0xA0, 0x6A, 0x30))
    elif number == 24:  # 口罩 a face mask with its strings
        face()
        dot_eyes(dy=-2.6, size=0.95)
        cv.round_rect(cx - 5.4, cy - 0.4, cx + 5.4, cy + 5.6, 2.2, white)
        cv.line(cx - 4.0, cy + 1.6, cx + 4.0, cy + 1.6, 0.6, (0xBB, 0xBB, 0xBB))
        cv.line(cx - 4.0, cy + 3.4, cx + 4.0, cy + 3.4, 0.6, (0xBB, 0xBB, 0xBB))
        right = 18.0 if beside else cx + 7.0
        cv.line(cx + 5.2, cy + 0.8, right, cy - 1.0, 0.8, (0xBB, 0xBB, 0xBB))
        cv.line(cx - 5.2, cy + 0.8, cx - 7.0, cy - 1.0, 0.8, (0xBB, 0xBB, 0xBB))


def draw_format_glyph(cv, name):
    """The chat format bar's bold, italic and colour pictures: dark letters on nothing. The
    colour picture's bar is pure black, which the chat window paints in the chosen ink."""
    if name == "B":
        cv.rect(4, 2.5, 6.5, 13.5, DARK)
        cv.ring(8.2, 5.4, 2.4, 2.0, DARK)
        cv.ring(8.6, 10.6, 2.7, 2.0, DARK)
        cv.rect(4, 2.5, 8.2, 4.4, DARK)
        cv.rect(4, 11.6, 8.6, 13.5, DARK)
    elif name == "I":
        cv.line(9.6, 3, 6.4, 13, 1.8, DARK)
        cv.line(7.2, 3, 12.2, 3, 1.3, DARK)
        cv.line(3.8, 13, 8.8, 13, 1.3, DARK)
    else:
        cv.line(4.2, 10.5, 8, 1.8, 1.6, DARK)
        cv.line(8, 1.8, 11.8, 10.5, 1.6, DARK)
        cv.line(5.6, 7.6, 10.4, 7.6, 1.3, DARK)
        cv.rect(2, 12, 14, 15, (0, 0, 0))


def draw_list_picture(table, name, w, h):
    cv = Canvas(w, h)
    if name in ("feed_post_icon16", "feed_post_icon32"):
        # The status windows' icon (caption and task bar): the lines of a post on the blue tile,
        # as the program's own windows show the letter on it. The number is a size, no state.
        cv.round_rect(0, 0, w, h, w * 0.22, BASE)
        mark_lines(cv, w * 0.22, h * 0.22, w * 0.78, h * 0.78, WHITE)
        return cv
    st = state_of(name)
    if name.startswith("vip_"):
        light = "light" in name
        color = ORANGE if light else GREY
        if w <= 20:  # the small badge: a crown
            cv.round_rect(0, 0, w, h, 3, color)
            cv.polygon([(2.5, h - 3), (2.5, 4), (w * 0.3, 6.5), (w / 2, 2.5), (w * 0.7, 6.5),
                        (w - 2.5, 4), (w - 2.5, h - 3)], WHITE)
            return cv
        # The large badge writes "VIP" on its left; the member's level is painted over the pale
        # field from 28 pixels on, so the letters end before it.
        cv.round_rect(0, 0, w, h, 3, color)
        cv.round_rect(26, 1.5, w - 1.5, h - 1.5, 2, lighter(color, 0.75))
        top, bottom = 3.0, h - 3.0
        cv.line(3.5, top, 6.5, bottom, 1.5, WHITE)  # V
        cv.line(6.5, bottom, 9.5, top, 1.5, WHITE)
        cv.line(12.5, top, 12.5, bottom, 1.5, WHITE)  # I
        cv.line(16.0, top, 16.0, bottom, 1.5, WHITE)  # P
        cv.line(16.0, top, 19.5, top, 1.5, WHITE)
        cv.line(19.5, top, 21.5, top + 2.2, 1.4, WHITE)
        cv.line(21.5, top + 2.2, 19.5, top + 4.4, 1.4, WHITE)
        cv.line(19.5, top + 4.4, 16.0, top + 4.4, 1.5, WHITE)
        return cv
    if table in ("kFaceImgsOfChat", "kFaceImgs"):
        emoticon(cv, int(name[1:]))
        return cv
    if table in ("kFaceImgsOfStatusCtrl", "kFaceImg", "kStatusFaceImgs",
                 "kFaceImgnotify", "kFaceImgss") or name in ("face", "face2"):
        smiley(cv, sum(map(ord, name)))
        return cv
    if name in ("headframe",):
        head_frame(cv, 3)
        return cv
    if name in ("pic0", "pic1"):
        cv.round_rect(0, 0, w, h, 3, LINE if name == "pic0" else lighter(BASE, 0.3))
        cv.round_rect(2, 2, w - 2, h - 2, 2, WHITE)
        return cv
    if name in ("image_wait_panel", "waiting", "waiting2"):
        cv.round_rect(0, 0, w, h, 8, (0, 0, 0), 0.4 if name != "waiting2" else 0.2)
        spinner(cv, 0 if name != "waiting2" else 6, color=WHITE)
        return cv
    if name in ("r30", "r50"):
        cv.round_rect(0, 0, w, h, w * 0.16, WHITE)
        return cv
    if table == "kFeedBgImgs":
        cv.round_rect(6, 6, w - 6, h - 6, 8, lighter(BASE, 0.9 - int(name[1:]) * 0.02))
        return cv
    if table == "kSystemImage" and name.startswith("facebooknp"):
        # the chat service's 21 emoticons, each drawn as the picker's face of its meaning
        emoticon(cv, CHAT_EMOTICON_FACES[int(name[len("facebooknp"):]) - 1])
        return cv
    if table in ("kSystemImage", "kWebIcon", "kWebIcon2"):
        hue = (sum(map(ord, name)) % 12) / 12
        cv.round_rect(1, 1, w - 1, h - 1, min(w, h) * 0.3, hsv_rgb(hue, 0.55, 0.9))
        cv.circle(w / 2, h / 2, min(w, h) * 0.18, WHITE)
        return cv
    if name == "textback":
        cv.round_rect(0, 0, w, h, 6, (0, 0, 0), 0.6)
        return cv
    if name == "cur":
        cv.polygon([(1, 1), (1, 18), (5, 14), (9, 22), (12, 21), (8, 13), (14, 13)], WHITE)
        cv.line(1, 1, 1, 18, 1, DARK)
        cv.line(1, 1, 14, 13, 1, DARK)
        return cv
    if name == "guide_pic":
        cv.round_rect(0, 0, w, h, 6, lighter(BASE, 0.85))
        for i in range(3):
            cv.round_rect(20 + i * 150, 16, 140 + i * 150, h - 16, 6, WHITE)
            cv.circle(50 + i * 150, h / 2, 14, lighter(BASE, 0.3 + i * 0.15))
        return cv
    if name == "label_image" or name == "mucsplitter":
        cv.rect(0, 0, w, h, LINE)
        return cv
    if table == "kChatImg" and name in ("B", "I", "color"):
        draw_format_glyph(cv, name)
        return cv
    if name in ("chat_invite_a", "chat_invite_b"):
        light_button(cv, 0 if name.endswith("a") else 1)
        mark_plus(cv, w / 2, h / 2, 3, BASE, 1.4)
        return cv
    if table == "kFileShareIml":
        if "dir" in name:
            cv.round_rect(2, 6, w - 2, h - 4, 3, YELLOW)
            cv.round_rect(2, 4, w * 0.45, 10, 2, darker(YELLOW, 0.1))
            if name == "mixfiledir":
                cv.round_rect(w * 0.45, h * 0.4, w - 5, h - 7, 2, WHITE)
        else:
            cv.polygon([(7, 2), (w - 11, 2), (w - 6, 7), (w - 6, h - 2), (7, h - 2)], WHITE)
            cv.frame(7, 2, w - 6, h - 2, 1, GREY)
            mark_lines(cv, 11, 10, w - 10, h - 6, LINE)
        return cv
    if name == "fork_pic":
        mark_close(cv, w / 2, h / 2, 3, GREY, 1.4)
        return cv
    if name.startswith("filter"):
        icon_plate(cv, 1 if name.endswith("_") else 0)
        mark_lines(cv, 5, 5, w - 5, h - 5, BASE)
        return cv
    if name.startswith("feed_bg"):
        cv.round_rect(0, 0, w, h, 3, lighter(BASE, 0.85 if "sel" in name else 0.93))
        return cv
    if table == "kConfigRes":
        if name in ("icon_basic", "icon_sound", "icon_network", "icon_notify"):
            # The page icons also stand on the settings window's caption band, which is the
            # icons' own blue: a white plate keeps them readable there and is unseen in the list.
            cv.round_rect(0, 0, w, h, 4, WHITE)
        draw_small_icon(cv, {"icon_sound": "flashing", "icon_sig": "font", "icon_notify": "send_message",
                             "icon_network": "glb", "icon_blockfeed": "buddy_blocked",
                             "icon_basic": "config", "icon_feed": "all"}.get(name, name), 0)
        return cv
    draw_small_icon(cv, name, st)
    return cv


# ---------------------------------------------------------------------------------------------

def read_table(path, first=None, last=None):
    """The (name, width, height) entries of a compiled-in table, from `first` to `last`."""
    text = (ROOT / path).read_text()
    entries = re.findall(r'\{"([^"]+)", (\d+), (\d+)', text)
    names = [e[0] for e in entries]
    start = names.index(first) if first else 0
    end = names.index(last, start) + 1 if last else len(entries)
    return [(n, int(w), int(h)) for n, w, h in entries[start:end]]


PACK_MAGIC = b"PIX1"
INDEX_RECORD = struct.Struct("<HHII")


def pack(pictures):
    entries = [struct.pack(">I", len(pixels)) + zlib.compress(pixels, 9)
               for _, _, pixels in pictures]
    offset = len(PACK_MAGIC) + 4 + INDEX_RECORD.size * len(pictures)
    index = bytearray()
    for (w, h, _), entry in zip(pictures, entries):
        index += INDEX_RECORD.pack(w, h, offset, len(entry))
        offset += len(entry)
    return PACK_MAGIC + struct.pack("<I", len(pictures)) + bytes(index) + b"".join(entries)


def other_tables():
    """The tables of image_lists.cpp but ApplicationRes: (table name, entries)."""
    text = (ROOT / "src/appdata/image_lists.cpp").read_text()
    for table, body in re.findall(r"constexpr ImageItem (k\w+)\[\] = \{(.*?)\};", text, re.S):
        if table != "kApplicationRes":
            entries = re.findall(r'\{"([^"]+)", (\d+), (\d+)', body)
            yield table, [(n, int(w), int(h)) for n, w, h in entries]


def pack_file_name(table):
    """kVipImagesOfCtrls -> vip_images_of_ctrls.pack"""
    return re.sub(r"(?<!^)(?=[A-Z])", "_", table[1:]).lower() + ".pack"


def main():
    skin = read_table("src/appdata/skin_default_images.cpp")
    app = read_table("src/appdata/image_lists.cpp", "run_app3", "msg_notifybox1")
    assert len(skin) == 661 and len(app) == 61, (len(skin), len(app))
    out = ROOT / "data" / "skin"
    (out / "lists").mkdir(parents=True, exist_ok=True)
    jobs = [("skin_default.pack", skin, draw_skin_picture),
            ("application_res.pack", app, draw_app_picture)]
    for table, entries in other_tables():
        jobs.append((f"lists/{pack_file_name(table)}", entries,
                     lambda name, w, h, table=table: draw_list_picture(table, name, w, h)))
    for file_name, table, draw in jobs:
        pictures = [(w, h, draw(name, w, h).bytes()) for name, w, h in table]
        (out / file_name).write_bytes(pack(pictures))
        print(f"{file_name}: {len(pictures)} pictures")


if __name__ == "__main__":
    sys.exit(main())
