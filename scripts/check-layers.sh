#!/usr/bin/env bash
# Lists the include arrows between the folders of src/ and fails on one that runs up (or sideways between
# two folders of one level), on a widget header under src/domain or src/cli, and on a window source over 800 lines.
# The build refuses most wrong arrows already (a layer that does not link another cannot see its
# headers); this finds those inside one target and says all of them at once.
set -euo pipefail
cd "$(dirname "$0")/.."
exec python3 - "$@" <<'PY'
import os, re, sys

# Bottom up; folders of one level may not include each other.
LEVELS = [
    ["core"],
    ["data"],
    ["suitedb", "domain"],
    ["ui", "cli"],
    ["reports/engine"],
    ["reports"],
    ["screens/pickers"],
    ["screens/profiles", "screens/users"],
    ["app"],
]
LEVEL = {f: i for i, fs in enumerate(LEVELS) for f in fs}
WINDOW_LINES = 800

def folder_of(path):
    rel = os.path.relpath(path, "src")
    best = None
    for f in LEVEL:
        if rel == f or rel.startswith(f + "/"):
            if best is None or len(f) > len(best):
                best = f
    return best

qt = None
for cand in ("/usr/include/x86_64-linux-gnu/qt6/QtWidgets", "/usr/include/qt6/QtWidgets",
             "/usr/include/aarch64-linux-gnu/qt6/QtWidgets"):
    if os.path.isdir(cand):
        qt = set(os.listdir(cand))
        break

arrows, faults = {}, []
include = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
for root, _, files in os.walk("src"):
    for name in sorted(files):
        if not name.endswith((".h", ".cpp")):
            continue
        path = os.path.join(root, name)
        here = folder_of(path)
        if here is None:
            faults.append(f"{path}: in no known folder (add it to scripts/check-layers.sh and src/README.md)")
            continue
        for n, line in enumerate(open(path, encoding="utf-8"), 1):
            m = include.match(line)
            if not m:
                continue
            kind, target = m.groups()
            if kind == "<":
                if here in ("domain", "cli") and qt is not None and (target.split("/")[-1] in qt or target.startswith("QtWidgets")):
                    faults.append(f"{path}:{n}: the {here} layer includes the widget header <{target}>")
                continue
            local = os.path.normpath(os.path.join(root, target))
            resolved = local if os.path.exists(local) else os.path.join("src", target)
            if not os.path.exists(resolved):
                continue  # generated (moc) or a system header in quotes
            there = folder_of(resolved)
            if there is None or there == here:
                continue
            arrows[(here, there)] = arrows.get((here, there), 0) + 1
            if LEVEL[there] >= LEVEL[here]:
                way = "up" if LEVEL[there] > LEVEL[here] else "sideways"
                faults.append(f"{path}:{n}: {here} includes {target} of {there} ({way})")
        if re.match(r"frm\w+\.cpp$", name):
            lines = sum(1 for _ in open(path, encoding="utf-8"))
            if lines > WINDOW_LINES:
                faults.append(f"{path}: a window source of {lines} lines (at most {WINDOW_LINES})")

for (a, b), count in sorted(arrows.items(), key=lambda kv: (LEVEL[kv[0][0]], kv[0])):
    print(f"{a:18} -> {b:18} {count:4}")
sys.stdout.flush()
for f in faults:
    print("FAULT " + f, file=sys.stderr)
sys.exit(1 if faults else 0)
PY
