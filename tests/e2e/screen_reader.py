"""The shell as a screen reader meets it: its accessible tree over AT-SPI and its buttons pressed
through it (accessibility.py, run by Debian's interpreter with the desktop's session bus).

    shell = test.start_shell(page=..., env=screen_reader.ENV)
    "Allow" in screen_reader.texts(shell)
    screen_reader.press(shell, "push button", "Allow")
    "Try again" in screen_reader.page_texts(shell)      # the page shown, as the engine tells it
    screen_reader.press_button(shell, "Cancel")   # "_Cancel Cancel" as GTK names it
"""

import json
import os
import subprocess

from notifications import SYSTEM_PYTHON

HERE = os.path.dirname(os.path.abspath(__file__))
# What a shell needs in its environment to be seen (the harness turns GTK's AT-SPI off).
ENV = {"GTK_A11Y": "atspi"}


def run(shell, command, *args):
    out = subprocess.run([SYSTEM_PYTHON, os.path.join(HERE, "accessibility.py"), command,
                          str(shell.proc.pid), *args], env=shell.env, capture_output=True,
                         text=True, timeout=60)
    if out.returncode != 0:
        raise AssertionError(f"accessibility.py {command}: {out.stderr.strip()}")
    return out.stdout


def nodes(node):
    yield node
    for child in node.get("children", []):
        yield from nodes(child)


def items(shell):
    """The role and the name or text of each thing the window shows (hidden widgets are not in
    the tree)."""
    return [(n["role"], n.get("text") or n["name"]) for n in nodes(json.loads(run(shell, "tree")))]


def texts(shell):
    return [text for _, text in items(shell)]


def descriptions(shell):
    """What the window's things say of themselves besides their names (tooltips among them)."""
    return [n["description"] for n in nodes(json.loads(run(shell, "tree"))) if n["description"]]


def page_texts(shell):
    """The names and texts of the page's accessibles (the web process's tree), each once."""
    shown = []
    for node in json.loads(run(shell, "page")):
        for text in (node["name"], node.get("text", "")):
            # An embedded object (a button in a line of text) stands in its parent's text as
            # U+FFFC; its own name is read with it.
            text = text.replace("\ufffc", "").strip()
            if text and text not in shown:
                shown.append(text)
    return shown


def window_past_end(shell):
    """What the application answers a reader that asks for a window past those it shows, as
    one does when a window goes between its count and its question: the role and name of a
    window, or None."""
    window = json.loads(run(shell, "window", "99"))
    return window and (window["role"], window["name"])


def press(shell, role, name):
    if run(shell, "press", role, name).strip() != "ok":
        raise AssertionError(f"could not press the {role} {name!r}")


def press_button(shell, label):
    """Presses the button that shows `label`. GTK names a button whose label has a mnemonic, or
    that sits in a dialog of the engine's, by its label twice ("_Cancel Cancel",
    "Leave Page Leave Page")."""
    names = [name for role, name in items(shell)
             if role == "push button" and (name == label or name.endswith(" " + label))]
    if not names:
        raise AssertionError(f"no button {label!r}")
    press(shell, "push button", names[0])
