#!/usr/bin/env python3
"""Tests of the build-time PNG decoder (bundle/icons/png_to_cpp.py)."""

import random
import re
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
TOOL = REPO / "bundle" / "icons" / "png_to_cpp.py"
sys.path.insert(0, str(TOOL.parent))
import png_to_cpp  # noqa: E402


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def predictor(kind, left, up, up_left):
    # Written out independently of the decoder so that a wrong predictor there shows.
    if kind == 0:
        return 0
    if kind == 1:
        return left
    if kind == 2:
        return up
    if kind == 3:
        return (left + up) // 2
    estimate = left + up - up_left
    distances = [abs(estimate - left), abs(estimate - up), abs(estimate - up_left)]
    return [left, up, up_left][distances.index(min(distances))]


def encode(width, height, pixels, filters, depth=8, colour=6, interlace=0, idat_parts=1):
    """An RGBA PNG whose row y uses filter type filters[y % len(filters)]."""
    stride = width * 4
    raw = bytearray()
    previous = bytes(stride)
    for y in range(height):
        row = pixels[y * stride:(y + 1) * stride]
        kind = filters[y % len(filters)]
        raw.append(kind)
        for i in range(stride):
            left = row[i - 4] if i >= 4 else 0
            up_left = previous[i - 4] if i >= 4 else 0
            raw.append((row[i] - predictor(kind, left, previous[i], up_left)) & 0xFF)
        previous = row
    data = zlib.compress(bytes(raw))
    step = -(-len(data) // idat_parts)
    header = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace)
    return (png_to_cpp.PNG_SIGNATURE + chunk(b"IHDR", header)
            + b"".join(chunk(b"IDAT", data[i:i + step]) for i in range(0, len(data), step))
            + chunk(b"IEND", b""))


def noise(width, height, seed, levels=256):
    """Random bytes; with few levels, equal neighbours make the predictors' ties common."""
    rng = random.Random(seed)
    step = 256 // levels
    return bytes(rng.randrange(levels) * step for _ in range(width * height * 4))


class DecodeTest(unittest.TestCase):
    def test_every_filter_type_round_trips(self):
        width, height = 7, 5
        cases = {f"filter {k}": [k] for k in range(5)}
        cases["all filters, one per row"] = [0, 1, 2, 3, 4]
        for name, filters in cases.items():
            for seed, levels in [(0, 256), (1, 256), (2, 4), (3, 2)]:
                with self.subTest(name, seed=seed, levels=levels):
                    pixels = noise(width, height, seed, levels)
                    self.assertEqual(png_to_cpp.decode_rgba8(encode(width, height, pixels, filters)),
                                     (width, height, pixels))

    def test_image_data_split_over_chunks(self):
        pixels = noise(32, 32, 9)
        self.assertEqual(png_to_cpp.decode_rgba8(encode(32, 32, pixels, [4], idat_parts=5))[2],
                         pixels)

    def test_rejects_what_it_cannot_decode(self):
        good = encode(4, 4, noise(4, 4, 1), [1])
        ihdr_crc_at = 8 + 8 + 13
        cases = {
            "RGB without alpha": encode(4, 4, noise(4, 4, 1), [0], colour=2),
            "16-bit samples": encode(4, 4, noise(4, 4, 1), [0], depth=16),
            "interlaced": encode(4, 4, noise(4, 4, 1), [0], interlace=1),
            "bad CRC": good[:ihdr_crc_at] + bytes([good[ihdr_crc_at] ^ 1]) + good[ihdr_crc_at + 1:],
            "truncated": good[:-20],
            "not a PNG": b"GIF89a" + good[6:],
        }
        for name, data in cases.items():
            with self.subTest(name):
                with self.assertRaises(png_to_cpp.PngError):
                    png_to_cpp.decode_rgba8(data)


class CommandTest(unittest.TestCase):
    def run_tool(self, png_bytes, size):
        with tempfile.TemporaryDirectory() as tmp:
            png = Path(tmp) / "icon.png"
            png.write_bytes(png_bytes)
            out = Path(tmp) / "icon.cpp"
            result = subprocess.run(
                [sys.executable, TOOL, png, out, "--size", str(size), "--header", "icon.hpp",
                 "--function", "demo::icon_rgba"], capture_output=True, text=True)
            return result, out.read_text() if out.exists() else None

    def test_writes_every_byte_in_order(self):
        pixels = noise(2, 2, 3)
        result, source = self.run_tool(encode(2, 2, pixels, [2]), 2)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("std::span<const std::uint8_t, 16> icon_rgba() noexcept", source)
        self.assertIn("namespace demo {", source)
        values = [int(v, 16) for v in re.findall(r"0x([0-9a-f]{2})", source)]
        self.assertEqual(bytes(values), pixels)

    def test_wrong_size_fails_without_output(self):
        result, source = self.run_tool(encode(3, 3, noise(3, 3, 4), [0]), 32)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("3x3", result.stderr)
        self.assertIsNone(source)


if __name__ == "__main__":
    unittest.main()
