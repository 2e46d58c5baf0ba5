#!/usr/bin/env python3
"""Fails when a QML view under src/ is made by nothing the application runs.

The roots are the QML files the C++ sources of src/ load by name ("TalvikApp.qml", a layer's "ReactorsCard.qml").
From them the views are followed through the QML files: a view is made where another view declares it
(`Name {`) or names its file ("Name.qml"). A view no root reaches is made only by tests or galleries, so a user
never sees it; those that are meant to stay so are listed below with the reason.
"""
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SRC = ROOT / "src"

# Views the application leaves unmade on purpose, each with why.
INTENDED = {
    # The in-window call overlay: calls run in their own window, so the main window holds no call room to draw.
    "CallOverlayWindow",
}

COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)


def strip_comments(text):
    return COMMENT.sub("", text)


def main():
    views = {}
    for path in sorted(SRC.rglob("*.qml")):
        views.setdefault(path.stem, []).append(path)
    names = sorted(views)
    file_ref = re.compile(r"\b(" + "|".join(re.escape(n) for n in names) + r")\.qml\b")
    declared = re.compile(r"(?<![\w.])(" + "|".join(re.escape(n) for n in names) + r")\s*\{")

    roots = set()
    for path in SRC.rglob("*"):
        if path.suffix in (".cpp", ".h"):
            roots.update(m.group(1) for m in file_ref.finditer(strip_comments(path.read_text(errors="replace"))))

    uses = {}
    for name, paths in views.items():
        found = set()
        for path in paths:
            text = strip_comments(path.read_text(errors="replace"))
            found.update(m.group(1) for m in file_ref.finditer(text))
            found.update(m.group(1) for m in declared.finditer(text))
        found.discard(name)
        uses[name] = found

    reached = set()
    todo = [r for r in roots if r in views]
    while todo:
        name = todo.pop()
        if name in reached:
            continue
        reached.add(name)
        todo.extend(uses[name] - reached)

    unmade = sorted(set(names) - reached - INTENDED)
    stale = sorted(n for n in INTENDED if n not in views or n in reached)
    for name in unmade:
        for path in views[name]:
            print(f"{path.relative_to(ROOT)}: made by nothing the application runs", file=sys.stderr)
    for name in stale:
        print(f"scripts/check-views.py: {name} is listed as unmade but is made or gone; take it off", file=sys.stderr)
    if unmade or stale:
        return 1
    print(f"{len(reached)} views made by the application, {len(INTENDED)} left unmade on purpose")
    return 0


if __name__ == "__main__":
    sys.exit(main())
