#!/usr/bin/env python3
"""Judges a Google Benchmark program's run against its goals in bench/goals.tsv.

    bench-goals.py PROGRAM RESULT.json

Prints one line per goal and benchmark in the form bench.sh reads ("goal met: ..." or "goal missed: ...");
a goal whose benchmark is not in the result (filtered out, or the run stopped first) prints nothing.
"""
import json
import pathlib
import re
import sys

TO_NS = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}


def goals(program):
    table = pathlib.Path(__file__).resolve().parent.parent / "bench" / "goals.tsv"
    for line in table.read_text(encoding="utf-8").splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        fields = line.split("\t")
        if len(fields) != 6:
            raise SystemExit(f"bench-goals: bad line in {table}: {line!r}")
        if fields[0] == program:
            yield fields[1:]


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    program, result = sys.argv[1], pathlib.Path(sys.argv[2])
    table = list(goals(program))
    if not table:
        return
    try:
        runs = json.loads(result.read_text(encoding="utf-8")).get("benchmarks", [])
    except (OSError, ValueError) as e:
        print(f"bench-goals: no result to judge ({e})")
        return
    for pattern, figure, bound, limit, unit in table:
        for run in runs:
            if run.get("run_type", "iteration") != "iteration" or not re.fullmatch(pattern, run.get("name", "")):
                continue
            value = run.get(figure)
            if value is None:
                print(f"goal missed: {run['name']} {figure}: no figure (goal {bound} {limit} {unit})")
                continue
            value = float(value)
            if figure in ("real_time", "cpu_time"):
                value = value * TO_NS[run.get("time_unit", "ns")] / TO_NS[unit]
            met = value <= float(limit) if bound == "<=" else value >= float(limit)
            print(f"goal {'met' if met else 'missed'}: {run['name']} {figure} {value:.2f} {unit} "
                  f"(goal {bound} {limit} {unit})")


if __name__ == "__main__":
    main()
