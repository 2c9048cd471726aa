#!/usr/bin/env python3
"""How bench/run.sh judges the driven window's figures (bench/drive_rows.py): goals met and missed, and
no row made from a driver's output that lacks a figure."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drive_rows  # noqa: E402

TEXT_MIB = 100.0


def driven(first=(2000, 80, 250_000, 2400), second=None, tenth=None, before=50_000,
           keys=(("usuario", 40), ("descripcion", 30), ("erase", 20))):
    lines = [f"before {before}"]
    for n, load in ((1, first), (2, second or first), (10, tenth or first)):
        lines.append("load %d %s" % (n, " ".join(str(x) for x in load)))
    lines += [f"key {k} {ms}" for k, ms in keys]
    return lines


def judged(lines):
    before, loads, keys = drive_rows.parse(lines)
    return {row[0]: row for row in drive_rows.rows(before, loads, keys, TEXT_MIB, 1_000_000, 10)}


def verdict(rows, start):
    matches = [row[5] for name, row in rows.items() if name.startswith(start)]
    assert len(matches) == 1, (start, list(rows))
    return matches[0]


class Judgement(unittest.TestCase):
    def test_goals(self):
        # (case, driver's lines, row, verdict)
        load1 = 'Bitacora por Fecha: Cargar to "Consulta terminada", 1st'
        load2 = 'Bitacora por Fecha: Cargar to "Consulta terminada", 2nd'
        load10 = 'Bitacora por Fecha: Cargar to "Consulta terminada", 10th'
        memory1 = "the same: resident memory after the 1st"
        memory10 = "the same: resident memory after the 10th"
        answer = "the same: longest the window did not answer"
        usuario = 'the same, all rows in: first letter in the filter box of "Usuario"'
        cases = [
            ("all within", driven(), load1, "yes"),
            ("all within", driven(), memory10, "yes"),
            ("a load over 2.5 s", driven(first=(2600, 80, 250_000, 2400)), load1, "NO"),
            ("a reload slower than the first", driven(second=(2400, 80, 250_000, 2700)), load2, "NO"),
            ("a reload as quick, give or take", driven(tenth=(2150, 80, 250_000, 2600)), load10, "yes"),
            ("a reload waiting on the others' builds", driven(second=(2450, 80, 250_000, 2400)), load2, "yes"),
            # 50,000 KiB before; 2 x 100 MiB over it is 254,800 KiB
            ("memory over twice the text", driven(first=(2000, 80, 260_000, 2400)), memory1, "NO"),
            ("memory growing across reloads", driven(first=(2000, 80, 150_000, 2400),
                                                     tenth=(2000, 80, 200_000, 2400)), memory10, "NO"),
            ("a window that stops answering in one load", driven(second=(2000, 450, 250_000, 2400)), answer,
             "NO"),
            ("a slow first letter", driven(keys=(("usuario", 140), ("descripcion", 30), ("erase", 20))), usuario,
             "NO"),
        ]
        for case, lines, row, expected in cases:
            with self.subTest(case=case, row=row):
                self.assertEqual(verdict(judged(lines), row), expected)

    def test_figures_read_as_written(self):
        rows = judged(driven(first=(1234.5, 80, 204_800, 2400)))
        row = rows['Bitacora por Fecha: Cargar to "Consulta terminada", 1st (1000000 rows; Xvfb)']
        self.assertEqual(row[1], "1234 ms wall, 2400 ms CPU")
        memory = rows["the same: resident memory after the 1st Cargar"]
        # 200 MiB, 50,000 KiB (48.8 MiB) of it before the load
        self.assertEqual(memory[1], "200 MiB (151 over the window before, 1.51 x text)")

    def test_no_row_without_its_figure(self):
        # (case, driver's lines)
        cases = [
            ("no tenth load", [l for l in driven() if not l.startswith("load 10 ")]),
            ("no memory before", [l for l in driven() if not l.startswith("before")]),
            ("no erasing key", [l for l in driven() if "erase" not in l]),
            ("a load line cut short", [l if not l.startswith("load 2 ") else "load 2 2000 80" for l in driven()]),
            ("an error in place of a figure", driven() + ["xwait: no window \"Usuarios\""]),
            ("a figure that is not a number", [l.replace("key usuario 40", "key usuario -") for l in driven()]),
        ]
        for case, lines in cases:
            with self.subTest(case=case):
                with self.assertRaises(SystemExit):
                    judged(lines)


if __name__ == "__main__":
    unittest.main()
