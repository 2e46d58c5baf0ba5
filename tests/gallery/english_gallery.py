#!/usr/bin/env python3
"""One gallery drawn in English: no screen of it may draw a Russian text besides the gallery's own content.

Usage: english_gallery.py SOURCE_DIR GALLERY [GALLERY_ARGS...]

The gallery writes every text with Russian letters that each screen draws (tools/gallery/GalleryLanguage.h). What
the gallery seeded (names, messages, titles: the Russian literals of its sources and of the seed data it reads) is
content and is taken out; anything Russian left is an interface text that did not go through the catalogue.
"""
import html
import os
import re
import subprocess
import sys
import tempfile
from pathlib import Path

CYRILLIC = re.compile("[\u0400-\u04FF]")
LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')

# Where the galleries' content comes from; the legal documents are documents of their own language.
CONTENT_SOURCES = ["tools/gallery", "tests/state/FakeBackend.h", "tests/state/FakeGuilds.h", "src/data",
                   "tests/support/rtc", "assets/legal"]
# Russian in every language: the language row names itself.
NATIVE = {"Русский"}
TAG = re.compile(r"<[^>]*>")
# A literal's pieces around an argument (%1) or a spoiler (||…||) show on their own.
SPLIT = re.compile(r"%\d|\|\|[^|]*\|\||^\w+=")


def literals(path):
    text = path.read_text(encoding="utf-8", errors="replace")
    if path.suffix == ".md":
        for line in text.splitlines():
            line = re.sub(r"^[#>*\-\s]+|\*\*", "", line).strip()
            if CYRILLIC.search(line):
                yield line
        return
    text = re.sub(r"^\s*//.*$", "", text, flags=re.M)
    for m in LITERAL.finditer(text):
        s = m.group(1).replace("\\n", "\n").replace('\\"', '"').replace("\\\\", "\\")
        if CYRILLIC.search(s):
            yield s


def content(source_dir):
    found = set()
    for name in CONTENT_SOURCES:
        root = Path(source_dir) / name
        files = [root] if root.is_file() else sorted(p for p in root.rglob("*") if p.suffix in (".cpp", ".h", ".md"))
        for path in files:
            found.update(literals(path))
    pieces = set(found)
    for text in found:
        for line in text.split("\n"):
            pieces.add(line)
            pieces.update(p.strip() for p in SPLIT.split(line) if len(p.strip()) > 1)
        words = text.split()
        # A name shows by its first word and as initials; longer texts only whole.
        if 0 < len(words) <= 3:
            pieces.add(text.upper())
            pieces.update(words)
            pieces.add(words[0][:1].upper())
            if len(words) > 1:
                pieces.add((words[0][:1] + words[1][:1]).upper())
    pieces.discard("")
    return sorted(pieces, key=len, reverse=True)


def leftovers(lines, pieces):
    out = []
    for line in lines:
        screen, _, text = line.partition("\t")
        if text in NATIVE:
            continue
        rest = html.unescape(TAG.sub(" ", text.replace("\\n", "\n")))
        for piece in pieces:
            if piece in rest:
                rest = rest.replace(piece, "")
        if CYRILLIC.search(rest):
            out.append(f"{screen}: {text}")
    return sorted(set(out))


def main():
    source_dir, gallery, *args = sys.argv[1:]
    with tempfile.TemporaryDirectory() as scratch:
        texts = Path(scratch) / "texts.tsv"
        texts.write_text("")
        (Path(scratch) / "shots").mkdir()
        env = dict(os.environ, ZELMOR_GALLERY_TEXTS=str(texts))
        env.setdefault("QT_QPA_PLATFORM", "offscreen")
        run = subprocess.run([gallery, str(Path(scratch) / "shots"), *args], env=env, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True, timeout=840)
        shots = run.stdout.count("wrote ")
        lines = [l for l in texts.read_text(encoding="utf-8").splitlines() if l]
    if run.returncode != 0 or shots == 0:
        print(run.stdout[-4000:])
        print(f"{Path(gallery).name}: the gallery failed (exit {run.returncode}, {shots} screens)")
        return 1
    left = leftovers(lines, content(source_dir))
    for line in left:
        print("Russian past the catalogue:", line)
    print(f"{Path(gallery).name}: {shots} screens in English, {len(left)} Russian interface texts")
    return 1 if left else 0


if __name__ == "__main__":
    sys.exit(main())
