"""Avatars and photos of the demo data set, drawn here so that no picture files are shipped."""
import hashlib
import struct
import zlib


def png(width, height, pixel):
    """A PNG of `pixel(x, y) -> (r, g, b)`."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # no filter
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def _palette(seed):
    digest = hashlib.sha256(seed.encode()).digest()
    hue = digest[0] / 255.0
    return digest, hue


def _hsv(h, s, v):
    i = int(h * 6) % 6
    f = h * 6 - int(h * 6)
    p, q, t = v * (1 - s), v * (1 - f * s), v * (1 - (1 - f) * s)
    r, g, b = [(v, t, p), (q, v, p), (p, v, t), (p, q, v), (t, p, v), (v, p, q)][i]
    return int(r * 255), int(g * 255), int(b * 255)


def avatar(seed, size=96):
    """A symmetric five-by-five block pattern on a light ground, one colour per person."""
    digest, hue = _palette(seed)
    fore = _hsv(hue, 0.55, 0.80)
    ground = (240, 242, 245)
    cells = [[digest[1 + row * 3 + min(col, 4 - col)] & 1 for col in range(5)] for row in range(5)]
    margin = size // 10
    cell = (size - 2 * margin) / 5

    def pixel(x, y):
        col, row = int((x - margin) // cell), int((y - margin) // cell)
        if 0 <= col < 5 and 0 <= row < 5 and x >= margin and y >= margin and cells[row][col]:
            return fore
        return ground

    return png(size, size, pixel)


def photo(seed, width=320, height=240):
    """A landscape: a sky gradient, a sun and two hills, its colours taken from the seed."""
    digest, hue = _palette(seed)
    sky_top, sky_low = _hsv(hue, 0.45, 0.95), _hsv((hue + 0.08) % 1, 0.15, 1.0)
    hill_far, hill_near = _hsv((hue + 0.3) % 1, 0.35, 0.65), _hsv((hue + 0.33) % 1, 0.55, 0.45)
    sun_x, sun_y, sun_r = width * (0.2 + digest[2] / 400), height * 0.3, height * 0.09
    phase = digest[3] / 40.0

    def pixel(x, y):
        import math
        far = height * (0.62 + 0.08 * math.sin(x / width * 5 + phase))
        near = height * (0.78 + 0.06 * math.sin(x / width * 3 + phase * 2))
        if y > near:
            return hill_near
        if y > far:
            return hill_far
        if (x - sun_x) ** 2 + (y - sun_y) ** 2 < sun_r ** 2:
            return (255, 236, 170)
        t = y / far
        return tuple(int(a + (b - a) * t) for a, b in zip(sky_top, sky_low))

    return png(width, height, pixel)
