#!/usr/bin/env python3
"""Lists the include edges between layers and fails on one that goes against the layer order.

The layers and what each may use come from the CMake files: the order of talvik_add_layer() in the top
CMakeLists.txt, each layer's talvik_layer_includes(<target> <folder>) and its target_link_libraries().
A source of src/ may include its own layer and the layers its target links directly. Tests, benchmarks
and fuzz targets of a layer may include that layer, everything below it and the test helpers of those
layers. Includes are resolved the way the compiler does (the including file's folder first), so a
relative "../x.h" or "e2ee/x.h" counts as an edge to the layer it reaches.

Inside the state layer, its folders have an order of their own, listed in ARCHITECTURE.md one line per
folder with what it may include; an include of a folder its line does not name fails, and so does a
folder the list leaves out.
"""
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SRC = ROOT / "src"

# Folders outside src/ that hold several layers' tests or helpers of a layer of their own.
HOME_OVERRIDES = {
    "bench/util": ["util", "l10n", "theme"],  # one benchmark of the pure helpers
    # Benchmark folders named after a layer's short name.
    "bench/offline": ["services_offline"],
    "bench/tags": ["services_tags"],
    "bench/chat": ["features_chat"],
    "tests/support": ["testsupport"],  # the gRPC test service, over gen
    "tests/support/rtc": ["services_rtc"],  # the scriptable room client of the call tests
    # The room client's tests, of the interface and of the GStreamer stack behind it.
    "tests/services/rtc": ["services_rtc", "services_rtc_gst"],
    # The server layer's fuzzers, beside the readers of its sub-targets (each a coroutine-free source).
    "fuzz/services": [
        "services", "services_tags", "services_transcription", "services_account", "services_gifs",
        "services_media", "services_update", "services_stickers",
    ],
    # The origin rule of the HTTPS layer, tried on each client built on it.
    "tests/services/http": ["services_http", "services_media", "services_gifs", "services_e2ee", "services_transcription"],
    # Header-only fake of the server core for the server client's tests.
    "tests/support/FakeServiceCore.h": ["services", "testsupport"],
}
TEST_LAYERS = {"testsupport": ["gen"]}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')

# The files of src/state that compose the state and so may include AppState.h: the composition itself and the
# bootstrap that builds it. Every other file there is a topic or below the topics and must not reach up to it.
STATE_COMPOSITION = {"AppState.h", "AppState.cpp", "AppStateSession.cpp", "ConnectedState.cpp", "StateEventSink.cpp"}
GENERATED = re.compile(r"(\.pb\.h|_methods\.inc)$")


def cmake_calls(text, name):
    text = re.sub(r"#[^\n]*", "", text)
    for m in re.finditer(r"\b" + name + r"\s*\(([^)]*)\)", text):
        yield m.group(1).split()


def read_layers():
    """Returns (folder -> target, target -> the layer targets it links, target -> rank in the order)."""
    top = (ROOT / "CMakeLists.txt").read_text()
    order = []
    for args in cmake_calls(top, "talvik_add_layer"):
        if args[0].startswith("src/") and args[0] not in order:
            order.append(args[0])
    folders, links, rank = {}, {}, {}
    for i, rel in enumerate(order):
        cml = ROOT / rel / "CMakeLists.txt"
        if not cml.exists():
            continue
        text = cml.read_text()
        declared = [a for a in cmake_calls(text, "talvik_layer_includes") if "BASE" not in a]
        # An executable (the runner) has no headers of its own: its folder is its layer.
        declared += [[a[0], rel[4:]] for a in cmake_calls(text, "(?:qt_)?add_executable")]
        for args in declared:
            folders[args[1]] = args[0]
            rank[args[0]] = i
        for args in cmake_calls(text, "target_link_libraries"):
            links.setdefault(args[0], set()).update(a for a in args[1:] if a not in ("PUBLIC", "PRIVATE", "INTERFACE"))
    links = {t: {d for d in links.get(t, ()) if d in rank} for t in rank}
    # The generated messages belong to the wire layer.
    if "gen" in rank:
        rank["talvik_proto"] = rank["gen"]
    return folders, links, rank


def cmake_errors():
    """A library under src/ must declare its own include root and must not expose the whole of src/."""
    errors = []
    for cml in sorted(SRC.rglob("CMakeLists.txt")):
        text = re.sub(r"#[^\n]*", "", cml.read_text())
        rel = cml.parent.relative_to(ROOT)
        if re.search(r"\$\{CMAKE_SOURCE_DIR\}/src\s*[)\s]", text):
            errors.append(f"{rel}: puts the whole of src/ on an include path; use talvik_layer_includes")
        if re.search(r"\b(?:qt_)?add_library\s*\(", text) and "talvik_layer_includes" not in text:
            errors.append(f"{rel}: its library has no talvik_layer_includes(<target> <folder>)")
    return errors


