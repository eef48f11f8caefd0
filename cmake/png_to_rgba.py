#!/usr/bin/env python3
"""Decodes an 8-bit RGBA PNG into a C++ source file holding its straight RGBA
pixels, rows top to bottom, so the program carries the picture decoded."""
import struct
import sys
import zlib


def decode(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit("not a PNG file")
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour != 6 or interlace != 0:
                raise SystemExit("the icon must be 8-bit RGBA, not interlaced")
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride, out, prev = width * 4, bytearray(), bytearray(width * 4)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = prev[i]
            c = prev[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        out += line
        prev = line
    return width, height, bytes(out)


def main():
    source, target = sys.argv[1], sys.argv[2]
    width, height, pixels = decode(open(source, "rb").read())
    rows = ",\n".join(", ".join(str(b) for b in pixels[i:i + 32]) for i in range(0, len(pixels), 32))
    open(target, "w").write(
        "// Generated from resources/icons/32x32.png; do not edit.\n"
        "#include \"app/default_icon.hpp\"\n\n"
        "namespace orvel::app {\n\n"
        "RgbaImage default_window_icon() {\n"
        f"  static const unsigned char pixels[] = {{\n{rows}}};\n"
        f"  return RgbaImage{{std::vector<std::uint8_t>(pixels, pixels + sizeof pixels), {width}, {height}}};\n"
        "}\n\n}  // namespace orvel::app\n")


main()
