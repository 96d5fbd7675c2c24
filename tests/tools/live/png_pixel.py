"""png_pixel.py FILE X Y: prints "R G B" of the pixel X, Y (from the top left) of an 8-bit,
non-interlaced RGB or RGBA PNG, such as the shots of `lamina live`. Standard library only."""
import struct
import sys
import zlib


def pixel(path, x, y):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG")
    header, compressed, at = None, b"", 8
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed += body
        at += 12 + length
    if header is None:
        sys.exit(f"{path}: no IHDR")
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        sys.exit(f"{path}: not an 8-bit non-interlaced RGB or RGBA picture")
    if not (0 <= x < width and 0 <= y < height):
        sys.exit(f"{path}: {x},{y} is outside {width}x{height}")
    n = 3 if colour == 2 else 4
    stride = width * n
    raw = zlib.decompress(compressed)
    above = bytearray(stride)
    # Rows are filtered against the row above, so every row down to y is undone.
    for row in range(y + 1):
        start = row * (stride + 1)
        method, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - n] if i >= n else 0
            b = above[i]
            c = above[i - n] if i >= n else 0
            if method == 1:
                line[i] = (line[i] + a) & 255
            elif method == 2:
                line[i] = (line[i] + b) & 255
            elif method == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif method == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        above = line
    return tuple(above[x * n:x * n + 3])


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit("usage: png_pixel.py FILE X Y")
    print(*pixel(sys.argv[1], int(sys.argv[2]), int(sys.argv[3])))
