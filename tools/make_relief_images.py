#!/usr/bin/python3
# Writes the face relief's images into assets/images/: two 128x128 greyscale depth maps of a
# stylised head (brighter = nearer; a calm face and one with raised brows and an open
# mouth, the morph pair) and a 64x64 colour face image. Drawn from simple analytic shapes
# with a hand-written PNG encoder (stdlib zlib only): the same bytes on every machine.
import math
import os
import struct
import zlib

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(REPO, "assets", "images")


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_png(name, width, height, rows, colour):
    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2 if colour else 0, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(png)
    print(f"{name}: {width}x{height}, {len(png)} bytes")


def bump(x, y, cx, cy, rx, ry):
    d = ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2
    return max(0.0, 1.0 - d)


def head_depth(x, y, scream):
    # x, y in -1..1, y down. An egg-shaped head, nose ridge, brows, cheeks, eye sockets, mouth.
    head = bump(x, y, 0.0, 0.05, 0.72, 0.92)
    if head <= 0.0:
        return 0.0
    d = 0.55 * math.sqrt(head)
    d += 0.28 * bump(x, y, 0.0, 0.08, 0.09, 0.30)                  # nose
    brow_y = -0.30 if scream else -0.22
    d += 0.10 * bump(x, y, -0.24, brow_y, 0.20, 0.07)             # brows
    d += 0.10 * bump(x, y, 0.24, brow_y, 0.20, 0.07)
    d += 0.08 * bump(x, y, -0.30, 0.18, 0.18, 0.16)               # cheeks
    d += 0.08 * bump(x, y, 0.30, 0.18, 0.18, 0.16)
    d -= 0.12 * bump(x, y, -0.24, -0.10, 0.13, 0.08)              # eye sockets
    d -= 0.12 * bump(x, y, 0.24, -0.10, 0.13, 0.08)
    if scream:
        d -= 0.30 * bump(x, y, 0.0, 0.52, 0.16, 0.20)             # open mouth
    else:
        d += 0.05 * bump(x, y, 0.0, 0.46, 0.22, 0.05)             # closed lips
    return max(0.0, min(1.0, d))


def depth_rows(size, scream):
    rows = []
    for j in range(size):
        y = (j + 0.5) / size * 2.0 - 1.0
        rows.append([int(round(255 * head_depth((i + 0.5) / size * 2.0 - 1.0, y, scream))) for i in range(size)])
    return rows


def face_rows(size):
    rows = []
    for j in range(size):
        y = (j + 0.5) / size * 2.0 - 1.0
        row = []
        for i in range(size):
            x = (i + 0.5) / size * 2.0 - 1.0
            r, g, b = 40, 30, 60  # background
            if bump(x, y, 0.0, 0.05, 0.72, 0.92) > 0.0:
                r, g, b = 225, 180, 150  # skin
                if bump(x, y, -0.24, -0.10, 0.10, 0.06) > 0 or bump(x, y, 0.24, -0.10, 0.10, 0.06) > 0:
                    r, g, b = 40, 90, 160  # eyes
                if bump(x, y, -0.24, -0.22, 0.20, 0.04) > 0 or bump(x, y, 0.24, -0.22, 0.20, 0.04) > 0:
                    r, g, b = 90, 60, 40  # brows
                if bump(x, y, 0.0, 0.46, 0.22, 0.05) > 0:
                    r, g, b = 190, 70, 80  # lips
            row += [r, g, b]
        rows.append(row)
    return rows


def main():
    os.makedirs(OUT, exist_ok=True)
    write_png("relief-depth-calm.png", 128, 128, depth_rows(128, False), False)
    write_png("relief-depth-scream.png", 128, 128, depth_rows(128, True), False)
    write_png("relief-face.png", 64, 64, face_rows(64), True)


if __name__ == "__main__":
    main()