def state_files(folder):
    """The files of src/state and of its topic folders; auth/ is a controller of its own, checked as a layer."""
    for path in folder.iterdir():
        if path.is_dir() and path.name != "auth":
            yield from (p for p in path.iterdir() if p.is_file())
        elif path.is_file():
            yield path


def state_topic_errors(root):
    """A topic of the state includes the composition above it (state/AppState.h)."""
    errors = []
    folder = root / "src" / "state"
    if not folder.is_dir():
        return errors
    for path in sorted(p for p in state_files(folder) if p.suffix in (".h", ".cpp")):
        if path.name in STATE_COMPOSITION and path.parent == folder:
            continue
        for n, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            m = INCLUDE.match(line)
            if m and m.group(1) in ("state/AppState.h", "AppState.h"):
                errors.append(f"{path.relative_to(root)}:{n}: a state topic includes the composition (AppState.h)")
    return errors


def state_include_circles(root):
    """Files of src/state and its topics (a .h with its .cpp) that include each other in a loop; one line per loop."""
    folder = root / "src" / "state"
    if not folder.is_dir():
        return []
    graph = {}
    for path in state_files(folder):
        if path.suffix not in (".h", ".cpp"):
            continue
        name = path.relative_to(folder).with_suffix("").as_posix()
        deps = graph.setdefault(name, set())
        for line in path.read_text(errors="replace").splitlines():
            m = INCLUDE.match(line)
            if m and m.group(1).startswith("state/") and not m.group(1).startswith("state/auth/"):
                dep = m.group(1)[len("state/"):-len(".h")]
                if dep != name and (folder / (dep + ".h")).exists():
                    deps.add(dep)
    # Tarjan's strongly connected components: a component of more than one file is a circle.
    index, low, stack, on, circles = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on.add(v)
        for w in sorted(graph.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            part = []
            while True:
                w = stack.pop()
                on.discard(w)
                part.append(w)
                if w == v:
                    break
            if len(part) > 1:
                circles.append(f"src/state: {', '.join(sorted(part))} include each other in a circle")

    for v in sorted(graph):
        if v not in index:
            visit(v)
    return circles


STATE_ORDER_START = "<!-- state folders: scripts/check-layers.py -->"
STATE_ORDER_END = "<!-- end of state folders -->"
STATE_ORDER_LINE = re.compile(r"^\s+(\S+)\s+→(.*)$")


def state_order(root):
    """The folders of src/state from the bottom, each with what it may include, as ARCHITECTURE.md lists them.

    Returns (the names in order, name -> the names it may use, errors). "context" is the files directly in
    src/state that are not the composition, "composition" those that are; a folder is written "stores/".
    """
    doc = root / "ARCHITECTURE.md"
    text = doc.read_text() if doc.is_file() else ""
    if STATE_ORDER_START not in text or STATE_ORDER_END not in text:
        return [], {}, [f"ARCHITECTURE.md: no list of the state's folders ({STATE_ORDER_START})"]
    block = text.split(STATE_ORDER_START, 1)[1].split(STATE_ORDER_END, 1)[0]
    names, uses, errors = [], {}, []
    for line in block.splitlines():
        m = STATE_ORDER_LINE.match(line)
        if not m:
            continue
        name = m.group(1).rstrip("/")
        wanted = [u.strip().rstrip("/") for u in m.group(2).split(",") if u.strip()]
        for u in wanted:
            if u not in names:
                errors.append(f"ARCHITECTURE.md: the state's {name} may use {u}, which is not listed below it")
        names.append(name)
        uses[name] = set(wanted)
    return names, uses, errors


def state_part(path, folder):
    """The name of the order a file of src/state belongs to: its folder, or context or composition at the top."""
    rel = path.resolve().relative_to(folder.resolve())
    if len(rel.parts) > 1:
        return rel.parts[0]
    return "composition" if path.name in STATE_COMPOSITION else "context"


def state_include_target(inc, path, folder):
    """The file of src/state an include names, found as the compiler finds it: beside the including file, by
    its "state/..." spelling, or by bare name in any folder of the state (each is on the target's include path)."""
    here = (path.parent / inc).resolve()
    if here.is_file():
        return here if folder.resolve() in here.parents else None
    if inc.startswith("state/"):
        p = folder / inc[len("state/"):]
        return p.resolve() if p.is_file() else None
    if "/" not in inc:
        for p in sorted([folder / inc] + [d / inc for d in folder.iterdir() if d.is_dir()]):
            if p.is_file():
                return p.resolve()
    return None


def state_order_errors(root):
    """Includes inside src/state that do not run down ARCHITECTURE.md's order of its folders (with the count)."""
    folder = root / "src" / "state"
    if not folder.is_dir():
        return [], 0
    names, uses, errors = state_order(root)
    if not names:
        return errors, 0
    for d in sorted(p for p in folder.iterdir() if p.is_dir()):
        if d.name not in uses:
            errors.append(f"src/state/{d.name}/: not in ARCHITECTURE.md's list of the state's folders")
    wrong = 0
    for path in sorted(p for p in folder.rglob("*") if p.suffix in (".h", ".cpp")):
        own = state_part(path, folder)
        for n, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            target = state_include_target(m.group(1), path, folder)
            if target is None:
                continue
            to = state_part(target, folder)
            if to == own or to in uses.get(own, ()):
                continue
            wrong += 1
            errors.append(f'{path.relative_to(root)}:{n}: the state\'s {own} includes "{m.group(1)}" of {to}, '
                          "which ARCHITECTURE.md does not list under it")
    return errors, wrong


def layer_of_src(path, folders):
    rel = path.relative_to(SRC).parent.as_posix()
    while rel not in folders:
        if "/" not in rel:
            return None
        rel = rel.rsplit("/", 1)[0]
    return folders[rel]


def closure(targets, links):
    seen, todo = set(), list(targets)
    while todo:
        t = todo.pop()
        if t not in seen:
            seen.add(t)
            todo.extend(links.get(t, ()))
            todo.extend(TEST_LAYERS.get(t, ()))
    return seen


def home_of(path, folders):
    """The layers a file outside src/ belongs to (its tests' layer), or None."""
    rel = path.relative_to(ROOT).as_posix()
    for key in sorted(HOME_OVERRIDES, key=len, reverse=True):
        if rel == key or rel.startswith(key + "/"):
            return HOME_OVERRIDES[key]
    parts = path.relative_to(ROOT).parent.parts[1:]
    while parts:
        folder = "/".join(parts)
        if folder in folders:
            return [folders[folder]]
        if folder in folders.values():  # bench/storage names the target
            return [folder]
        parts = parts[:-1]
    return None


def resolve(inc, path):
    here = (path.parent / inc).resolve()
    if here.is_file():
        return here, "relative"
    for base in (SRC, ROOT / "tests"):
        p = base / inc
        if p.is_file():
            return p.resolve(), ""
    return None, ""


def main():
    folders, links, rank = read_layers()
    order_errors, against_order = state_order_errors(ROOT)
    errors = cmake_errors() + state_topic_errors(ROOT) + state_include_circles(ROOT) + order_errors
    edges, test_edges = {}, 0
    for dep_from, deps in links.items():
        for dep in deps:
            if rank[dep] >= rank[dep_from]:
                errors.append(f"CMake: {dep_from} links {dep}, which is not below it")

    files = [p for d in ("src", "tests", "bench", "fuzz") for p in (ROOT / d).rglob("*") if p.suffix in (".h", ".cpp")]
    for path in sorted(files):
        in_src = SRC in path.parents
        if in_src:
            own = layer_of_src(path, folders)
            if own is None:
                errors.append(f"{path.relative_to(ROOT)}: no layer declares its folder (talvik_layer_includes)")
                continue
            owners, allowed = [own], {own} | links.get(own, set())
        else:
            owners = home_of(path, folders)
            if owners is None:
                continue
            # The test service and the wait helpers serve every layer's tests.
            allowed = closure(owners, links) | {"testsupport"}
        for n, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            inc = m.group(1)
            target, how = resolve(inc, path)
            if target is None:
                if GENERATED.search(inc):
                    # The room client's signalling messages are generated inside its own target.
                    if inc.startswith("livekit_") and owners == ["services_rtc_gst"]:
                        continue
                    to = "gen"
                else:
                    continue
            elif SRC in target.parents:
                to = layer_of_src(target, folders)
            elif (ROOT / "tests") in target.parents:
                homes = home_of(target, folders) or []
                if set(homes) & set(owners):
                    continue
                to = homes[0] if homes else None
                if to is None:
                    continue
                # A test helper of a lower layer is fine; one of a higher or unrelated layer is not.
                if to in allowed:
                    continue
            else:
                continue
            if to is None or to in owners:
                continue
            key = (owners[0], to)
            if in_src:
                edges[key] = edges.get(key, 0) + 1
            else:
                test_edges += 1
            if to not in allowed:
                note = f" ({how})" if how else ""
                errors.append(f'{path.relative_to(ROOT)}:{n}: {owners[0]} includes "{inc}" of {to}{note}')

    print("include edges between layers in src/ (from -> to: includes):")
    for (a, b), count in sorted(edges.items(), key=lambda e: (rank.get(e[0][0], 99), e[0])):
        print(f"  {a} -> {b}: {count}")
    print(f"tests, benchmarks and fuzz targets: {test_edges} includes of other layers")
    print(f"includes inside src/state against the order of its folders: {against_order}")
    if errors:
        print("wrong edges:", file=sys.stderr)
        for e in errors:
            print("  " + e, file=sys.stderr)
        return 1
    print("layers: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
