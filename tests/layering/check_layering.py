#!/usr/bin/env python3
"""Checks the include lines of the source tree against its layering:

- the program's folders (src/app, src/window, src/routing, src/signin) include no header of
  GTK, GDK, GLib, GIO, GObject, WebKit or JavaScriptCore, nor the GTK backend's own headers:
  they see the shell only through src/shell's engine-neutral interface;
- src/url includes nothing of the program or of the shell: only its own headers, the
  standard library and ICU;
- nothing outside src/url reaches into the URL library's private part: no include of its inner
  headers, no use of its `url::detail` namespace.

Usage: check_layering.py SRC_DIR      (exit 1 and one line per offending include)
       check_layering.py --self-test  (the check finds what it must, on a tree of its own)
"""

import os
import re
import sys
import tempfile

PROGRAM_FOLDERS = ("app", "window", "routing", "signin")
ENGINE_HEADER = re.compile(
    r"^(gtk|gdk|gdk-pixbuf|gsk|glib|gio|gobject|gmodule|webkit|webkit2|jsc|JavaScriptCore)"
    r"([/.-]|$)|^shell/gtk/")
# What src/url may include besides its own headers: the standard library (no folder, or a
# <sys/...>-like system header) and ICU.
URL_ALLOWED_SYSTEM = re.compile(r"^(unicode/|[a-z_0-9]+(\.h)?$)")
# The URL library's public headers; its other headers and `url::detail` are its own.
URL_PUBLIC_HEADERS = {"url/url.hpp", "url/search_params.hpp", "url/unicode.hpp"}
URL_DETAIL = re.compile(r"\burl::detail\b")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_SUFFIXES = (".hpp", ".cpp", ".h", ".cc", ".in")


def includes(folder):
    for root, _, files in os.walk(folder):
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(root, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    match = INCLUDE.match(line)
                    if match:
                        yield path, number, match.group(1), match.group(2)


def sources(folder):
    for root, _, files in os.walk(folder):
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(root, name)


def violations(src):
    found = []
    url_folder = os.path.join(src, "url") + os.sep
    for path in sources(src):
        if path.startswith(url_folder):
            continue
        with open(path, encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                match = INCLUDE.match(line)
                if match and match.group(2).startswith("url/") and \
                        match.group(2) not in URL_PUBLIC_HEADERS:
                    found.append(f"{path}:{number}: includes the URL library's inner header "
                                 f"{match.group(2)}")
                elif URL_DETAIL.search(line.split("//", 1)[0]):
                    found.append(f"{path}:{number}: reaches into url::detail")
    for folder in PROGRAM_FOLDERS:
        for path, number, _, header in includes(os.path.join(src, folder)):
            if ENGINE_HEADER.match(header):
                found.append(f"{path}:{number}: the program includes an engine header: {header}")
    for path, number, kind, header in includes(os.path.join(src, "url")):
        own = kind == '"' and header.startswith("url/")
        system = kind == "<" and URL_ALLOWED_SYSTEM.match(header)
        if not (own or system):
            found.append(f"{path}:{number}: src/url includes something not its own: {header}")
    return found


def self_test():
    cases = {
        "routing/a.cpp": ('#include <gtk/gtk.h>\n', True),
        "signin/b.hpp": ('#include <glib.h>\n', True),
        "window/c.cpp": ('#  include "shell/gtk/internal.hpp"\n', True),
        "app/d.cpp": ('#include <webkit/webkit.h>\n', True),
        "app/e.cpp": ('#include <jsc/jsc.h>\n', True),
        "url/f.cpp": ('#include "shell/result.hpp"\n', True),
        "url/g.cpp": ('#include "app/messages.hpp"\n', True),
        "url/h.cpp": ('#include <nlohmann/json.hpp>\n', True),
        "routing/ok.cpp": ('#include "shell/app.hpp"\n#include <spawn.h>\n#include <sys/wait.h>\n'
                           '#include <nlohmann/json.hpp>\n#include "url/url.hpp"\n', False),
        "url/ok.cpp": ('#include "url/host.hpp"\n#include <unicode/uidna.h>\n#include <string>\n',
                       False),
        "shell/i.hpp": ('#include "url/utf8.hpp"\n', True),
        "shell/j.cpp": ('  return url::detail::is_valid_utf8(s);\n', True),
        "shell/ok.cpp": ('#include "url/unicode.hpp"\n  // not url::detail\n'
                         '  return url::is_valid_utf8(s);\n', False),
    }
    with tempfile.TemporaryDirectory() as src:
        for relative, (text, _) in cases.items():
            path = os.path.join(src, relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        found = "\n".join(violations(src))
        wrong = [relative for relative, (_, bad) in cases.items()
                 if (os.path.join(src, relative) + ":" in found) != bad]
    if wrong:
        print("the layering check is wrong about: " + ", ".join(wrong))
        return 1
    print(f"the layering check tells {len(cases)} fixtures apart")
    return 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) != 2:
        print(__doc__)
        return 2
    found = violations(argv[1])
    for line in found:
        print(line)
    if not found:
        print("layering holds: no engine header in the program, nothing foreign in src/url, "
              "nothing of url::detail outside it")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
