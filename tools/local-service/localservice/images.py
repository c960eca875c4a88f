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


def gif(width, height, palette, pixel):
    """A GIF of `pixel(x, y) -> index` into `palette` (four (r, g, b) entries; index 0 is
    transparent). The codes stay three bits wide: a clear code goes before every two pixels."""
    codes = []
    indexes = [pixel(x, y) for y in range(height) for x in range(width)]
    for i in range(0, len(indexes), 2):
        codes.append(4)  # clear
        codes.extend(indexes[i:i + 2])
    codes.append(5)  # end
    bits, count, data = 0, 0, bytearray()
    for code in codes:
        bits |= code << count
        count += 3
        while count >= 8:
            data.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        data.append(bits & 0xFF)
    blocks = bytearray()
    for i in range(0, len(data), 255):
        part = data[i:i + 255]
        blocks += bytes([len(part)]) + part
    colours = b"".join(bytes(c) for c in palette)
    return (b"GIF89a" + struct.pack("<HHBBB", width, height, 0x81, 0, 0) + colours +
            b"\x21\xF9\x04\x01\x00\x00\x00\x00" +  # index 0 is transparent
            b"\x2C" + struct.pack("<HHHHB", 0, 0, width, height, 0) + b"\x02" + blocks +
            b"\x00\x3B")


def play_button(size=38):
    """The video panel's play picture: the normal look above the hover look, each a round
    button with a white triangle."""
    palette = [(0, 0, 0), (255, 255, 255), (60, 60, 60), (9, 104, 205)]
    r = size / 2 - 1

    def pixel(x, y):
        half, y = divmod(y, size)
        cx = cy = size / 2
        dx, dy = x + 0.5 - cx, y + 0.5 - cy
        if dx * dx + dy * dy > r * r:
            return 0
        # the triangle pointing right, its left edge at a third of the size
        tx, ty = x + 0.5 - size * 0.36, abs(y + 0.5 - cy)
        if 0 <= tx <= size * 0.36 and ty <= (size * 0.36 - tx) * 0.6:
            return 1
        return 3 if half else 2

    return gif(size, 2 * size, palette, pixel)
