#!/usr/bin/python3
# Writes assets/images/grain.png: 256x256 greyscale film grain around mid-grey (128), so
# a SoftLight overlay of it leaves the picture's average brightness where it was.
# Seeded xorshift32 and a hand-written PNG encoder (stdlib zlib only): the same bytes on
# every machine and Python version.
import os
import struct
import zlib

SIZE = 256
SEED = 0x6A5D39E1
SPREAD = 22.0  # standard deviation of the grain in grey levels

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(REPO, "assets", "images", "grain.png")


def xorshift32(state):
    state ^= (state << 13) & 0xFFFFFFFF
    state ^= state >> 17
    state ^= (state << 5) & 0xFFFFFFFF
    return state


def grain_rows():
    state = SEED
    # Sum of four uniforms: a bell close to a Gaussian, variance 4/12 per unit spread.
    scale = SPREAD / (4.0 / 12.0) ** 0.5
    rows = []
    for _ in range(SIZE):
        row = bytearray()
        for _ in range(SIZE):
            total = 0.0
            for _ in range(4):
                state = xorshift32(state)
                total += state / 4294967296.0
            value = 128.0 + (total - 2.0) * scale
            row.append(max(0, min(255, int(round(value)))))
        rows.append(bytes(row))
    return rows


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    raw = b"".join(b"\x00" + row for row in grain_rows())  # filter type 0 per row
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 0, 0, 0, 0))  # 8-bit grey
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "wb") as f:
        f.write(png)
    print(f"grain.png: {SIZE}x{SIZE}, {len(png)} bytes")


if __name__ == "__main__":
    main()
