"""A page's images are decoded in the image decoder, a process of the shell's own with bounded
time, memory and decoders, never in the shell: images a hostile page sends (an SVG whose filter
never ends, an SVG of one pixel that holds a vast image, SVGs that hold images of formats pages
must not reach, many at once) cost the window nothing and are refused with their reason."""

import base64
import struct
import threading
import time
import unittest
import zlib

import harness
from harness import ShellTestCase, wait_until

DECODER = "keluna-image-de"  # the decoder's process name, as the kernel cuts it
TOOK_TOO_LONG = 'request "images.from_bytes" failed: the image took too long to decode'
TOO_MUCH_MEMORY = ('request "images.from_bytes" failed: the image needs more memory than a '
                   "page's image may have")
TOO_MANY = ('request "images.from_bytes" failed: the shell is decoding as many images as it may '
            "at once; ask again once one is done")


def png_chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data
            + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff))


def png(width, height, rgba, depth=8, colour=6):
    """A PNG of rows of pixel bytes (RGBA by default), rows from the top."""
    row = len(rgba) // height
    rows = b"".join(b"\0" + bytes(rgba[y * row:(y + 1) * row]) for y in range(height))
    return (b"\x89PNG\r\n\x1a\n"
            + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 0))
            + png_chunk(b"IDAT", zlib.compress(rows, 9)) + png_chunk(b"IEND", b""))


def vast_png(side):
    """A one-bit grey PNG of side × side pixels: about 110 KB for 30000, which decode to 2.7 GB
    of RGB."""
    compressor = zlib.compressobj(9)
    row = b"\0" * (1 + (side + 7) // 8)
    body = b"".join(compressor.compress(row) for _ in range(side)) + compressor.flush()
    return (b"\x89PNG\r\n\x1a\n"
            + png_chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 1, 0, 0, 0, 0))
            + png_chunk(b"IDAT", body) + png_chunk(b"IEND", b""))


def svg_showing(mime, data, side):
    """An SVG of side × side pixels that shows the image `data` over all of it."""
    return (f'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
            f'width="{side}" height="{side}"><image width="{side}" height="{side}" '
            f'xlink:href="data:{mime};base64,{base64.b64encode(data).decode()}"/></svg>').encode()


# A red TGA of 2 × 2 pixels (bottom-up, 32 bits: blue, green, red, alpha) and a green X pixmap:
# formats the system's image library reads, and pages must not reach.
RED_TGA = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, 2, 2, 32, 8) + bytes(
    [0, 0, 255, 255] * 4)
GREEN_XPM = b'/* XPM */\nstatic char *i[] = {"2 2 1 1", "a c #00ff00", "aa", "aa"};\n'

FIXTURES = {
    # 237 bytes: the filter's time grows with its octaves, for hours at this count.
    "endless": (b'<svg xmlns="http://www.w3.org/2000/svg" width="1024" height="1024">'
                b'<filter id="f"><feTurbulence baseFrequency="0.01" numOctaves="100000"/>'
                b'</filter><rect width="1024" height="1024" filter="url(#f)"/></svg>'),
    "vast": svg_showing("image/png", vast_png(30000), 1),
    "tga-in-svg": svg_showing("image/x-tga", RED_TGA, 2),
    "xpm-in-svg": svg_showing("image/x-xpixmap", GREEN_XPM, 2),
    "png-in-svg": svg_showing("image/png", png(1, 1, [255, 0, 0, 255]), 2),
}


def decoders_of(pid):
    """The process ids of the image decoders that the process `pid` runs now."""
    # A decoder that has ended, and is not yet reaped, runs no more.
    return [child for child, (name, state, parent) in harness.processes().items()
            if name == DECODER and parent == pid and state != "Z"]


def peak_memory_kib(pid):
    """The most memory the process has held at once (VmHWM)."""
    with open(f"/proc/{pid}/status", encoding="utf-8") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise AssertionError("no VmHWM")


class ImageDecoding(ShellTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.go = threading.Event()
        cls.portal.routes["/image-fixture"] = lambda query, handler: (
            200, FIXTURES[query["kind"][0]], [("Content-Type", "application/octet-stream")])
        cls.portal.routes["/image-go"] = lambda query, handler: (
            200 if cls.go.is_set() else 204, b"", [])

    def setUp(self):
        super().setUp()
        self.go.clear()

    def test_an_endless_filter_leaves_the_window_answering_and_is_refused_in_time(self):
        self.start_shell(page="/hostile-images.html?case=endless")
        report = self.portal.wait_report("endless", timeout=40)
        self.assertEqual(report["result"], {"ok": False, "error": TOOK_TOO_LONG})
        # The bridge kept answering the page's other requests while the decoder ran (several
        # seconds; the window froze for minutes when the shell decoded itself).
        self.assertGreaterEqual(report["answered"], 5)

    def test_a_vast_image_inside_an_svg_is_refused_and_the_shell_stays_small(self):
        shell = self.start_shell(page="/hostile-images.html?case=vast")
        self.portal.wait_report("vast-ready")
        before = peak_memory_kib(shell.proc.pid)
        self.go.set()
        report = self.portal.wait_report("vast", timeout=40)
        self.assertEqual(report["result"], {"ok": False, "error": TOO_MUCH_MEMORY})
        # The shell grew by gigabytes when it decoded the image itself.
        self.assertLess(peak_memory_kib(shell.proc.pid) - before, 100 * 1024)

    def test_an_svg_reaches_only_the_decoders_of_the_webs_formats(self):
        self.start_shell(page="/hostile-images.html?case=formats")
        report = self.portal.wait_report("formats", timeout=40)
        for kind in ("tga-in-svg", "xpm-in-svg"):
            # The SVG is decoded; the image inside it is not: no pixel of it shows.
            self.assertEqual(report[kind], {"ok": True, "size": [2, 2], "rgba": [0] * 16}, kind)
        self.assertEqual(report["png-in-svg"]["rgba"][:4], [255, 0, 0, 255])

    def test_many_decodes_at_once_are_bounded_and_end_with_their_page(self):
        shell = self.start_shell(page="/hostile-images.html?case=many")
        report = self.portal.wait_report("many", timeout=40)
        # Two run, eight wait, the rest are refused at once.
        self.assertEqual(report["refused"], [{"ok": False, "error": TOO_MANY}] * 2)
        running = wait_until(lambda: decoders_of(shell.proc.pid), what="the decoders")
        self.assertLessEqual(len(running), 2)
        time.sleep(0.5)
        self.assertEqual(len(decoders_of(shell.proc.pid)), 2)

        # The page goes: its decoders are killed and the waiting decodes never start.
        self.go.set()
        self.portal.wait_report("load", page="/hostile-images.html", search="?case=none")
        wait_until(lambda: not decoders_of(shell.proc.pid), timeout=5, what="the decoders' end")
        time.sleep(1.5)
        self.assertEqual(decoders_of(shell.proc.pid), [])
        self.assertEqual(shell.stderr_lines(), [])


if __name__ == "__main__":
    unittest.main()
