#!/usr/bin/env python3
"""Draws the board and stone bitmaps that Yixin-Board loads: piece.bmp and
piece_N.bmp (N lines).

Each file is a strip of 17 square tiles as high as one tile, written as a
24-bit uncompressed BMP. Yixin-Board cuts it like this:

  0  inner point              1  top-left corner        2  top edge
  3  star point mark          4  forbidden point mark   5  last-move mark
  6  stone mask               7  black stone            8  white stone
  9  losing point             10 best move so far       11 point searched
  12 blocked point            13 point being searched   14, 15 database marks
  16 key colour

The GUI rotates tiles 1 and 2 for the other corners and edges. In tiles 3 to 15
the pixels of the key colour (read at x = 16 * tile, y = 3) are see-through;
a stone is drawn where the mask (tile 6) is not the key colour.

Usage: draw_pieces.py [FOLDER]   (default: the current folder)
"""

import math
import os
import struct
import sys

KEY = (255, 0, 255)
WOOD = (222, 184, 110)
LINE = (40, 30, 20)
BLACK = (20, 20, 20)
WHITE = (245, 245, 240)
RED = (220, 30, 30)

# Tile size for each board size: a 15-line board about 525 pixels wide, larger
# boards a little smaller per point so the window stays under 800 pixels high.
# The sizes are odd: the GUI turns the corner and edge tiles about their
# centre pixel, and only an odd tile has one, so the turned lines meet the
# inner ones.
TILE_FOR_LINES = {15: 35, 16: 33, 17: 31, 18: 29, 19: 29, 20: 27}
DEFAULT_TILE = 35


def blank(size, colour):
    return [[colour] * size for _ in range(size)]


def disc(tile, cx, cy, radius, colour):
    size = len(tile)
    for y in range(size):
        for x in range(size):
            if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= radius * radius:
                tile[y][x] = colour


def ring(tile, cx, cy, radius, width, colour):
    size = len(tile)
    for y in range(size):
        for x in range(size):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            if radius - width <= d <= radius:
                tile[y][x] = colour


def square(tile, cx, cy, half, colour):
    size = len(tile)
    for y in range(size):
        for x in range(size):
            if abs(x + 0.5 - cx) <= half and abs(y + 0.5 - cy) <= half:
                tile[y][x] = colour


def cross(tile, cx, cy, half, width, colour):
    size = len(tile)
    for y in range(size):
        for x in range(size):
            dx, dy = x + 0.5 - cx, y + 0.5 - cy
            if abs(dx) <= half and abs(dy) <= half and (abs(dx - dy) <= width or abs(dx + dy) <= width):
                tile[y][x] = colour


def board_tile(size, left, right, up, down):
    """A wooden point with grid lines running from its centre to the given sides."""
    tile = blank(size, WOOD)
    c = size // 2
    for x in range(size):
        if (x <= c and left) or (x >= c and right):
            tile[c][x] = LINE
    for y in range(size):
        if (y <= c and up) or (y >= c and down):
            tile[y][c] = LINE
    return tile


def stone(size, body, rim):
    tile = blank(size, KEY)
    c = size / 2
    r = size * 0.46
    disc(tile, c, c, r, rim)
    disc(tile, c, c, r - 1.2, body)
    return tile


def tiles(size):
    c = size / 2
    out = []
    out.append(board_tile(size, True, True, True, True))  # 0 inner
    out.append(board_tile(size, False, True, False, True))  # 1 top-left corner
    out.append(board_tile(size, True, True, False, True))  # 2 top edge
    t = blank(size, KEY)
    disc(t, c, c, max(2.0, size * 0.09), LINE)  # 3 star point
    out.append(t)
    t = blank(size, KEY)
    cross(t, c, c, size * 0.25, 1.2, RED)  # 4 forbidden point
    out.append(t)
    t = blank(size, KEY)
    square(t, c, c, max(2.0, size * 0.1), RED)  # 5 last move
    out.append(t)
    t = blank(size, KEY)
    disc(t, c, c, size * 0.46, (0, 0, 0))  # 6 stone mask
    out.append(t)
    out.append(stone(size, BLACK, (0, 0, 0)))  # 7 black stone
    out.append(stone(size, WHITE, (90, 90, 90)))  # 8 white stone
    t = blank(size, KEY)
    cross(t, c, c, size * 0.18, 1.0, (60, 60, 200))  # 9 losing point
    out.append(t)
    t = blank(size, KEY)
    ring(t, c, c, size * 0.3, 3.0, RED)  # 10 best move so far
    disc(t, c, c, size * 0.1, RED)
    out.append(t)
    t = blank(size, KEY)
    disc(t, c, c, size * 0.14, (40, 150, 40))  # 11 searched
    out.append(t)
    t = blank(size, KEY)
    square(t, c, c, size * 0.3, (110, 110, 110))  # 12 blocked
    out.append(t)
    t = blank(size, KEY)
    disc(t, c, c, size * 0.14, (230, 200, 0))  # 13 being searched
    out.append(t)
    t = blank(size, KEY)
    ring(t, c, c, size * 0.3, 1.5, BLACK)  # 14 database mark, black to move
    out.append(t)
    t = blank(size, KEY)
    ring(t, c, c, size * 0.3, 1.5, WHITE)  # 15 database mark, white to move
    out.append(t)
    out.append(blank(size, KEY))  # 16 key colour
    return out


def write_bmp(path, strip):
    """Writes rows of (r, g, b) as a bottom-up 24-bit BMP."""
    height = len(strip)
    width = len(strip[0])
    row_bytes = (width * 3 + 3) // 4 * 4
    pixels = bytearray()
    for row in reversed(strip):
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += bytes(row_bytes - len(line))
        pixels += line
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(pixels), 0, 0, 14 + 40)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


def draw(path, size):
    parts = tiles(size)
    strip = [sum((part[y] for part in parts), []) for y in range(size)]
    write_bmp(path, strip)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    draw(os.path.join(folder, "piece.bmp"), DEFAULT_TILE)
    for lines, size in TILE_FOR_LINES.items():
        draw(os.path.join(folder, "piece_%d.bmp" % lines), size)


if __name__ == "__main__":
    main()
