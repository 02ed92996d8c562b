#!/usr/bin/env python3
"""Checks of the packaged application's files, one sub-command per CTest test.

Each sub-command exits 0 when everything holds, 1 with a list of failures otherwise, and
77 (reported as skipped) when what it checks cannot be built in this tree yet.
"""

import argparse
import configparser
import gzip
import os
import plistlib
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
from pathlib import Path

SKIP = 77
REPO = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "bundle" / "icons"))
import png_to_cpp  # noqa: E402  (the build's own PNG decoder)

# Theme size directory -> rendered file in bundle/icons.
THEME_ICONS = {"32x32": "32x32.png", "64x64": "64x64.png", "128x128": "128x128.png",
               "256x256": "128x128@2x.png"}


class Failures:
    def __init__(self):
        self.messages = []

    def check(self, condition, message):
        if not condition:
            self.messages.append(message)
        return condition

    def equal(self, what, got, want):
        return self.check(got == want, f"{what}: got {got!r}, want {want!r}")

    def exit_code(self):
        for message in self.messages:
            print(f"FAIL: {message}", file=sys.stderr)
        return 1 if self.messages else 0


def run(*command, **kwargs):
    return subprocess.run([str(c) for c in command], capture_output=True, text=True, **kwargs)


def decode_png(path):
    with open(path, "rb") as f:
        return png_to_cpp.decode_rgba8(f.read())


def max_pixel_difference(a, b):
    return max((abs(x - y) for x, y in zip(a, b)), default=0)


# --- icons -------------------------------------------------------------------------------

def check_icons(args):
    fails = Failures()
    icons = Path(args.icons_dir)
    svg = icons / "keluna.svg"
    with tempfile.TemporaryDirectory() as tmp:
        for name, size in [("32x32.png", 32), ("64x64.png", 64), ("128x128.png", 128),
                           ("128x128@2x.png", 256)]:
            try:
                width, height, pixels = decode_png(icons / name)
            except (OSError, png_to_cpp.PngError) as err:
                fails.check(False, f"{name}: not an 8-bit RGBA PNG: {err}")
                continue
            fails.equal(f"{name} size", (width, height), (size, size))
            # The committed renderings must still be what keluna.svg draws.
            fresh = Path(tmp) / name
            rendered = run("rsvg-convert", "--width", size, "--height", size, "--output", fresh,
                           svg)
            if fails.check(rendered.returncode == 0, f"rsvg-convert failed: {rendered.stderr}"):
                _, _, expected = decode_png(fresh)
                fails.check(len(expected) == len(pixels)
                            and max_pixel_difference(expected, pixels) <= 2,
                            f"{name} is out of date with keluna.svg: run bundle/icons/render.sh")

        icns = icons / "icon.icns"
        listing = run("icns2png", "-l", icns)
        fails.check(listing.returncode == 0, f"icns2png -l failed: {listing.stderr}")
        elements = dict(re.findall(r"'(\w{4})' (\d+)x\d+ 32-bit icon", listing.stdout))
        # png2icns stores 32 and 128 px as RGB with a separate 8-bit mask, 256 px as ic08.
        fails.equal("32-bit icon elements in icon.icns", elements,
                    {"il32": "32", "it32": "128", "ic08": "256"})
        for mask in ("l8mk", "t8mk"):
            fails.check(f"'{mask}'" in listing.stdout, f"icon.icns lacks the {mask} mask")

        extracted = Path(tmp) / "icns"
        extracted.mkdir()
        run("icns2png", "-x", "-o", extracted, icns)
        for size, name in [(32, "32x32.png"), (128, "128x128.png"), (256, "128x128@2x.png")]:
            found = list(extracted.glob(f"*_{size}x{size}x32.png"))
            if fails.check(len(found) == 1, f"icon.icns: no {size} px image to extract"):
                fails.check(decode_png(found[0])[2] == decode_png(icons / name)[2],
                            f"icon.icns {size} px image differs from {name}: "
                            f"run bundle/icons/render.sh")
    return fails.exit_code()


