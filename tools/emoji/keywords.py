#!/usr/bin/env python3
"""Builds the emoji keyword index from the Unicode CLDR annotations.

usage: keywords.py <out.json> <annotations.xml>...

Each file gives, per emoji, a spoken name (type="tts") and a list of keywords split by "|". The index
maps every emoji (variation selectors removed, as the lookup removes them) to one lower-case text:
the names and keywords of all files in the order given, each once, joined by ", ".
"""
import json
import sys
import xml.etree.ElementTree as ET


def words(text):
    return [w.strip().lower() for w in (text or "").split("|") if w.strip()]


def main(out_path, sources):
    index = {}
    for source in sources:
        names, keywords = {}, {}
        root = ET.parse(source).getroot()
        for node in root.iter("annotation"):
            cp = node.get("cp", "").replace("\ufe0f", "").replace("\ufe0e", "")
            if not cp or node.get("draft") in ("unconfirmed", "provisional"):
                continue
            (names if node.get("type") == "tts" else keywords).setdefault(cp, []).extend(words(node.text))
        for cp in list(names) + list(keywords):
            entry = index.setdefault(cp, [])
            # The spoken name first: it is the best single description.
            for w in names.pop(cp, []) + keywords.pop(cp, []):
                if w not in entry:
                    entry.append(w)
    result = {cp: ", ".join(ws) for cp, ws in index.items() if ws}
    with open(out_path, "w", encoding="utf-8") as out:
        json.dump(result, out, ensure_ascii=False, separators=(",", ":"), sort_keys=True)
        out.write("\n")


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2:])
