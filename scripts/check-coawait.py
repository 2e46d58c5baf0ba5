#!/usr/bin/env python3
"""Fails on a braced temporary written inside a co_await expression: a lambda with copied captures, a
`Type{...}` or a bare `{...}` argument with values in it; and on a co_await that is an operand of the
conditional operator (`c ? co_await a() : b`), whose result g++ 12 destroys twice as well.

g++ 12 destroys the members of such a temporary twice (a QString member frees its text while the awaited
coroutine still holds it), which corrupts the heap far from the cause. Name the value first, then await.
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


BRACED = re.compile(r"(\b[A-Za-z_][\w:]*(?:<[^<>;]*>)?\s*|[(,]\s*)\{(?!\s*\})")


def without_lambda_bodies(text):
    # A lambda's body runs later, in its own frame: only its captures belong to the awaited expression.
    out = text
    while True:
        lam = LAMBDA.search(out)
        if not lam:
            return out
        brace = out.find("{", lam.start())
        if brace < 0:
            return out
        depth = 0
        for i in range(brace, len(out)):
            if out[i] == "{":
                depth += 1
            elif out[i] == "}":
                depth -= 1
                if depth == 0:
                    break
        # The captures stay for the lambda check; the introducer is neutralised so it is not found again.
        out = out[:lam.start()] + "<" + lam.group(1) + ">" + out[i + 1:]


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
                for m in re.finditer(r"[?:]\s*co_await\b", text):
                    if text[m.start() - 1 : m.start() + 1] == "::":
                        continue
                    line = text.count("\n", 0, m.start()) + 1
                    faults.append(f"{os.path.relpath(path, base)}:{line}: co_await inside a conditional operator; "
                                  "await in a statement of its own (g++ 12 destroys its result twice)")
                for m in re.finditer(r"\bco_await\b", text):
                    line = text.count("\n", 0, m.start()) + 1
                    where = f"{os.path.relpath(path, base)}:{line}"
                    expression = operand(text, m.end())
                    for lam in LAMBDA.finditer(expression):
                        if copied(lam.group(1)):
                            faults.append(f"{where}: lambda [{lam.group(1)}] inside co_await; name it first "
                                          "(g++ 12 destroys its captures twice)")
                    for braced in BRACED.finditer(without_lambda_bodies(expression)):
                        faults.append(f"{where}: braced temporary '{braced.group(0).strip()}...' inside co_await; "
                                      "name it first (g++ 12 destroys its members twice)")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