# --- desktop entry -------------------------------------------------------------------------

def check_desktop(args):
    fails = Failures()
    path = Path(args.file)
    validated = run("desktop-file-validate", path)
    fails.check(validated.returncode == 0 and not validated.stdout.strip(),
                f"desktop-file-validate reported:\n{validated.stdout}{validated.stderr}")

    parser = configparser.ConfigParser(interpolation=None, strict=True)
    parser.optionxform = str
    parser.read(path, encoding="utf-8")
    entry = parser["Desktop Entry"]
    fails.equal("file name", path.name, f"{args.app_id}.desktop")
    fails.equal("Type", entry.get("Type"), "Application")
    fails.equal("Name", entry.get("Name"), args.name)
    fails.check(entry.get("Comment"), "Comment is missing")
    fails.equal("Exec", entry.get("Exec"), f"{args.executable} %u")
    fails.equal("Icon", entry.get("Icon"), args.app_id)
    fails.equal("Terminal", entry.get("Terminal"), "false")
    fails.equal("StartupWMClass", entry.get("StartupWMClass"), args.app_id)
    fails.equal("DBusActivatable", entry.get("DBusActivatable"), "false")
    mime_types = [m for m in entry.get("MimeType", "").split(";") if m]
    fails.check(f"x-scheme-handler/{args.scheme}" in mime_types,
                f"MimeType {mime_types} does not handle {args.scheme}://")
    # What menus and launchers show, in each language of the catalogues.
    for language in args.languages:
        fails.equal(f"Name[{language}]", entry.get(f"Name[{language}]"), args.name)
        for key in ("GenericName", "Comment", "Keywords"):
            translated = entry.get(f"{key}[{language}]")
            fails.check(translated and translated != entry.get(key),
                        f"{key}[{language}] is missing or English: {translated!r}")
    return fails.exit_code()


# --- AppStream metainfo --------------------------------------------------------------------

def check_metainfo(args):
    fails = Failures()
    validated = run("appstreamcli", "validate", "--no-net", "--strict", args.file)
    fails.check(validated.returncode == 0,
                f"appstreamcli validate reported:\n{validated.stdout}{validated.stderr}")

    root = ElementTree.parse(args.file).getroot()
    fails.equal("component type", root.get("type"), "desktop-application")
    fails.equal("id", root.findtext("id"), args.app_id)
    fails.equal("launchable", root.findtext("launchable[@type='desktop-id']"),
                f"{args.app_id}.desktop")
    fails.equal("developer_name", root.findtext("developer_name"), args.developer)
    fails.equal("homepage", root.findtext("url[@type='homepage']"), args.homepage)
    # What software centres show, in each language of the catalogues.
    lang = "{http://www.w3.org/XML/1998/namespace}lang"
    for language in args.languages:
        for tag in ("name", "summary"):
            translated = [e.text for e in root.findall(tag) if e.get(lang) == language]
            english = root.findtext(tag)
            fails.check(len(translated) == 1 and translated[0]
                        and (tag == "name" or translated[0] != english),
                        f"<{tag} xml:lang=\"{language}\"> is missing or English: {translated}")
        paragraphs = [p for p in root.findall("description/p") if p.get(lang) == language]
        fails.check(paragraphs, f"the description has no paragraph in {language}")
    releases = root.findall("releases/release")
    fails.check(releases and releases[0].get("version") == args.version,
                f"the newest release is not {args.version}")
    fails.check(releases and re.fullmatch(r"\d{4}-\d{2}-\d{2}", releases[0].get("date", "")),
                "the newest release has no date")
    return fails.exit_code()


# --- macOS Info.plist ----------------------------------------------------------------------

