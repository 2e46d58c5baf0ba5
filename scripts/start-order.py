#!/usr/bin/env python3
"""Writes the linker script that puts the program's start-up code together (src/runner/linux/start-order.ld).

A start runs some 3,000 of the program's functions (about 0.9 MB of its 10 MB of code) up to the sign-in card, spread
over the whole program, and the kernel maps each page fault's neighbours with it: most of the code ended up resident
and read in. The Release link puts the functions listed here first, in one run, so a start touches a tenth of the
pages. Functions added since the list was written are only placed elsewhere; run this again after large changes:

    ./scripts/start-order.py [--build-dir build-rel] [--seconds 60]

It starts the Release program under Valgrind's callgrind (Xvfb, software GL, a fresh HOME, no network) for the given
seconds (the sign-in card has drawn by then), takes the names of the program's functions that ran and writes them as
input section patterns (-ffunction-sections names each function's section after it).
"""
import argparse
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
OUT = ROOT / "src/runner/linux/start-order.ld"
NAME = re.compile(r"^(ob|cob|fn|cfn)=\((\d+)\)(?: (.*))?$")


def ran_functions(dump_files, program):
    """The program's own functions named in callgrind's dumps, in the order first seen."""
    names, seen = [], set()
    for path in dump_files:
        objects, functions = {}, {}
        current, called = None, None
        for line in open(path, errors="replace"):
            m = NAME.match(line.rstrip("\n"))
            if not m:
                continue
            kind, key, text = m.groups()
            if kind in ("ob", "cob"):
                if text:
                    objects[key] = text
                if kind == "ob":
                    current, called = objects.get(key), None
                else:
                    called = objects.get(key)
                continue
            if text:
                functions[key] = text
            owner = current if kind == "fn" else (called or current)
            if kind == "cfn":
                called = None
            name = (functions.get(key) or "").split("'")[0]  # "f'2": a recursion level
            if owner == program and name and name not in seen:
                seen.add(name)
                names.append(name)
    return names


def patterns(names):
    """Section patterns: a constructor or destructor is emitted once under its base-object name (C2, D2) with the
    complete-object symbol (C1, D1) an alias, so either letter's variant is matched."""
    out, seen = [], set()
    for name in names:
        if name.startswith("_GLOBAL__sub_I") or not re.fullmatch(r"[A-Za-z0-9_.$]+", name):
            continue  # static initialisers are grouped by the default script already
        name = re.sub(r"([CD])[0-5](E|Ev|I)", r"\1?\2", name)
        if name not in seen:
            seen.add(name)
            out.append(name)
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", default="build-rel")
    parser.add_argument("--seconds", type=int, default=60)
    args = parser.parse_args()
    program = str((ROOT / args.build_dir / "src/runner/talvik").resolve())
    if not os.path.exists(program):
        sys.exit(f"start-order: no program at {program}")
    with tempfile.TemporaryDirectory() as tmp:
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                                pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        display = os.read(read_fd, 16).decode().strip()
        home = Path(tmp) / "home"
        home.mkdir()
        env = {"PATH": os.environ["PATH"], "HOME": str(home), "DISPLAY": f":{display}", "LIBGL_ALWAYS_SOFTWARE": "1",
               "QT_QPA_PLATFORM": "xcb"}
        dump = Path(tmp) / "cg.out"
        app = subprocess.Popen(["valgrind", "--tool=callgrind", "--demangle=no", f"--callgrind-out-file={dump}",
                                program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            time.sleep(args.seconds)
            subprocess.run(["callgrind_control", "-d", str(app.pid)], check=True, stdout=subprocess.DEVNULL)
            time.sleep(5)
        finally:
            app.send_signal(signal.SIGKILL)
            app.wait()
            xvfb.terminate()
            xvfb.wait()
        names = patterns(ran_functions(sorted(Path(tmp).glob("cg.out*")), program))
    if len(names) < 500:
        sys.exit(f"start-order: only {len(names)} functions seen; the program did not get far (try --seconds)")
    lines = ["/* Written by scripts/start-order.py: the functions a start runs up to the sign-in card, placed first. */",
             "SECTIONS", "{", "  .text.atstart :", "  {"]
    lines += [f"    *(.text.{name})" for name in names]
    lines += ["  }", "}", "INSERT BEFORE .text;"]
    OUT.write_text("\n".join(lines) + "\n")
    print(f"start-order: {len(names)} functions into {OUT.relative_to(ROOT)}")


if __name__ == "__main__":
    main()
