#!/usr/bin/env python3
"""Draws assets/imgs/party_popper.gif: a party popper bursting confetti, 70 by 70,
looping. Run from this folder; it writes ../assets/imgs/party_popper.gif."""
import math
import struct

W = H = 70
FRAMES = 10
PALETTE = [
    (0, 0, 0),        # 0 transparent
    (240, 160, 40),   # 1 cone
    (200, 110, 20),   # 2 cone stripe
    (112, 193, 179),  # 3 mint
    (232, 72, 85),    # 4 red
    (255, 214, 64),   # 5 yellow
    (86, 140, 230),   # 6 blue
    (170, 110, 220),  # 7 purple
] + [(0, 0, 0)] * 8


def inside_cone(x, y):
    # A cone from its tip near the lower left corner opening to the upper right.
    tx, ty = 8.0, 62.0
    dx, dy = x - tx, ty - y
    along = (dx + dy) / math.sqrt(2)
    across = (dx - dy) / math.sqrt(2)
    return 0 <= along <= 34 and abs(across) <= along * 0.42


def frame(t):
    px = [[0] * W for _ in range(H)]
    for y in range(H):
        for x in range(W):
            if inside_cone(x + 0.5, y + 0.5):
                stripe = int((x + y) / 5) % 2
                px[y][x] = 2 if stripe else 1
    # Confetti flying out of the mouth, farther in each frame.
    mx, my = 32.0, 38.0
    for i in range(18):
        angle = math.radians(-10 + i * 6.5)
        dist = 6 + (t / (FRAMES - 1)) * (22 + (i * 7) % 11)
        cx = mx + math.cos(angle) * dist
        cy = my - math.sin(angle) * dist + (t * t) * 0.08
        colour = 3 + i % 5
        size = 2 if i % 3 else 3
        for yy in range(int(cy), int(cy) + size):
            for xx in range(int(cx), int(cx) + size):
                if 0 <= xx < W and 0 <= yy < H:
                    px[yy][xx] = colour
    return px


def lzw(pixels):
    # Fixed 5-bit codes with a clear code often enough that the table never grows
    # past them: valid GIF data, simple to write.
    clear, end = 16, 17
    codes = []
    for i, p in enumerate(pixels):
        if i % 12 == 0:
            codes.append(clear)
        codes.append(p)
    codes.append(end)
    out, acc, bits = bytearray(), 0, 0
    for c in codes:
        acc |= c << bits
        bits += 5
        while bits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            bits -= 8
    if bits:
        out.append(acc & 0xFF)
    blocks = bytearray()
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks += bytes([len(chunk)]) + chunk
    return bytes([4]) + bytes(blocks) + b"\x00"


def main():
    gif = bytearray(b"GIF89a")
    gif += struct.pack("<HHBBB", W, H, 0xF3, 0, 0)  # global table of 16 colours
    for r, g, b in PALETTE:
        gif += bytes([r, g, b])
    gif += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop for ever
    for t in range(FRAMES):
        delay = 8 if t < FRAMES - 1 else 30  # hundredths of a second
        gif += b"\x21\xF9\x04" + bytes([0x09]) + struct.pack("<H", delay) + b"\x00\x00"
        gif += b"\x2C" + struct.pack("<HHHHB", 0, 0, W, H, 0)
        gif += lzw([p for row in frame(t) for p in row])
    gif += b"\x3B"
    with open("../assets/imgs/party_popper.gif", "wb") as f:
        f.write(gif)


if __name__ == "__main__":
    main()