def check_plist(args):
    fails = Failures()
    try:
        with open(args.file, "rb") as f:
            info = plistlib.load(f)
    except (OSError, plistlib.InvalidFileException, ValueError) as err:
        print(f"FAIL: {args.file} does not parse: {err}", file=sys.stderr)
        return 1
    for key, want in [("CFBundleIdentifier", args.app_id),
                      ("CFBundleName", args.name),
                      ("CFBundleExecutable", args.executable),
                      ("CFBundleShortVersionString", args.version),
                      ("CFBundleVersion", args.version),
                      ("CFBundlePackageType", "APPL"),
                      ("CFBundleIconFile", "icon.icns"),
                      ("LSMinimumSystemVersion", args.min_macos),
                      ("NSHighResolutionCapable", True)]:
        fails.equal(key, info.get(key), want)
    url_types = info.get("CFBundleURLTypes")
    if fails.check(isinstance(url_types, list) and len(url_types) == 1,
                   f"CFBundleURLTypes should hold one entry, got {url_types!r}"):
        fails.equal("CFBundleURLSchemes", url_types[0].get("CFBundleURLSchemes"), [args.scheme])
        fails.check(url_types[0].get("CFBundleURLName"), "CFBundleURLName is missing")
    leftovers = [k for k, v in info.items() if isinstance(v, str) and "@" in v]
    fails.check(not leftovers, f"unconfigured values in {leftovers}")
    return fails.exit_code()


# --- installed tree and Debian package -----------------------------------------------------

def expected_files(args, with_binary):
    app_id = args.app_id
    files = [f"share/applications/{app_id}.desktop", f"share/metainfo/{app_id}.metainfo.xml",
             "share/man/man1/keluna.1.gz"]
    files += [f"share/icons/hicolor/{size}/apps/{app_id}.png" for size in THEME_ICONS]
    files += [f"share/locale/{language}/LC_MESSAGES/{args.text_domain}.mo"
              for language in args.languages]
    if with_binary:
        files.append("bin/keluna")
    return files


def check_install(args):
    fails = Failures()
    with_binary = args.has_binary == "1"
    with tempfile.TemporaryDirectory() as tmp:
        prefix = Path(tmp) / "usr"
        installed = run(args.cmake, "--install", args.build_dir, "--prefix", prefix)
        if not fails.check(installed.returncode == 0,
                           f"cmake --install failed:\n{installed.stdout}{installed.stderr}"):
            return fails.exit_code()
        for relative in expected_files(args, with_binary):
            fails.check((prefix / relative).is_file(), f"not installed: {relative}")
        if with_binary:
            fails.check(os.access(prefix / "bin/keluna", os.X_OK), "bin/keluna is not executable")
            # The executable loads its GTK backend through its run path.
            dynamic = run("readelf", "-d", prefix / "bin/keluna").stdout
            runpath = re.search(r"\((?:RUNPATH|RPATH)\)\s+Library r(?:un)?path: \[(.*)\]", dynamic)
            if fails.check(runpath, "bin/keluna has no run path for its GTK backend"):
                folders = [Path(entry.replace("$ORIGIN", str(prefix / "bin")))
                           for entry in runpath.group(1).split(":") if entry]
                fails.check(any((folder / "keluna-gtk.so").is_file() for folder in folders),
                            f"keluna-gtk.so is not in the run path {runpath.group(1)}")
                # The image decoder beside the module, with the decoders it may use.
                fails.check(any((folder / "keluna-image-decoder").is_file() and
                                (folder / "keluna-image-loaders.cache").is_file()
                                for folder in folders),
                            "keluna-image-decoder and its loaders cache are not beside keluna-gtk.so")
        for size, name in THEME_ICONS.items():
            icon = prefix / f"share/icons/hicolor/{size}/apps/{args.app_id}.png"
            if icon.is_file():
                width = decode_png(icon)[0]
                fails.equal(f"width of the {size} theme icon", f"{width}x{width}", size)
        # Checks the metainfo together with the desktop entry it names.
        tree = run("appstreamcli", "validate-tree", "--no-net", "--strict", prefix)
        fails.check(tree.returncode == 0,
                    f"appstreamcli validate-tree reported:\n{tree.stdout}{tree.stderr}")
    return fails.exit_code()


