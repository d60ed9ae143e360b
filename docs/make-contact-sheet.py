#!/usr/bin/env python3
"""Lays the shop's cards side by side: make-contact-sheet.py OUT.png PAGE.png... takes the card in
the middle of each shop screenshot (768 x 1024) at half its size and writes them in rows of five.
Standard library only: the pictures are plain 8-bit RGB or RGBA PNG files."""
import struct
import sys
import zlib

CARD = (254, 252, 260, 440)  # left, top, width, height of the middle card of a settled page
CARD_COLOUR = (242, 242, 255)
COLUMNS = 5
GAP = 8
BACKGROUND = (25, 30, 63)


def read_png(path):
    data = open(path, 'rb').read()
    pos, idat, width, height, channels = 8, b'', 0, 0, 3
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b'IHDR':
            width, height, depth, colour = struct.unpack('>IIBB', body[:10])
            if depth != 8 or colour not in (2, 6):
                sys.exit('%s: only 8-bit RGB or RGBA pictures are read' % path)
            channels = 3 if colour == 2 else 4
        elif kind == b'IDAT':
            idat += body
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for x in range(stride):
            left = line[x - channels] if x >= channels else 0
            up = previous[x]
            corner = previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + left) & 255
            elif kind == 2:
                line[x] = (line[x] + up) & 255
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 255
            elif kind == 4:
                guess = left + up - corner
                near = min((abs(guess - left), 0, left), (abs(guess - up), 1, up), (abs(guess - corner), 2, corner))[2]
                line[x] = (line[x] + near) & 255
        rows.append(line)
        previous = line
    return width, channels, rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xffffffff)
    raw = b''.join(b'\0' + bytes(row) for row in rows)
    header = struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)
    open(path, 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def card_left(rows, channels, top, width):
    """The left edge of the card under the screen's middle: the strip may rest a few pixels off."""
    row = rows[top + 8]
    def is_card(x):
        return all(abs(row[x * channels + c] - CARD_COLOUR[c]) <= 3 for c in range(3))
    x = 384
    while x > 0 and is_card(x - 1):
        x -= 1
    return x if is_card(384) else CARD[0]


def main():
    out, pages = sys.argv[1], sys.argv[2:]
    left, top, width, height = CARD
    cell_w, cell_h = width // 2, height // 2
    lines = (len(pages) + COLUMNS - 1) // COLUMNS
    sheet_w = COLUMNS * cell_w + (COLUMNS + 1) * GAP
    sheet_h = lines * cell_h + (lines + 1) * GAP
    sheet = [bytearray(bytes(BACKGROUND) * sheet_w) for _ in range(sheet_h)]
    for index, page in enumerate(pages):
        _, channels, rows = read_png(page)
        left = card_left(rows, channels, top, width)
        x0 = GAP + (index % COLUMNS) * (cell_w + GAP)
        y0 = GAP + (index // COLUMNS) * (cell_h + GAP)
        for y in range(cell_h):
            source = rows[top + 2 * y]
            target = sheet[y0 + y]
            for x in range(cell_w):
                at = (left + 2 * x) * channels
                target[(x0 + x) * 3:(x0 + x) * 3 + 3] = source[at:at + 3]
    write_png(out, sheet_w, sheet_h, sheet)


if __name__ == '__main__':
    main()
