#!/usr/bin/env python3
"""Builds the emoji categories of the emoji panel from the Unicode CLDR labels.

usage: categories.py <out.json> <labels.txt>

labels.txt lists character sets (ranges "a-b" and sequences "{...}") per label. The output is a JSON list
of the eight panel categories in their fixed order, each {"key": ..., "glyphs": [...]}, the glyphs in the
file's order, each once; skin-tone modifiers are left out.
"""
import json
import sys

ORDER = [
    ("smileys", ("Smileys & People",)),
    ("animals", ("Animals & Nature",)),
    ("food", ("Food & Drink",)),
    ("activities", ("Activities",)),
    ("travel", ("Travel & Places",)),
    ("objects", ("Objects",)),
    ("symbols", ("Symbols",)),
    ("flags", ("Flags",)),
]
SKIP_SUBGROUPS = {"skin-tone", "hair-style"}


def expand(charset):
    """The glyphs of one "[...]" set: single characters, ranges and {sequences}."""
    body = charset.strip()[1:-1]
    out, i = [], 0
    while i < len(body):
        c = body[i]
        if c == "{":
            end = body.index("}", i)
            out.append(body[i + 1:end])
            i = end + 1
        elif i + 2 < len(body) and body[i + 1] == "-":
            out.extend(chr(cp) for cp in range(ord(c), ord(body[i + 2]) + 1))
            i += 3
        elif c.isspace():
            i += 1
        else:
            out.append(c)
            i += 1
    return out


def main(out_path, labels_path):
    groups = {}
    with open(labels_path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            parts = [p.strip() for p in line.split(";")]
            if len(parts) < 3 or parts[2] in SKIP_SUBGROUPS:
                continue
            glyphs = groups.setdefault(parts[1], [])
            for g in expand(parts[0]):
                if g not in glyphs:
                    glyphs.append(g)
    result = []
    for key, labels in ORDER:
        glyphs = []
        for label in labels:
            glyphs.extend(g for g in groups.get(label, []) if g not in glyphs)
        result.append({"key": key, "glyphs": glyphs})
    with open(out_path, "w", encoding="utf-8") as out:
        json.dump(result, out, ensure_ascii=False, separators=(",", ":"))
        out.write("\n")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
