#!/usr/bin/env python3
"""The rows of bench/run.sh's table from what it read driving "Bitacora por Fecha" under Xvfb.

drive_rows.py DRIVE_FILE TEXT_MIB ROWS LOADS prints one row a line, cells between '|': figure, ours,
peer, ratio, goal, met. DRIVE_FILE holds the driver's lines:
  before RSS_KIB                          resident memory with the window open, nothing loaded
  load N MS LONGEST_MS RSS_KIB CPU_MS     the Nth "Cargar": to "Consulta terminada", the longest
                                          unanswered ping meanwhile, resident memory, processor time
  key NAME MS                             a key in a filter box to the grid redrawn
A line missing or malformed ends it with an error naming it: a figure is never made up.
"""
import sys

LOAD_MS = 2500  # a million rows on screen
ANSWER_MS = 200  # the longest the window may not answer while it loads
KEY_MS = 100  # a filter keystroke
MEMORY_TIMES_TEXT = 2
RELOAD_SLACK = 1.10  # a reload no slower and no larger than the first, give or take the noise


def parse(lines):
    before, loads, keys = None, {}, {}
    for number, line in enumerate(lines, 1):
        f = line.split()
        if not f:
            continue
        try:
            if f[0] == "before" and len(f) == 2:
                before = int(f[1])
            elif f[0] == "load" and len(f) == 6:
                loads[int(f[1])] = (float(f[2]), float(f[3]), int(f[4]), float(f[5]))
            elif f[0] == "key" and len(f) == 3:
                keys[f[1]] = float(f[2])
            else:
                raise ValueError
        except ValueError:
            raise SystemExit(f"drive_rows: line {number} is not a driver's line: {line.rstrip()}")
    return before, loads, keys


def ordinal(n):
    return {1: "1st", 2: "2nd", 3: "3rd"}.get(n, f"{n}th")


def rows(before, loads, keys, text_mib, audit_rows, n):
    need = [1, 2, n]
    missing = [ordinal(i) + " load" for i in need if i not in loads]
    missing += ["the window's memory before loading"] if before is None else []
    missing += [k + " key" for k in ("usuario", "descripcion", "erase") if k not in keys]
    if missing:
        raise SystemExit("drive_rows: missing " + ", ".join(missing))
    yes = lambda ok: "yes" if ok else "NO"
    out = []
    _, _, first_rss, first_cpu = loads[1]
    for i in sorted(set(need)):
        ms, _, _, cpu = loads[i]
        goal, ok = f"<= {LOAD_MS} ms", ms <= LOAD_MS
        if i > 1:
            # Processor time: the wall clock of a shared machine swings more than a reload may.
            goal += "; CPU <= 1st's + 10 %"
            ok = ok and cpu <= first_cpu * RELOAD_SLACK
        out.append((f'Bitacora por Fecha: Cargar to "Consulta terminada", {ordinal(i)} ({audit_rows} rows; Xvfb)',
                    f"{ms:.0f} ms wall, {cpu:.0f} ms CPU", "-", "-", goal, yes(ok)))
    longest = max(load[1] for load in loads.values())
    out.append((f"the same: longest the window did not answer during a load (pinged every 10 ms, {len(loads)} loads)",
                f"{longest:.0f} ms", "-", "-", f"<= {ANSWER_MS} ms", yes(longest <= ANSWER_MS)))
    before_mib = before / 1024
    for i in sorted(set(need)):
        rss = loads[i][2] / 1024
        over = rss - before_mib
        goal = f"over the window <= {MEMORY_TIMES_TEXT} x text ({text_mib:.1f} MiB)"
        ok = over <= MEMORY_TIMES_TEXT * text_mib
        if i > 1:
            goal += "; <= 1st + 10 %"
            ok = ok and loads[i][2] <= first_rss * RELOAD_SLACK
        out.append((f"the same: resident memory after the {ordinal(i)} Cargar",
                    f"{rss:.0f} MiB ({over:.0f} over the window before, {over / text_mib:.2f} x text)", "-", "-",
                    goal, yes(ok)))
    for key, what in (("usuario", 'first letter in the filter box of "Usuario"'),
                      ("descripcion", 'first letter in the filter box of "Descripción"'),
                      ("erase", 'erasing the letter in "Usuario" (every row back)')):
        ms = keys[key]
        out.append((f"the same, all rows in: {what}, key to the grid redrawn (Xvfb)", f"{ms:.0f} ms wall", "-", "-",
                    f"<= {KEY_MS} ms", yes(ms <= KEY_MS)))
    return out


def main(argv):
    if len(argv) != 5:
        raise SystemExit(__doc__)
    with open(argv[1]) as f:
        before, loads, keys = parse(f)
    for row in rows(before, loads, keys, float(argv[2]), int(argv[3]), int(argv[4])):
        print("|".join(row))


if __name__ == "__main__":
    main(sys.argv)
