#!/usr/bin/env python3
"""Draws the power study as one SVG: a panel per effect kind (columns) and
family design (rows), the rejection rate at 0.05 against the window's core
markers, one line per test with +-1 standard error bars.

    bench/power/figure.py OUT.svg RESULTS.tsv [MORE.tsv ...]

RESULTS are replicate rows of bench/power/power.sh (its RAW file). Rows of the
same replicate (cell and seed) from several files are joined, so a second pass
that adds tests to the same seeds fills the same cells. Uses the standard
library only."""
import csv
import math
import sys
from collections import OrderedDict

KEY = ("kind", "design", "window", "flank", "effect", "families", "seed")
TESTS = OrderedDict([
    ("one_sided", ("qtshare one-sided", "#1f77b4", "")),
    ("two_sided", ("qtshare two-sided", "#ff7f0e", "")),
    ("allele_two_sided", ("qtshare --allele-test --two-sided", "#2ca02c", "")),
    ("plink_bonferroni", ("PLINK --qfam-total", "#000000", "5,3")),
    ("within_bonferroni", ("PLINK --qfam", "#7f7f7f", "2,2")),
])
KINDS = ["common", "minor", "untyped", "haplotype", "multiallelic", "null"]
KIND_TITLES = {"common": "common allele", "minor": "minor allele", "untyped": "untyped SNP", "haplotype": "one-haplotype variant",
               "multiallelic": "multi-allelic marker", "null": "null (size)"}
DESIGNS = {"trios": "trios", "sibs": "two offspring"}


def read(paths):
    rows = OrderedDict()
    for path in paths:
        with open(path, newline="") as f:
            for row in csv.DictReader(f, delimiter="\t"):
                # Rows of a study that tested the core alone (core 1) are
                # other replicates than those that tested every marker.
                key = tuple(row[k] for k in KEY) + (row.get("core") or "0",)
                merged = rows.setdefault(key, dict(row))
                for column, value in row.items():
                    if merged.get(column) in (None, "", "NA") and value not in ("", "NA"):
                        merged[column] = value
    if len({key[-1] for key in rows}) > 1:
        sys.exit("figure.py: the rows mix studies that tested the core alone (core 1) and every marker: draw each apart")
    return rows.values()


def rates(rows):
    """(kind, design) -> test -> window -> (share, se, n, effect)."""
    counts = {}
    for row in rows:
        for test in TESTS:
            value = row.get(test, "NA")
            if value in ("", "NA", "failed"):
                continue
            cell = counts.setdefault((row["kind"], row["design"]), {}).setdefault(test, {})
            k, n = cell.get(int(row["window"]), (0, 0))
            cell[int(row["window"])] = (k + (float(value) < 0.05), n + 1)
            effects.setdefault((row["kind"], row["design"]), row["effect"])
            if row.get("core") == "1" and not core_alone:
                core_alone.append(True)
    out = {}
    for panel, tests in counts.items():
        for test, windows in tests.items():
            for window, (k, n) in windows.items():
                p = k / n
                out.setdefault(panel, {}).setdefault(test, {})[window] = (p, math.sqrt(p * (1 - p) / n), n)
    return out


effects = {}
core_alone = []  # set when the rows tested the core alone


def draw(out, data):
    kinds = [k for k in KINDS if any((k, d) in data for d in DESIGNS)]
    designs = [d for d in DESIGNS if any((k, d) in data for k in KINDS)]
    windows = sorted({w for p in data.values() for t in p.values() for w in t})
    pw, ph, left, top, gap = 170, 140, 60, 40, 30
    width = left + len(kinds) * (pw + gap) + 10
    height = top + len(designs) * (ph + gap + 20) + 70
    svg = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
           f'font-family="sans-serif" font-size="11">', f'<rect width="{width}" height="{height}" fill="white"/>']
    xpos = {w: i for i, w in enumerate(windows)}
    for r, design in enumerate(designs):
        for c, kind in enumerate(kinds):
            x0, y0 = left + c * (pw + gap), top + r * (ph + gap + 20)
            ymax = 0.2 if kind == "null" else 1.0
            def X(w): return x0 + 10 + xpos[w] * (pw - 20) / max(1, len(windows) - 1)
            def Y(p): return y0 + ph - min(p, ymax) / ymax * ph
            svg.append(f'<rect x="{x0}" y="{y0}" width="{pw}" height="{ph}" fill="none" stroke="#888"/>')
            effect = effects.get((kind, design), "")
            title = KIND_TITLES[kind] + (f', effect {effect}' if kind != "null" else "")
            svg.append(f'<text x="{x0 + pw / 2}" y="{y0 - 6}" text-anchor="middle">{title}</text>')
            for i in range(5):
                p = ymax * i / 4
                svg.append(f'<line x1="{x0 - 3}" x2="{x0}" y1="{Y(p):.1f}" y2="{Y(p):.1f}" stroke="#888"/>')
                svg.append(f'<text x="{x0 - 5}" y="{Y(p) + 4:.1f}" text-anchor="end">{p:g}</text>')
            if kind == "null":
                svg.append(f'<line x1="{x0}" x2="{x0 + pw}" y1="{Y(0.05):.1f}" y2="{Y(0.05):.1f}" '
                           f'stroke="#c00" stroke-dasharray="2,2"/>')
            for w in windows:
                svg.append(f'<text x="{X(w):.1f}" y="{y0 + ph + 14}" text-anchor="middle">{w}</text>')
            for test, (label, colour, dash) in TESTS.items():
                series = data.get((kind, design), {}).get(test)
                if not series:
                    continue
                pts = sorted(series.items())
                path = " ".join(f"{X(w):.1f},{Y(p):.1f}" for w, (p, se, n) in pts)
                svg.append(f'<polyline points="{path}" fill="none" stroke="{colour}" stroke-width="1.5"'
                           + (f' stroke-dasharray="{dash}"' if dash else "") + "/>")
                for w, (p, se, n) in pts:
                    svg.append(f'<line x1="{X(w):.1f}" x2="{X(w):.1f}" y1="{Y(p - se):.1f}" y2="{Y(p + se):.1f}" '
                               f'stroke="{colour}"/>')
                    svg.append(f'<circle cx="{X(w):.1f}" cy="{Y(p):.1f}" r="2" fill="{colour}"/>')
        svg.append(f'<text x="14" y="{top + r * (ph + gap + 20) + ph / 2}" text-anchor="middle" '
                   f'transform="rotate(-90 14 {top + r * (ph + gap + 20) + ph / 2})">{DESIGNS[design]}: rejection rate at 0.05</text>')
    ly = height - 40
    svg.append(f'<text x="{width / 2}" y="{ly - 12}" text-anchor="middle">core markers of the window{" (qtshare tests the core alone)" if core_alone else ""}</text>')
    lx = left
    for test, (label, colour, dash) in TESTS.items():
        svg.append(f'<line x1="{lx}" x2="{lx + 24}" y1="{ly + 10}" y2="{ly + 10}" stroke="{colour}" stroke-width="1.5"'
                   + (f' stroke-dasharray="{dash}"' if dash else "") + "/>")
        svg.append(f'<text x="{lx + 28}" y="{ly + 14}">{label}</text>')
        lx += 28 + 6 * len(label) + 16
    svg.append("</svg>")
    with open(out, "w") as f:
        f.write("\n".join(svg) + "\n")


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit("usage: figure.py OUT.svg RESULTS.tsv [MORE.tsv ...]")
    draw(sys.argv[1], rates(read(sys.argv[2:])))
