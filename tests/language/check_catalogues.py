#!/usr/bin/env python3
"""Checks that the shipped catalogues translate every text of the template, and keep what the
shell fills in or reads from a translation:

- every text of the template (build/po/<domain>.pot) has a translation in each catalogue that
  po/LINGUAS names: not missing, not empty (no plural form empty either), not fuzzy;
- a translation keeps the text's placeholders ("{product}"): the same ones, each form of a
  plural a part of them and its last form all of them;
- a text with a mnemonic ("Open _Image") keeps one;
- a catalogue holds no text the template does not (left over from a changed text), has as many
  plural forms as its header says, and every catalogue in po/ is listed in LINGUAS.

Usage: check_catalogues.py TEMPLATE PO_DIR   (exit 1 and one line per fault)
       check_catalogues.py --self-test       (the check finds what it must, on catalogues of
                                              its own)
"""

import os
import re
import sys
import tempfile

PLACEHOLDER = re.compile(r"\{[a-z_]+\}")
MNEMONIC = re.compile(r"_(?=[^\W_])")
NPLURALS = re.compile(r"nplurals\s*=\s*(\d+)")
ESCAPES = {"n": "\n", "t": "\t", '"': '"', "\\": "\\", "r": "\r", "a": "\a", "b": "\b",
           "f": "\f", "v": "\v"}


def unquote(text):
    body = text.strip()
    if len(body) < 2 or body[0] != '"' or body[-1] != '"':
        raise ValueError(f"not a quoted string: {text!r}")
    return re.sub(r"\\(.)", lambda m: ESCAPES.get(m.group(1), m.group(1)), body[1:-1])


class Entry:
    def __init__(self):
        self.context = None
        self.msgid = None
        self.plural = None
        self.strings = {}  # msgstr index -> text (0 for a plain msgstr)
        self.flags = set()
        self.line = 0

    @property
    def key(self):
        return (self.context, self.msgid)

    def name(self):
        where = f"{self.context!r} " if self.context else ""
        return f"{where}{self.msgid!r}"


def read_catalogue(path):
    """The entries of a PO file, obsolete ones (#~) left out."""
    entries = []
    entry = Entry()
    field = None

    def finish():
        nonlocal entry, field
        if entry.msgid is not None:
            entries.append(entry)
        entry, field = Entry(), None

    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.strip()
            if not line or line.startswith("#~"):
                if not line:
                    finish()
                continue
            if line.startswith("#,"):
                entry.flags.update(flag.strip() for flag in line[2:].split(","))
                continue
            if line.startswith("#"):
                continue
            keyword, _, rest = line.partition(" ")
            if line.startswith('"'):
                if field is None:
                    raise ValueError(f"{path}:{number}: text outside an entry")
                kind, index = field
                if kind == "msgstr":
                    entry.strings[index] += unquote(line)
                else:
                    setattr(entry, kind, getattr(entry, kind) + unquote(line))
                continue
            if keyword == "msgctxt":
                if entry.msgid is not None:
                    finish()
                entry.context, field = unquote(rest), ("context", None)
            elif keyword == "msgid":
                if entry.msgid is not None:
                    finish()
                entry.msgid, field, entry.line = unquote(rest), ("msgid", None), number
            elif keyword == "msgid_plural":
                entry.plural, field = unquote(rest), ("plural", None)
            elif keyword.startswith("msgstr"):
                index = int(keyword[7:-1]) if keyword.startswith("msgstr[") else 0
                entry.strings[index], field = unquote(rest), ("msgstr", index)
            else:
                raise ValueError(f"{path}:{number}: cannot read {line!r}")
    finish()
    return entries


def placeholders(text):
    return set(PLACEHOLDER.findall(text))


