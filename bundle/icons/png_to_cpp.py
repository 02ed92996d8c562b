#!/usr/bin/env python3
"""Build-time step: decode an 8-bit RGBA PNG and write it out as a C++ source file.

The output defines one function returning the pixels as a fixed-size span of
straight (non-premultiplied) RGBA bytes in row-major order, top row first.
Only the standard library is used: the PNG chunks are read by hand and the image
data is inflated with zlib, so the build needs nothing beyond python3.

usage: png_to_cpp.py INPUT.png OUTPUT.cpp --size N --header HEADER --function NS::NAME
"""

import argparse
import os
import struct
import sys
import tempfile
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
BYTES_PER_PIXEL = 4  # colour type 6 (RGBA) at 8 bits per sample


class PngError(Exception):
    pass


def read_chunks(data):
    if not data.startswith(PNG_SIGNATURE):
        raise PngError("not a PNG file")
    pos = len(PNG_SIGNATURE)
    while pos < len(data):
        if pos + 8 > len(data):
            raise PngError("truncated chunk header")
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body_end = pos + 8 + length
        if body_end + 4 > len(data):
            raise PngError(f"truncated {kind!r} chunk")
        body = data[pos + 8:body_end]
        (crc,) = struct.unpack(">I", data[body_end:body_end + 4])
        if zlib.crc32(kind + body) != crc:
            raise PngError(f"bad CRC in {kind!r} chunk")
        yield kind, body
        if kind == b"IEND":
            return
        pos = body_end + 4
    raise PngError("missing IEND chunk")


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def unfilter(raw, width, height):
    stride = width * BYTES_PER_PIXEL
    if len(raw) != height * (stride + 1):
        raise PngError(f"image data is {len(raw)} bytes, expected {height * (stride + 1)}")
    out = bytearray()
    prev = bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        line = bytearray(raw[start + 1:start + 1 + stride])
        bpp = BYTES_PER_PIXEL
        if kind == 0:
            pass
        elif kind == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 0xFF
        elif kind == 2:
            for i in range(stride):
                line[i] = (line[i] + prev[i]) & 0xFF
        elif kind == 3:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                up_left = prev[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + paeth(left, prev[i], up_left)) & 0xFF
        else:
            raise PngError(f"unknown filter type {kind} on row {y}")
        out += line
        prev = line
    return bytes(out)


def decode_rgba8(data):
    """Returns (width, height, pixels) for a non-interlaced 8-bit RGBA PNG."""
    header = None
    idat = bytearray()
    for kind, body in read_chunks(data):
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
    if header is None:
        raise PngError("missing IHDR chunk")
    width, height, depth, colour, compression, filtering, interlace = header
    if (depth, colour) != (8, 6):
        raise PngError(f"need 8-bit RGBA (depth 8, colour type 6), got depth {depth}, "
                       f"colour type {colour}")
    if compression != 0 or filtering != 0:
        raise PngError("unknown compression or filter method")
    if interlace != 0:
        raise PngError("interlaced PNGs are not supported")
    try:
        raw = zlib.decompress(bytes(idat))
    except zlib.error as err:
        raise PngError(f"corrupt image data: {err}") from err
    return width, height, unfilter(raw, width, height)


def cpp_source(pixels, header, function, source_name):
    namespace, _, name = function.rpartition("::")
    size = len(pixels)
    rows = []
    for i in range(0, size, 16):
        rows.append("    " + ", ".join(f"0x{b:02x}" for b in pixels[i:i + 16]) + ",")
    body = "\n".join(rows)
    open_ns = f"namespace {namespace} {{\n" if namespace else ""
    close_ns = f"}}  // namespace {namespace}\n" if namespace else ""
    return f"""// Generated at build time from {source_name} by png_to_cpp.py. Do not edit.
#include "{header}"

#include <array>
#include <cstdint>
#include <span>

{open_ns}
namespace {{
constexpr std::array<std::uint8_t, {size}> kPixels = {{
{body}
}};
}}  // namespace

std::span<const std::uint8_t, {size}> {name}() noexcept {{
    return std::span<const std::uint8_t, {size}>(kPixels);
}}

{close_ns}"""


def write_atomically(path, text):
    directory = os.path.dirname(os.path.abspath(path))
    os.makedirs(directory, exist_ok=True)
    fd, tmp = tempfile.mkstemp(dir=directory, prefix=".png_to_cpp.")
    with os.fdopen(fd, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("input")
    parser.add_argument("output")
    parser.add_argument("--size", type=int, required=True, help="expected width and height")
    parser.add_argument("--header", required=True, help="header the source includes")
    parser.add_argument("--function", required=True, help="qualified function name")
    args = parser.parse_args(argv)

    try:
        with open(args.input, "rb") as f:
            width, height, pixels = decode_rgba8(f.read())
    except (OSError, PngError) as err:
        print(f"png_to_cpp.py: {args.input}: {err}", file=sys.stderr)
        return 1
    if (width, height) != (args.size, args.size):
        print(f"png_to_cpp.py: {args.input}: is {width}x{height}, expected "
              f"{args.size}x{args.size}", file=sys.stderr)
        return 1

    write_atomically(args.output, cpp_source(pixels, args.header, args.function,
                                             os.path.basename(args.input)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
