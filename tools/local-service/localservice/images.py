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


def app_icon(index, size=16):
    """An application's icon: a tile of the application's colour with its corners rounded off
    and a white dot in its middle."""
    fore = _hsv((index * 0.27 + 0.55) % 1.0, 0.70, 0.80)
    ground = (255, 255, 255)
    middle = (size - 1) / 2

    def pixel(x, y):
        if min(x, size - 1 - x) + min(y, size - 1 - y) == 0:
            return ground
        if (x - middle) ** 2 + (y - middle) ** 2 <= (size / 5) ** 2:
            return ground
        return fore

    return png(size, size, pixel)


# The sizes a photo of the data set comes in: its thumbnail, its picture and its big picture,
# landscape (portraits turn them round).
PHOTO_SIZES = {"small": (130, 98), "normal": (720, 540), "big": (2048, 1536)}

# Digits of the photo number drawn in its corner, three columns by five rows each.
_DIGITS = ["111101101101111", "010110010010111", "111001111100111", "111001111001111",
           "101101111001001", "111100111001111", "111100111101111", "111001001001001",
           "111101111101111", "111101111001111"]


def photo_size(size, shape):
    width, height = PHOTO_SIZES[size]
    return (height, width) if shape == "portrait" else (width, height)


def photo_rows(seed, width, height, framed=False, number=None):
    """The rows (RGB bytes) of a landscape: a sky gradient, a sun and two hills, its colours
    taken from the seed, with the photo's number in the top left corner; `framed` puts it in
    a white frame. Drawn in blocks of a few pixels so that a big picture takes little time."""
    import math
    digest, hue = _palette(seed)
    sky_top, sky_low = _hsv(hue, 0.45, 0.95), _hsv((hue + 0.08) % 1, 0.15, 1.0)
    hill_far = bytes(_hsv((hue + 0.3) % 1, 0.35, 0.65))
    hill_near = bytes(_hsv((hue + 0.33) % 1, 0.55, 0.45))
    white, sun, ink = b"\xff\xff\xff", bytes((255, 236, 170)), bytes((40, 40, 60))
    block = max(1, min(width, height) // 360)
    columns, lines = -(-width // block), -(-height // block)
    left, top = (columns // 8, lines // 8) if framed else (0, 0)
    inner_w, inner_h = columns - 2 * left, lines - 2 * top
    phase = digest[3] / 40.0
    far = [inner_h * (0.62 + 0.08 * math.sin(x / inner_w * 5 + phase)) for x in range(inner_w)]
    near = [inner_h * (0.78 + 0.06 * math.sin(x / inner_w * 3 + phase * 2))
            for x in range(inner_w)]
    sun_x, sun_y, sun_r = inner_w * (0.2 + digest[2] / 400), inner_h * 0.3, inner_h * 0.09
    cell = max(1, inner_h // 40)  # the size of a dot of a digit
    text = str(number) if number is not None else ""
    ink_dots = set()
    for index, digit in enumerate(text):
        for dot, on in enumerate(_DIGITS[int(digit)]):
            if on == "1":
                ink_dots.add((index * 4 + dot % 3, dot // 3))
    ink_x, ink_y = 2 * cell, 2 * cell

    def colour_row(y):
        if y < top or y >= top + inner_h:
            return white * columns
        y -= top
        t = min(1.0, y / (inner_h * 0.7))
        sky = bytes(int(a + (b - a) * t) for a, b in zip(sky_top, sky_low))
        row = []
        for x in range(inner_w):
            if y > near[x]:
                row.append(hill_near)
            elif y > far[x]:
                row.append(hill_far)
            elif (x - sun_x) ** 2 + (y - sun_y) ** 2 < sun_r ** 2:
                row.append(sun)
            elif x >= ink_x and y >= ink_y and \
                    ((x - ink_x) // cell, (y - ink_y) // cell) in ink_dots:
                row.append(ink)
            else:
                row.append(sky)
        return white * left + b"".join(row) + white * (columns - left - inner_w)

    for line in range(lines):
        coarse = colour_row(line)
        if block > 1:
            coarse = b"".join(coarse[i:i + 3] * block for i in range(0, len(coarse), 3))
        row = coarse[:width * 3]
        for _ in range(min(block, height - line * block)):
            yield row


def write_png(path, width, height, rows):
    """Writes a PNG of the RGB rows to `path` row by row (a row like the one above it goes as
    an "Up" row of zeros), through a file of its own that takes the name at the end."""
    import os

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    partial = f"{path}.{os.getpid()}.{id(rows)}.part"
    with open(partial, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        packer = zlib.compressobj(6)
        data, previous = bytearray(), None
        for row in rows:
            data += b"\x02" + bytes(len(row)) if row == previous else b"\x00" + row
            previous = row
            if len(data) >= 1 << 20:
                out.write(chunk(b"IDAT", packer.compress(bytes(data))))
                data.clear()
        out.write(chunk(b"IDAT", packer.compress(bytes(data)) + packer.flush()))
        out.write(chunk(b"IEND", b""))
    os.replace(partial, path)


def photo_file(folder, pid, size, shape="landscape", number=None):
    """The path of photo `pid` at `size` ("small", "normal" or "big") in `folder`, drawn
    there on the first call for it."""
    import os
    path = os.path.join(folder, f"{pid}_{size}.png")
    if not os.path.exists(path):
        os.makedirs(folder, exist_ok=True)
        width, height = photo_size(size, shape)
        write_png(path, width, height,
                  photo_rows(pid, width, height, shape == "framed", number))
    return path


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
