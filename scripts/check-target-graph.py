#!/usr/bin/env python3
"""Prints the graph of the CMake targets under src/ and checks that ARCHITECTURE.md shows the same.

Each line is one target in build order, with the targets of ours it links: PUBLIC after the arrow, PRIVATE
in parentheses (Qt, QCoro, gRPC, nlohmann, OpenSSL and the other outside libraries left out; a QML module's
plugin target counts as its module). ARCHITECTURE.md holds the graph between two marker comments.

    check-target-graph.py           print the graph
    check-target-graph.py --check   fail when ARCHITECTURE.md shows another graph
    check-target-graph.py --write   put the graph into ARCHITECTURE.md
"""
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
DOC = ROOT / "ARCHITECTURE.md"
BEGIN = "<!-- target graph: scripts/check-target-graph.py --write -->"
END = "<!-- end of target graph -->"

CALL = re.compile(r"\b(talvik_add_layer|add_subdirectory|(?:qt_)?add_library|(?:qt_)?add_executable|"
                  r"talvik_add_proto_library|target_link_libraries)\s*\(([^)]*)\)")
KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE"}


def calls(cml):
    text = re.sub(r"#[^\n]*", "", cml.read_text())
    # The fuzz build is a subset of the same layers.
    text = re.sub(r"\bif\(TALVIK_FUZZ\).*?\nendif\(\)", "", text, flags=re.S)
    for m in CALL.finditer(text):
        yield m.group(1), m.group(2).split()


def read_targets():
    """Returns [(target, folder)] in build order and {target: (public links, private links)}."""
    order, links = [], {}

    def visit(folder):
        cml = folder / "CMakeLists.txt"
        if not cml.exists():
            return
        for name, args in calls(cml):
            if name in ("talvik_add_layer", "add_subdirectory"):
                visit(folder / args[0])
            elif name == "target_link_libraries":
                public, private = links.setdefault(args[0], ([], []))
                into = public
                for a in args[1:]:
                    if a in KEYWORDS:
                        into = private if a == "PRIVATE" else public
                    elif a not in into:
                        into.append(a)
            elif args and args[0] not in (t for t, _ in order):
                order.append((args[0], folder.relative_to(ROOT / "src").as_posix()))

    for name, args in calls(ROOT / "CMakeLists.txt"):
        if name == "talvik_add_layer" and args[0].startswith("src/"):
            visit(ROOT / args[0])
    return order, links


def graph_lines():
    order, links = read_targets()
    ours = {t for t, _ in order}

    def own(names, skip=()):
        out = []
        for n in names:
            n = n[: -len("plugin")] if n.endswith("plugin") and n[: -len("plugin")] in ours else n
            if n in ours and n not in out and n not in skip:
                out.append(n)
        return out

    names = {t: t if t == f.replace("/", "_") else f"{t} ({f})" for t, f in order}
    width = max(len(n) for n in names.values())
    lines = []
    for target, _ in order:
        public, private = links.get(target, ([], []))
        public = own(public, {target})
        private = own(private, set(public) | {target})
        text = names[target].ljust(width)
        if public:
            text += "  → " + ", ".join(public)
        if private:
            text += ("  " if public else "    ") + "(" + ", ".join(private) + ")"
        lines.append("    " + text.rstrip())
    return lines


def doc_block(text):
    start, end = text.find(BEGIN), text.find(END)
    if start < 0 or end < start:
        return None
    return start + len(BEGIN), end


def main(argv):
    lines = graph_lines()
    block = "\n\n" + "\n".join(lines) + "\n\n"
    if len(argv) < 2:
        print("\n".join(lines))
        return 0
    text = DOC.read_text()
    span = doc_block(text)
    if span is None:
        print(f"ARCHITECTURE.md: no target graph between {BEGIN} and {END}", file=sys.stderr)
        return 1
    if argv[1] == "--write":
        DOC.write_text(text[: span[0]] + block + text[span[1]:])
        return 0
    if argv[1] == "--check":
        shown = [line for line in text[span[0]: span[1]].splitlines() if line.strip()]
        if shown == lines:
            print("target graph: ok")
            return 0
        print("ARCHITECTURE.md shows another target graph than CMake has (scripts/check-target-graph.py --write):",
              file=sys.stderr)
        for line in sorted(set(shown) - set(lines)):
            print("  shown, not in CMake: " + line.strip(), file=sys.stderr)
        for line in sorted(set(lines) - set(shown)):
            print("  in CMake, not shown: " + line.strip(), file=sys.stderr)
        return 1
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
