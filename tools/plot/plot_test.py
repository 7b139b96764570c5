#!/usr/bin/env python3
"""qtshare-plot on hand-made run folders and a results table: the SVG parses,
every marker is drawn where the drawn axes say its position and p-value are,
the smallest p-value's marker is marked, p = 0 is capped, unfinished runs are
refused.  With --render RSVG, every picture is also rendered to PNG.

Usage: plot_test.py QTSHARE-PLOT TESTDATA [--render RSVG-CONVERT]
"""
import math
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

NS = {"s": "http://www.w3.org/2000/svg"}
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def run(*args):
    return subprocess.run([plot, *args], capture_output=True, text=True)


def linear(ticks):
    """Maps a value to a coordinate along an axis, from its tick labels."""
    (v0, c0), (v1, c1) = ticks[0], ticks[-1]
    return lambda v: c0 + (v - v0) * (c1 - c0) / (v1 - v0)


def ticks(panel, cls, coord):
    found = [(float(t.get("data-value")), float(t.get(coord))) for t in panel.iter("{%s}text" % NS["s"])
             if t.get("class") == cls]
    return sorted(found)


def point_xy(el):
    if el.tag.endswith("circle"):
        return float(el.get("cx")), float(el.get("cy"))
    apex = el.get("points").split()[0].split(",")  # the triangle's apex is 6 above its point
    return float(apex[0]), float(apex[1]) + 6


def points(root):
    return [e for e in root.iter() if "point" in (e.get("class") or "").split()]


def all_text(root):
    return " ".join("".join(e.itertext()) for e in root.iter() if e.tag.endswith(("text", "title")))


def check_positions(panel, group, expected, cap, what):
    """The points of group, read against the ticks of panel; expected maps a
    marker to (Mb, p) as written in the fixture."""
    to_x = linear(ticks(panel, "xtick", "x"))
    to_y = linear(ticks(panel, "ytick", "y"))
    for el in points(group):
        mb, p = expected[int(el.get("data-marker"))]
        x, y = point_xy(el)
        height = cap if p == 0 else -math.log10(p)
        check(abs(x - to_x(mb)) < 0.05 and abs(y - to_y(height)) < 0.05,
              f"{what}: marker {el.get('data-marker')} drawn at {mb} Mb, height {height:.4f}")


plot, data = sys.argv[1], sys.argv[2]
render = sys.argv[4] if len(sys.argv) > 4 and sys.argv[3] == "--render" else None
if render is not None and (not render or render.endswith("NOTFOUND") or not shutil.which(render)):
    print("rsvg-convert not found (Debian package librsvg2-bin): skipping the rendering")
    sys.exit(77)