def check_catalogue(template, path, language):
    faults = []
    entries = read_catalogue(path)
    header = next((e for e in entries if e.msgid == "" and e.context is None), None)
    if header is None:
        return [f"{path}: no header"]
    fields = dict(line.split(":", 1) for line in header.strings.get(0, "").splitlines()
                  if ":" in line)
    if fields.get("Language", "").strip() != language:
        faults.append(f"{path}: its header names the language "
                      f"{fields.get('Language', '').strip()!r}, not {language!r}")
    if "charset=UTF-8" not in fields.get("Content-Type", ""):
        faults.append(f"{path}: not UTF-8 (Content-Type)")
    counted = NPLURALS.search(fields.get("Plural-Forms", ""))
    forms = int(counted.group(1)) if counted else None
    if forms is None:
        faults.append(f"{path}: its header has no Plural-Forms")

    translated = {e.key: e for e in entries if e.msgid != "" or e.context is not None}
    wanted = {e.key: e for e in template if e.msgid != "" or e.context is not None}
    for key, source in wanted.items():
        entry = translated.get(key)
        where = f"{path}: {source.name()}"
        if entry is None:
            faults.append(f"{where}: not translated (missing)")
            continue
        if "fuzzy" in entry.flags:
            faults.append(f"{path}:{entry.line}: {source.name()}: fuzzy, not translated")
            continue
        if source.plural is not None:
            texts = [entry.strings.get(i, "") for i in range(forms or len(entry.strings))]
            if forms is not None and sorted(entry.strings) != list(range(forms)):
                faults.append(f"{where}: {len(entry.strings)} plural forms, the header says "
                              f"{forms}")
        else:
            texts = [entry.strings.get(0, "")]
        if any(text == "" for text in texts):
            faults.append(f"{where}: not translated (empty)")
            continue
        wanted_places = placeholders(source.msgid) | placeholders(source.plural or "")
        if source.plural is None:
            if placeholders(texts[0]) != wanted_places:
                faults.append(f"{where}: placeholders {sorted(placeholders(texts[0]))}, "
                              f"the text has {sorted(wanted_places)}")
        else:
            if any(not placeholders(text) <= wanted_places for text in texts) or \
                    placeholders(texts[-1]) != wanted_places:
                faults.append(f"{where}: a plural form changes the placeholders "
                              f"{sorted(wanted_places)}")
        if len(MNEMONIC.findall(source.msgid)) == 1 and \
                any(len(MNEMONIC.findall(text)) != 1 for text in texts):
            faults.append(f"{where}: the translation has no mnemonic (one \"_\")")
    for key, entry in translated.items():
        if key not in wanted:
            faults.append(f"{path}:{entry.line}: {entry.name()} is not in the template "
                          f"(a text that changed or went): bring the catalogue up to the "
                          f"template (the keluna-po-update target)")
    return faults


def check(template_path, po_dir):
    template = read_catalogue(template_path)
    with open(os.path.join(po_dir, "LINGUAS"), encoding="utf-8") as f:
        languages = [word for line in f if not line.lstrip().startswith("#")
                     for word in line.split()]
    faults = []
    if not languages:
        faults.append(f"{po_dir}/LINGUAS names no language")
    for name in sorted(os.listdir(po_dir)):
        if name.endswith(".po") and name[:-3] not in languages:
            faults.append(f"{po_dir}/{name}: not in LINGUAS, so neither built nor installed")
    for language in languages:
        path = os.path.join(po_dir, language + ".po")
        if not os.path.isfile(path):
            faults.append(f"{path}: LINGUAS names it, but it is not there")
            continue
        faults += check_catalogue(template, path, language)
    return faults


# --- self-test -------------------------------------------------------------------------------

HEADER = ('msgid ""\nmsgstr ""\n"Language: {language}\\n"\n'
          '"Content-Type: text/plain; charset=UTF-8\\n"\n'
          '"Plural-Forms: nplurals=2; plural=(n != 1);\\n"\n\n')
TEMPLATE = HEADER.format(language="") + (
    'msgid "Reload"\nmsgstr ""\n\n'
    'msgid "{product} wants to know your location"\nmsgstr ""\n\n'
    'msgctxt "verb"\nmsgid "Open"\nmsgstr ""\n\n'
    'msgid "Open _Image"\nmsgstr ""\n\n'
    'msgid "{count} download"\nmsgid_plural "{count} downloads"\nmsgstr[0] ""\nmsgstr[1] ""\n')