def check_deb(args):
    if args.has_binary != "1":
        print("the keluna executable target is not defined in this tree: no package to check")
        return SKIP
    fails = Failures()
    with tempfile.TemporaryDirectory() as tmp:
        built = run(args.cpack, "-G", "DEB", "-B", tmp, "--config", args.config)
        debs = list(Path(tmp).glob("*.deb"))
        if not fails.check(built.returncode == 0 and len(debs) == 1,
                           f"cpack -G DEB failed:\n{built.stdout}{built.stderr}"):
            return fails.exit_code()
        deb = debs[0]

        listing = run("dpkg-deb", "-c", deb).stdout
        entries = {}
        for line in listing.splitlines():
            fields = line.split(None, 5)
            if len(fields) == 6:
                entries[fields[5].removeprefix("./").split(" -> ")[0]] = fields[0]
        for relative in expected_files(args, True):
            fails.check(f"usr/{relative}" in entries, f"the package lacks /usr/{relative}")
        fails.check(entries.get("usr/bin/keluna", "").startswith("-rwxr-xr-x"),
                    "/usr/bin/keluna is not an executable file")
        fails.check(any(name.startswith("usr/lib") and name.endswith("/keluna/keluna-gtk.so")
                        for name in entries), "the package lacks the GTK backend keluna-gtk.so")
        # The image decoder and its list of decoders, beside the backend.
        for name, mode in (("keluna-image-decoder", "-rwxr-xr-x"),
                           ("keluna-image-loaders.cache", "-rw-r--r--")):
            fails.check(any(entry.startswith("usr/lib") and entry.endswith("/keluna/" + name)
                            and entries[entry].startswith(mode) for entry in entries),
                        f"the package lacks {name} beside keluna-gtk.so, or its mode is not {mode}")

        def field(name):
            return run("dpkg-deb", "-f", deb, name).stdout.strip()

        fails.equal("Package", field("Package"), args.package)
        fails.equal("Version", field("Version"), args.version)
        fails.equal("Homepage", field("Homepage"), args.homepage)
        fails.check(field("Maintainer"), "Maintainer is missing")
        fails.check(field("Section"), "Section is missing")
        fails.check(field("Description"), "Description is missing")
        # Computed by dpkg-shlibdeps from the binary: at least the C library; and the launcher
        # that the program runs.
        depends = [d.strip().split(" ")[0] for d in field("Depends").split(",")]
        fails.check("libc6" in depends,
                    f"Depends {field('Depends')!r} was not computed from the binary")
        fails.check("xdg-utils" in depends, f"Depends {field('Depends')!r} lacks xdg-utils")
        # The SVG decoder that the image decoder's loaders cache names.
        fails.check("librsvg2-common" in depends,
                    f"Depends {field('Depends')!r} lacks librsvg2-common")
        # A dictionary, without which the page's text fields are not spell-checked.
        fails.check("hunspell-en-us" in field("Recommends"),
                    f"Recommends {field('Recommends')!r} lacks a dictionary")

        # The changelog's newest entry is this version.
        unpacked = Path(tmp) / "root"
        run("dpkg-deb", "-x", deb, unpacked)
        changelog = unpacked / f"usr/share/doc/{args.package}/changelog.gz"
        if fails.check(changelog.is_file(), "the package has no changelog.gz"):
            with gzip.open(changelog, "rt", encoding="utf-8") as f:
                first = f.readline()
            fails.check(first.startswith(f"{args.package} ({args.version}) "),
                        f"the changelog's newest entry is not {args.version}: {first.strip()}")

        # Debian's own checks, at warning level: any error or warning fails.
        linted = run("lintian", "--fail-on", "error,warning", "--display-info", deb)
        print(linted.stdout, end="")
        fails.check(linted.returncode == 0 and not re.search(r"^[EW]: ", linted.stdout, re.M),
                    f"lintian reported errors or warnings:\n{linted.stdout}{linted.stderr}")

        control = Path(tmp) / "control"
        run("dpkg-deb", "--control", deb, control)
        for script in ("postinst", "postrm"):
            path = control / script
            if fails.check(path.is_file(), f"the package has no {script}"):
                fails.check(os.access(path, os.X_OK), f"{script} is not executable")
                text = path.read_text()
                for tool in ("update-desktop-database", "gtk-update-icon-cache"):
                    fails.check(tool in text, f"{script} does not run {tool}")
                syntax = run("sh", "-n", path)
                fails.check(syntax.returncode == 0, f"{script}: {syntax.stderr}")
    return fails.exit_code()


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = parser.add_subparsers(dest="command", required=True)

    icons = sub.add_parser("icons")
    icons.add_argument("--icons-dir", required=True)
    icons.set_defaults(handler=check_icons)

    desktop = sub.add_parser("desktop")
    desktop.add_argument("--file", required=True)
    desktop.add_argument("--app-id", required=True)
    desktop.add_argument("--name", required=True)
    desktop.add_argument("--executable", required=True)
    desktop.add_argument("--scheme", required=True)
    desktop.add_argument("--languages", nargs="+", required=True)
    desktop.set_defaults(handler=check_desktop)

    metainfo = sub.add_parser("metainfo")
    metainfo.add_argument("--file", required=True)
    metainfo.add_argument("--app-id", required=True)
    metainfo.add_argument("--version", required=True)
    metainfo.add_argument("--developer", required=True)
    metainfo.add_argument("--homepage", required=True)
    metainfo.add_argument("--languages", nargs="+", required=True)
    metainfo.set_defaults(handler=check_metainfo)

    plist = sub.add_parser("plist")
    plist.add_argument("--file", required=True)
    plist.add_argument("--app-id", required=True)
    plist.add_argument("--name", required=True)
    plist.add_argument("--executable", required=True)
    plist.add_argument("--version", required=True)
    plist.add_argument("--scheme", required=True)
    plist.add_argument("--min-macos", required=True)
    plist.set_defaults(handler=check_plist)

    install = sub.add_parser("install")
    install.add_argument("--cmake", required=True)
    install.add_argument("--build-dir", required=True)
    install.add_argument("--app-id", required=True)
    install.add_argument("--has-binary", required=True, choices=["0", "1"])
    install.add_argument("--languages", nargs="+", required=True)
    install.add_argument("--text-domain", required=True)
    install.set_defaults(handler=check_install)

    deb = sub.add_parser("deb")
    deb.add_argument("--cpack", required=True)
    deb.add_argument("--config", required=True)
    deb.add_argument("--app-id", required=True)
    deb.add_argument("--package", required=True)
    deb.add_argument("--version", required=True)
    deb.add_argument("--homepage", required=True)
    deb.add_argument("--has-binary", required=True, choices=["0", "1"])
    deb.add_argument("--languages", nargs="+", required=True)
    deb.add_argument("--text-domain", required=True)
    deb.set_defaults(handler=check_deb)

    args = parser.parse_args(argv)
    missing = [tool for tool in {"icons": ["rsvg-convert", "icns2png"],
                                 "desktop": ["desktop-file-validate"],
                                 "metainfo": ["appstreamcli"],
                                 "install": ["appstreamcli"],
                                 "deb": ["dpkg-deb", "dpkg-shlibdeps", "lintian"],
                                 }.get(args.command, [])
               if shutil.which(tool) is None]
    if missing:
        print(f"FAIL: missing tools: {' '.join(missing)} (see the Makefile's package list)",
              file=sys.stderr)
        return 1
    return args.handler(args)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