work = tempfile.mkdtemp()
try:
    shutil.copytree(data, os.path.join(work, "data"))
    d = os.path.join(work, "data")
    pictures = []

    # A finished run with a marker table.
    r = run(os.path.join(d, "run"), "-o", os.path.join(work, "run.svg"))
    check(r.returncode == 0, "run folder is drawn")
    root = ET.parse(os.path.join(work, "run.svg")).getroot()
    pictures.append("run.svg")
    check(root.tag == "{%s}svg" % NS["s"], "root element is svg")
    title = root.find("s:text[@class='title']", NS)
    check(title is not None and "overall p-value 0.030000" in title.text, "title carries the overall p-value")
    run_points = {1: (1.0, 0.5), 2: (1.25, 0.01), 3: (1.5, 0.0), 4: (2.0, 0.25), 5: (2.6, 1.0)}
    drawn = points(root)
    check(sorted(int(e.get("data-marker")) for e in drawn) == [1, 2, 3, 4, 5], "one point per marker")
    capped = [e for e in drawn if "capped" in e.get("class")]
    check([e.get("data-marker") for e in capped] == ["3"], "the p-value of 0 is marked as capped")
    panel = root.find("s:g[@class='panel']", NS)
    check_positions(panel, panel, run_points, math.log10(2 * 100), "run")
    best = root.findall(".//s:line[@class='best']", NS)
    check(len(best) == 1 and best[0].get("data-marker") == "3", "the smallest p-value's marker is marked")
    check(abs(float(best[0].get("x1")) - point_xy(capped[0])[0]) < 0.01, "the marker line stands on that marker")
    text = all_text(root)
    check(all(f"rs10{m}" in text for m in range(1, 6)), "marker names appear as tooltips")
    check("Position on chromosome 7 (Mb)" in text, "x axis names the chromosome")
    check("log10 p-value" in text, "y axis is labelled")

    # The same run without its marker table.
    os.remove(os.path.join(d, "run", "markers.tsv"))
    r = run(os.path.join(d, "run"))
    check(r.returncode == 0 and os.path.exists(os.path.join(d, "run", "pvalues.svg")),
          "default output is pvalues.svg in the folder")
    root = ET.parse(os.path.join(d, "run", "pvalues.svg")).getroot()
    text = all_text(root)
    check("rs10" not in text and "Position (Mb)" in text, "without a marker table, no names")

    # A run whose output file holds no report.
    r = run(os.path.join(d, "unfinished"), "-o", os.path.join(work, "unfinished.svg"))
    check(r.returncode == 1 and "expected the report" in r.stderr, "an unfinished run is refused")
    check(not os.path.exists(os.path.join(work, "unfinished.svg")), "nothing is drawn for it")

    # A report cut short after two markers.
    shutil.copytree(os.path.join(d, "run"), os.path.join(d, "short"))
    with open(os.path.join(d, "short", "result.txt")) as f:
        lines = f.read().split("\n")
    with open(os.path.join(d, "short", "result.txt"), "w") as f:
        f.write("\n".join(lines[:-5]))
    r = run(os.path.join(d, "short"))
    check(r.returncode == 1 and "expected \"3th marker  <p-value>\"" in r.stderr, "a short report is refused")

    # A results table: three windows on two chromosomes.
    r = run(os.path.join(d, "results.tsv"), "--permutations", "50")
    check(r.returncode == 0, "results table is drawn")
    root = ET.parse(os.path.join(d, "results.svg")).getroot()
    pictures.append(os.path.join("data", "results.svg"))
    panels = root.findall("s:g[@class='panel']", NS)
    check([p.get("data-chrom") for p in panels] == ["3", "9"], "one panel per chromosome")
    title = root.find("s:text[@class='title']", NS)
    check("3 windows" in title.text and "0.040000 (window w2)" in title.text, "title names the best window")
    entries = ["".join(e.itertext()) for e in root.iter() if e.get("class") == "legend-entry"]
    check(entries == ["w1: 0.120000", "w2: 0.040000", "w3: 0.900000"], "legend lists the windows")
    best = {g.get("data-series"): g.find("s:line[@class='best']", NS).get("data-marker")
            for g in root.iter("{%s}g" % NS["s"]) if g.get("class") == "series"}
    check(best == {"w1": "3", "w2": "2", "w3": "2"}, "each window marks its smallest p-value")
    by_window = {
        "w1": {1: (5.0, 0.4), 2: (5.1, 0.1), 3: (5.3, 0.05)},
        "w2": {1: (5.3, 0.02), 2: (5.4, 0.001), 3: (5.6, 0.3)},
        "w3": {1: (12.0, 0.7), 2: (12.5, 0.0), 3: (13.0, 0.6)},
    }
    for panel in panels:
        for g in panel.findall("s:g[@class='series']", NS):
            name = g.get("data-series")
            check_positions(panel, g, by_window[name], math.log10(2 * 50), name)

    r = run("--frobnicate", os.path.join(d, "run"))
    check(r.returncode == 2 and r.stderr.startswith("qtshare-plot: unknown option"), "unknown option: status 2")

    if render:
        for svg in pictures:
            png = os.path.join(work, os.path.basename(svg) + ".png")
            r = subprocess.run([render, os.path.join(work, svg), "-o", png], capture_output=True, text=True)
            with open(png, "rb") if os.path.exists(png) else open(os.devnull, "rb") as f:
                signature = f.read(8)
            check(r.returncode == 0 and r.stderr == "" and signature == b"\x89PNG\r\n\x1a\n", f"{svg} renders to PNG")
finally:
    shutil.rmtree(work)

print(f"plot test: {len(failures)} failed")
sys.exit(1 if failures else 0)
