#!/usr/bin/env python3
"""Fails on a lambda with copied captures written inside a co_await expression.

g++ 12 destroys such a closure's captures twice (a QString capture frees its text while the awaited coroutine
still holds it), which corrupts the heap far from the cause. Name the lambda first, then await.
"""
import os
import re
import sys

ROOTS = ["src", "localservice", "tests", "bench", "tools"]
LAMBDA = re.compile(r"\[([^\[\]]*)\]\s*(\(|\{|mutable\b|->)")


def strip_comments(text):
    # Keeps line numbers: comments become spaces, strings stay (a lambda is never inside one here).
    out = re.sub(r"//[^\n]*", lambda m: " " * len(m.group(0)), text)
    return re.sub(r"/\*.*?\*/", lambda m: re.sub(r"[^\n]", " ", m.group(0)), out, flags=re.S)


def operand(text, start):
    depth = 0
    i = start
    while i < len(text):
        c = text[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            if depth == 0:
                break
            depth -= 1
        elif c == ";" and depth == 0:
            break
        i += 1
    return text[start:i]


def copied(captures):
    names = [c.strip() for c in captures.split(",") if c.strip()]
    return [c for c in names if c not in ("this", "&", "*this") and not c.startswith("&")
            and re.fullmatch(r"[=A-Za-z_][A-Za-z_0-9]*(\s*=.*)?", c)]


def main():
    base = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    faults = []
    for root in ROOTS:
        for folder, _, files in os.walk(os.path.join(base, root)):
            for name in files:
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = strip_comments(f.read())
                for m in re.finditer(r"\bco_await\b", text):
                    for lam in LAMBDA.finditer(operand(text, m.end())):
                        if copied(lam.group(1)):
                            line = text.count("\n", 0, m.start()) + 1
                            faults.append(f"{os.path.relpath(path, base)}:{line}: lambda [{lam.group(1)}] inside "
                                          "co_await; name it first (g++ 12 destroys its captures twice)")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