GOOD = (
    'msgid "Reload"\nmsgstr "Neu laden"\n\n'
    'msgid "{product} wants to know your location"\n'
    'msgstr ""\n"{product} möchte Ihren Standort "\n"wissen"\n\n'
    'msgctxt "verb"\nmsgid "Open"\nmsgstr "Öffnen"\n\n'
    'msgid "Open _Image"\nmsgstr "_Bild öffnen"\n\n'
    'msgid "{count} download"\nmsgid_plural "{count} downloads"\n'
    'msgstr[0] "Ein Download"\nmsgstr[1] "{count} Downloads"\n\n'
    '#~ msgid "Gone"\n#~ msgstr "Weg"\n')


def self_test():
    cases = [
        ("a complete catalogue", GOOD, []),
        ("a text left out", GOOD.replace('msgid "Reload"\nmsgstr "Neu laden"\n\n', ""),
         ["'Reload': not translated (missing)"]),
        ("an empty translation", GOOD.replace('"Neu laden"', '""'),
         ["'Reload': not translated (empty)"]),
        ("a fuzzy one", GOOD.replace('msgid "Reload"', '#, fuzzy\nmsgid "Reload"'),
         ["'Reload': fuzzy, not translated"]),
        ("the context's text only", GOOD.replace('msgctxt "verb"\n', ""),
         ["'verb' 'Open': not translated (missing)", "'Open' is not in the template"]),
        ("an empty plural form", GOOD.replace('"{count} Downloads"', '""'),
         ["'{count} download': not translated (empty)"]),
        ("a plural form too few",
         GOOD.replace('msgstr[1] "{count} Downloads"\n', ""),
         ["1 plural forms, the header says 2", "'{count} download': not translated (empty)"]),
        ("a placeholder lost", GOOD.replace("{product} möchte", "KELUNA möchte"),
         ["placeholders [], the text has ['{product}']"]),
        ("a placeholder renamed", GOOD.replace("{product} möchte", "{produkt} möchte"),
         ["placeholders ['{produkt}'], the text has ['{product}']"]),
        ("the general plural form without its count",
         GOOD.replace('"{count} Downloads"', '"Downloads"'),
         ["a plural form changes the placeholders"]),
        ("a mnemonic lost", GOOD.replace("_Bild", "Bild"), ["has no mnemonic"]),
        ("a text the template does not have",
         GOOD + '\nmsgid "Stop"\nmsgstr "Anhalten"\n', ["'Stop' is not in the template"]),
    ]
    failed = []
    with tempfile.TemporaryDirectory() as folder:
        template = os.path.join(folder, "domain.pot")
        with open(template, "w", encoding="utf-8") as f:
            f.write(TEMPLATE)
        with open(os.path.join(folder, "LINGUAS"), "w", encoding="utf-8") as f:
            f.write("# languages\nde\n")
        for what, body, expected in cases:
            with open(os.path.join(folder, "de.po"), "w", encoding="utf-8") as f:
                f.write(HEADER.format(language="de") + body)
            faults = check(template, folder)
            if len(faults) != len(expected) or not all(
                    any(e in fault for fault in faults) for e in expected):
                failed.append(f"{what}: expected {expected}, got {faults}")
        # A catalogue that LINGUAS does not name, and one it names that is missing.
        with open(os.path.join(folder, "de.po"), "w", encoding="utf-8") as f:
            f.write(HEADER.format(language="fr") + GOOD)
        with open(os.path.join(folder, "LINGUAS"), "w", encoding="utf-8") as f:
            f.write("fr\n")
        faults = check(template, folder)
        for expected in ("de.po: not in LINGUAS", "fr.po: LINGUAS names it"):
            if not any(expected in fault for fault in faults):
                failed.append(f"LINGUAS: expected {expected!r}, got {faults}")
    for line in failed:
        print(f"FAIL: {line}", file=sys.stderr)
    return 1 if failed else 0


def main(argv):
    if argv == ["--self-test"]:
        return self_test()
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        faults = check(argv[0], argv[1])
    except (OSError, ValueError) as error:
        faults = [str(error)]
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
