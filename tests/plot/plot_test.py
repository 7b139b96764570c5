#!/usr/bin/env python3
"""qtshare-plot's three pictures on hand-made run folders and collected tables.

Checks what the SVG says against values worked out here: every point where
the drawn axes put its position and p-value, p-values below 1/permutations
drawn at 1/permutations as their own mark, the lines (genome-wide 0.05 /
windows, suggestive, region-wide from the overall p), the genomic inflation
lambda, the tied smallest p-values, the named hits, labels that never overlap
and text that stays on the canvas, the thinning of a large table, and the
refusal of bad p-values naming their line.  With --render RSVG, every
picture is rendered to PNG: its size must be the canvas's, and a rendering
of a wider view must show no ink outside the canvas.

Usage: plot_test.py QTSHARE-PLOT TESTDATA [--render RSVG-CONVERT]
"""
import hashlib
import math
import os
import random
import re
import shutil
import stat
import statistics
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zlib

SVG = "{http://www.w3.org/2000/svg}"
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def run(*args):
    return subprocess.run([plot, *args], capture_output=True, text=True)


def write_record(folder, test="one-sided", adaptive=0, done=None):
    """The record qtshare leaves beside its results (.qtshare.record), made here
    for a hand-written run: the files' SHA-256 by hashlib."""
    def sha(name):
        with open(os.path.join(folder, name), "rb") as f:
            return hashlib.sha256(f.read()).hexdigest()
    lines = open(os.path.join(folder, "parameters")).read().split("\n")
    pedigree, output = lines[4].split()
    permu = int(lines[14])
    text = (f"version\t0.1.0\nparameters_sha256\t{sha('parameters')}\npedigree_file\t{pedigree}\n"
            f"pedigree_sha256\t{sha(pedigree)}\noutput\t{output}\ntest\t{test}\nadaptive\t{adaptive}\n"
            f"permutations\t{permu if done is None else done}\npermu\t{permu}\nfile\t{sha(output)}  {output}\n")
    if os.path.exists(os.path.join(folder, "qtshare.log")):
        text += f"file\t{sha('qtshare.log')}  qtshare.log\n"
    with open(os.path.join(folder, ".qtshare.record"), "w") as f:
        f.write(text)


def classes(e):
    return (e.get("class") or "").split()


def by_class(root, cls):
    return [e for e in root.iter() if cls in classes(e)]


def text_of(e):
    return "".join(e.itertext())


def all_text(root):
    return " ".join(text_of(e) for e in root.iter() if e.tag in (SVG + "text", SVG + "title"))


def linear(pairs):
    """Maps a value to a coordinate, from the (value, coordinate) of the first and last tick."""
    (v0, c0), (v1, c1) = pairs[0], pairs[-1]
    return lambda v: c0 + (v - v0) * (c1 - c0) / (v1 - v0)


def axis(root, cls, coord):
    # A tick label's baseline is 4 below its tick; x labels are centred on theirs.
    shift = 4 if coord == "y" else 0
    return linear(sorted((float(t.get("data-value")), float(t.get(coord)) - shift) for t in by_class(root, cls)))


def centre(e):
    """The point a mark stands for: a circle's centre, the middle of a triangle."""
    if e.tag == SVG + "circle":
        return float(e.get("cx")), float(e.get("cy"))
    xy = [tuple(map(float, p.split(","))) for p in e.get("points").split()]
    ys = [y for _, y in xy]
    return xy[0][0], (min(ys) + max(ys)) / 2


def text_box(e, per_char=0.55):
    """A tight estimate of a text's box (narrower than any DejaVu Sans text)."""
    size = float(e.get("font-size"))
    w = len(text_of(e)) * per_char * size
    x, y = float(e.get("x")), float(e.get("y"))
    x0 = {"start": x, "middle": x - w / 2, "end": x - w}[e.get("text-anchor", "start")]
    return x0, y - 0.7 * size, x0 + w, y


def overlap(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def check_layout(root, what):
    """No text leaves the canvas; no two labels or legend entries overlap."""
    w, h = float(root.get("width")), float(root.get("height"))
    texts = [e for e in root.iter(SVG + "text") if "ylabel" not in classes(e)]
    out = [text_of(e) for e in texts if not (lambda b: b[0] >= 0 and b[1] >= 0 and b[2] <= w and b[3] <= h)(text_box(e))]
    check(not out, f"{what}: no text outside the {w:.0f}x{h:.0f} canvas {out}")
    kinds = ("id-label", "hit-label", "legend-entry", "note", "xtick", "title", "subtitle")
    labels = [e for e in texts if classes(e) and (classes(e)[0] in kinds or classes(e)[0].endswith("-label"))]
    boxes = [(text_of(e), text_box(e)) for e in labels]
    clashes = [(a, b) for i, (a, ba) in enumerate(boxes) for b, bb in boxes[i + 1:] if overlap(ba, bb)]
    check(not clashes, f"{what}: no two labels overlap {clashes[:3]}")


def parse(path):
    return ET.parse(path).getroot()


def height_of(p):
    return -math.log10(p)


def write_table(path, header, rows, comments=()):
    with open(path, "w") as f:
        for c in comments:
            f.write("# " + c + "\n")
        f.write("\t".join(header) + "\n")
        for r in rows:
            f.write("\t".join(map(str, r)) + "\n")


def snp_row(chrom, pos, snp, window, p, bound, se, perms, test="one-sided"):
    """A row of the collected per-SNP table, in its column order."""
    return [chrom, pos, snp, "G", "A", "NA", "NA", "NA", "NA", "NA", "NA", p, bound, se, perms, test, window]


def read_table(path):
    lines = [l.rstrip("\n").split("\t") for l in open(path) if l.strip() and not l.startswith("#")]
    return lines[0], lines[1:]


# PNG: size from IHDR; pixels decoded (8-bit RGBA, as rsvg-convert writes) to
# look for ink outside the canvas.
def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", head[16:24])


def png_alpha_outside(path, box):
    data = open(path, "rb").read()
    at, idat, width = 8, b"", 0
    while at < len(data):
        n, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + n]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour == 6, "expected 8-bit RGBA"
        elif kind == b"IDAT":
            idat += body
        at += 12 + n
    raw = zlib.decompress(idat)
    stride = width * 4
    prev = bytearray(stride)
    inked = 0
    x0, y0, x1, y1 = box
    for row in range(height):
        kind = raw[row * (stride + 1)]
        line = bytearray(raw[row * (stride + 1) + 1:(row + 1) * (stride + 1)])
        if kind == 1:
            for i in range(4, stride):
                line[i] = (line[i] + line[i - 4]) & 255
        elif kind == 2:
            for i in range(stride):
                line[i] = (line[i] + prev[i]) & 255
        elif kind == 3:
            for i in range(stride):
                line[i] = (line[i] + ((line[i - 4] if i >= 4 else 0) + prev[i]) // 2) & 255
        elif kind == 4:
            for i in range(stride):
                a = line[i - 4] if i >= 4 else 0
                b, c = prev[i], prev[i - 4] if i >= 4 else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        outside_row = row < y0 or row >= y1
        alpha = line[3::4]
        if outside_row:
            inked += sum(1 for v in alpha if v)
        else:
            inked += sum(1 for v in alpha[:x0] if v) + sum(1 for v in alpha[x1:] if v)
        prev = line
    return inked


def check_render(svg_path, what):
    png = svg_path + ".png"
    r = subprocess.run([render, svg_path, "-o", png], capture_output=True, text=True)
    root = parse(svg_path)
    w, h = round(float(root.get("width"))), round(float(root.get("height")))
    check(r.returncode == 0 and r.stderr == "" and png_size(png) == (w, h), f"{what}: renders to a {w}x{h} PNG")
    # The same picture with a margin of M around the canvas and no background:
    # any ink in the margin is something drawn off the canvas.
    m = 120
    text = open(svg_path, encoding="utf-8").read()
    text = re.sub(r'<rect class="background"[^>]*/>', "", text, count=1)
    text = text.replace(f'width="{root.get("width")}" height="{root.get("height")}" viewBox="0 0 {root.get("width")} {root.get("height")}"',
                        f'width="{w + 2 * m}" height="{h + 2 * m}" viewBox="{-m} {-m} {w + 2 * m} {h + 2 * m}"', 1)
    wide = svg_path + ".wide.svg"
    open(wide, "w", encoding="utf-8").write(text)
    subprocess.run([render, "-z", "0.5", wide, "-o", wide + ".png"], check=True)
    half = lambda v: int(v / 2)
    inked = png_alpha_outside(wide + ".png", (half(m) - 1, half(m) - 1, half(m + w) + 1, half(m + h) + 1))
    check(inked == 0, f"{what}: nothing is drawn outside the canvas ({inked} pixels are)")


plot, data = sys.argv[1], sys.argv[2]
render = sys.argv[4] if len(sys.argv) > 4 and sys.argv[3] == "--render" else None
if render is not None and (not render or render.endswith("NOTFOUND") or not shutil.which(render)):
    print("SKIPPED: rsvg-convert not found (install the Debian package librsvg2-bin)")
    sys.exit(77)

work = tempfile.mkdtemp()
pictures = []
try:
    shutil.copytree(data, os.path.join(work, "data"))
    d = os.path.join(work, "data")

    # ---- The regional plot of a finished run (5 markers, 100 permutations;
    # marker 3 printed 0, marker 2 at 0.01, overall 0.03).
    run_dir = os.path.join(d, "run")
    with open(os.path.join(run_dir, "pedigree.dat"), "w") as f:
        f.write("the pedigree the run read (the plot reads only its checksum)\n")
    write_record(run_dir)
    r = run(run_dir, "-o", os.path.join(work, "run.svg"))
    check(r.returncode == 0, "run folder is drawn")
    root = parse(os.path.join(work, "run.svg"))
    pictures.append(("run.svg", "regional plot of a run"))
    check(root.tag == SVG + "svg", "root element is svg")
    title = by_class(root, "title")[0]
    check("overall p = 0.03 \u00b1 0.017" in text_of(title), "title carries the overall p-value and its SE")
    expected = {1: (1.0, 0.5), 2: (1.25, 0.01), 3: (1.5, 0.01), 4: (2.0, 0.25), 5: (2.6, 1.0)}  # 3: drawn at 1/100
    to_x, to_y = axis(root, "xtick", "x"), axis(root, "ytick", "y")
    marks = by_class(root, "point")
    check(sorted(int(e.get("data-marker")) for e in marks) == [1, 2, 3, 4, 5], "one point per marker")
    for e in marks:
        mb, p = expected[int(e.get("data-marker"))]
        x, y = centre(e)
        check(abs(x - to_x(mb)) < 0.05 and abs(y - to_y(height_of(p))) < 0.05,
              f"marker {e.get('data-marker')} drawn at {mb} Mb, height {height_of(p):.3f}")
    below = by_class(root, "below")
    check([e.get("data-marker") for e in below] == ["3"] and below[0].tag == SVG + "polygon",
          "the printed 0 is an open triangle at 1/permutations, the only one")
    rings = by_class(root, "best")
    check([e.get("data-marker") for e in rings] == ["3"],
          "the smallest p is ringed: below 1/100 is smaller than 0.01")
    # The smallest p is only known to be below 1/100: Bonferroni over the 5 markers.
    line = by_class(root, "region-wide")
    check(len(line) == 1 and abs(float(line[0].get("data-value")) - height_of(1 - 0.95 ** (1 / 5))) < 1e-5,
          "region-wide line at 1 - 0.95^(1/5) when the smallest p is a bound")
    bars = {e.get("data-marker"): e for e in by_class(root, "se-bar")}
    check(sorted(bars) == ["2"], "an SE bar on the p-value below 0.05 that is not a bound")
    se = math.sqrt(0.01 * 0.99 / 100)
    low = float(bars["2"].get("d").split("V")[0].split()[-1])
    check(abs(low - to_y(height_of(0.01 + se))) < 0.05, "the bar runs down to -log10(p + SE)")
    text = all_text(root)
    check(all(f"rs10{m}" in text for m in range(1, 6)), "marker names appear")
    check("Position on chromosome 7 (Mb)" in text, "x axis names the chromosome")
    check("one-sided test, 100 permutations" in text, "the test and its permutations are named")
    check(any("p < 1/100" in text_of(e) for e in by_class(root, "legend-entry")), "the legend explains the triangle")
    check_layout(root, "run")

    # Two markers tied at the smallest p; the overall p gives the region-wide line.
    tied = os.path.join(d, "tied")
    shutil.copytree(run_dir, tied)
    result = open(os.path.join(tied, "result.txt")).read()
    result = result.replace("3th marker  0.000000", "3th marker  0.400000").replace("4th marker  0.250000", "4th marker  0.010000")
    open(os.path.join(tied, "result.txt"), "w").write(result)
    write_record(tied)
    r = run(tied, "-o", os.path.join(work, "tied.svg"))
    root = parse(os.path.join(work, "tied.svg"))
    pictures.append(("tied.svg", "regional plot with ties"))
    check(sorted(e.get("data-marker") for e in by_class(root, "best")) == ["2", "4"], "every tied smallest p is ringed")
    effective = math.log(1 - 0.03) / math.log(1 - 0.01)
    line = by_class(root, "region-wide")
    check(abs(float(line[0].get("data-value")) - height_of(1 - 0.95 ** (1 / effective))) < 1e-5,
          f"region-wide line from the overall p: {effective:.3f} effective tests")
    check(sorted(e.get("data-marker") for e in by_class(root, "id-label") if e.get("fill") == "#c0392b") == ["2", "4"],
          "both tied markers are named")
    check_layout(root, "tied")

    # Five tied markers: five rings, one label over the group.
    five = os.path.join(d, "five")
    shutil.copytree(run_dir, five)
    result = open(os.path.join(five, "result.txt")).read()
    result = re.sub(r"(\d)th marker  [0-9.]+", r"\1th marker  0.010000", result)
    open(os.path.join(five, "result.txt"), "w").write(result)
    write_record(five)
    r = run(five, "-o", os.path.join(work, "five.svg"))
    root = parse(os.path.join(work, "five.svg"))
    pictures.append(("five.svg", "regional plot with five ties"))
    check(len(by_class(root, "best")) == 5 and [text_of(e) for e in by_class(root, "id-label")] == ["rs101 \u2026 rs105 (5 tied)"],
          "five tied markers: all ringed, named once as a group")
    check_layout(root, "five ties")

    # A run with --core-markers 2-4: the untested flanks (NA) are not drawn,
    # and the region-wide line counts the three markers tested.
    cored = os.path.join(d, "cored")
    shutil.copytree(run_dir, cored)
    result = open(os.path.join(cored, "result.txt")).read()
    result = re.sub(r"^([15])th marker  [0-9.]+$", r"\1th marker  NA", result, flags=re.M)
    open(os.path.join(cored, "result.txt"), "w").write(result)
    write_record(cored)
    r = run(cored, "-o", os.path.join(work, "cored.svg"))
    check(r.returncode == 0, f"a run with untested flanks is drawn: {r.stderr}")
    root = parse(os.path.join(work, "cored.svg"))
    check(sorted(e.get("data-marker") for e in by_class(root, "point")) == ["2", "3", "4"],
          "only the tested markers are drawn")
    check(all_text(root).count("3 markers;") == 1 and not by_class(root, "flank"), "the region is the tested markers")
    check_layout(root, "untested flanks")

    # A window folder of an import: the manifest beside it gives the core (markers 2-4 here).
    manifest = os.path.join(d, "manifest.tsv")
    mheader = ["window", "folder", "chrom", "first", "last", "core_first", "core_last", "first_id", "last_id"]
    write_table(manifest, mheader, [[1, "other", 7, 1, 5, 1, 5, "a", "b"], [2, "run", 7, 11, 15, 12, 14, "rs101", "rs105"]])
    run(run_dir, "-o", os.path.join(work, "flanks.svg"))
    root = parse(os.path.join(work, "flanks.svg"))
    pictures.append(("flanks.svg", "regional plot with flanks"))
    to_x = axis(root, "xtick", "x")
    frame = by_class(root, "frame")[0]
    fx0, fx1 = float(frame.get("x")), float(frame.get("x")) + float(frame.get("width"))
    spans = [(float(e.get("x")), float(e.get("x")) + float(e.get("width"))) for e in by_class(root, "flank")]
    want = [(fx0, (to_x(1.0) + to_x(1.25)) / 2), ((to_x(2.0) + to_x(2.6)) / 2, fx1)]
    check(len(spans) == 2 and all(abs(a - b) < 0.05 for s, w in zip(spans, want) for a, b in zip(s, w)),
          "the flanks (markers 1 and 5) are shaded to halfway towards the core")
    check(any("flank" in text_of(e) for e in by_class(root, "legend-entry")), "the legend explains the shading")
    for rows_, what in ([[2, "run", 7, 11, 16, 12, 14, "x", "y"]], "a manifest row of another size"), \
                       ([[2, "run", 7, 11, 15]], "a manifest without cores"):
        write_table(manifest, mheader[:len(rows_[0])], rows_)
        r = run(run_dir, "-o", os.path.join(work, "noflank.svg"))
        check(r.returncode == 0 and not by_class(parse(os.path.join(work, "noflank.svg")), "flank"), f"{what}: no flanks")
    os.remove(manifest)

    # An adaptive, two-sided run: the log gives the permutations done.
    with open(os.path.join(run_dir, "qtshare.log"), "w") as f:
        f.write("version\tx\ncommand\tqtshare --two-sided\ntest\ttwo-sided\nadaptive\t0\npermutations\t40\npermu\t100\n")
    write_record(run_dir, "two-sided", 0, 40)
    r = run(run_dir, "-o", os.path.join(work, "logged.svg"))
    root = parse(os.path.join(work, "logged.svg"))
    to_y = axis(root, "ytick", "y")
    check("two-sided test, 40 permutations" in all_text(root), "qtshare.log: the test and the permutations done")
    check(abs(centre(by_class(root, "below")[0])[1] - to_y(math.log10(40))) < 0.05, "p = 0 drawn at 1/40")
    # A damaged log is refused at its line 7, as collect refuses it: a key
    # twice has no one value (the last was taken), and qtshare writes no line
    # but "key<TAB>value" (such lines were passed over).
    logged = open(os.path.join(run_dir, "qtshare.log")).read()
    for line, want in (("test\tone-sided", 'expected each key once, found "test" again, first on line 3'),
                       ("permutations\t100", 'expected each key once, found "permutations" again, first on line 5'),
                       ("a line without a tab", 'expected a line "key<TAB>value", found "a line without a tab"'),
                       ("", 'expected a line "key<TAB>value", found ""')):
        with open(os.path.join(run_dir, "qtshare.log"), "w") as f:
            f.write(logged + line + "\n")
        write_record(run_dir, "two-sided", 0, 40)
        r = run(run_dir, "-o", os.path.join(work, "twice.svg"))
        check(r.returncode == 1 and r.stderr == f"qtshare-plot: {run_dir}/qtshare.log:7: {want}\n"
              and not os.path.exists(os.path.join(work, "twice.svg")), f"qtshare.log with {line!r} added: {r.stderr.strip()}")
    with open(os.path.join(run_dir, "qtshare.log"), "w") as f:
        f.write(logged)
    write_record(run_dir, "two-sided", 0, 40)
    os.remove(os.path.join(run_dir, "qtshare.log"))
    r = run(run_dir, "-o", os.path.join(work, "unlogged.svg"))
    check(r.returncode == 1 and r.stderr == f"qtshare-plot: {run_dir}/qtshare.log: recorded with the result in "
          f".qtshare.record, but missing: run qtshare in {run_dir} again\n", f"a recorded log that is gone: {r.stderr.strip()}")
    write_record(run_dir)

    # A result that its record does not describe: none, or an earlier run's
    # beside parameters changed since (a rerun that stopped).
    stale = os.path.join(d, "stale")
    shutil.copytree(run_dir, stale)
    os.remove(os.path.join(stale, ".qtshare.record"))
    r = run(stale, "-o", os.path.join(work, "stale.svg"))
    check(r.returncode == 1 and r.stderr == f"qtshare-plot: {stale}/result.txt: no record of the run that made it "
          f"(.qtshare.record): an earlier run's result, or a run stopped before it ended: run qtshare in {stale} again\n",
          f"a result without its record: {r.stderr.strip()}")
    write_record(stale)
    lines = open(os.path.join(stale, "parameters")).read().split("\n")
    lines[14] = "1000"
    open(os.path.join(stale, "parameters"), "w").write("\n".join(lines))
    r = run(stale, "-o", os.path.join(work, "stale.svg"))
    check(r.returncode == 1 and r.stderr == f"qtshare-plot: {stale}/parameters: changed since the run that made "
          f"result.txt (its checksum is not the one in .qtshare.record): run qtshare in {stale} again\n"
          and not os.path.exists(os.path.join(work, "stale.svg")), f"a result beside changed parameters: {r.stderr.strip()}")

    # A result converted to CRLF line ends after the run: said so.
    crlf = os.path.join(d, "crlf")
    shutil.copytree(run_dir, crlf)
    result = open(os.path.join(crlf, "result.txt"), newline="").read()
    with open(os.path.join(crlf, "result.txt"), "w", newline="") as f:
        f.write(result.replace("\n", "\r\n"))
    r = run(crlf, "-o", os.path.join(work, "crlf.svg"))
    check(r.returncode == 1 and r.stderr == f"qtshare-plot: {crlf}/result.txt:1: expected the line ends \\n that qtshare "
          f"writes, found CRLF (\\r\\n): the file was converted after the run (a text-mode transfer, an editor, git's "
          f"autocrlf); convert it back (dos2unix) or run qtshare in {crlf} again\n"
          and not os.path.exists(os.path.join(work, "crlf.svg")), f"a CRLF result: {r.stderr.strip()}")

    # Without a marker table.
    os.remove(os.path.join(run_dir, "markers.tsv"))
    r = run(run_dir)
    check(r.returncode == 0 and os.path.exists(os.path.join(run_dir, "pvalues.svg")),
          "default output is pvalues.svg in the folder")
    text = all_text(parse(os.path.join(run_dir, "pvalues.svg")))
    check("rs10" not in text and "Position (Mb)" in text and "marker 3" in text, "without a marker table, marker numbers")

    # Runs that are refused, and nothing drawn for them.
    r = run(os.path.join(d, "unfinished"), "-o", os.path.join(work, "unfinished.svg"))
    check(r.returncode == 1 and "expected" in r.stderr and "did not finish" in r.stderr, "an unfinished run is refused")
    check(not os.path.exists(os.path.join(work, "unfinished.svg")), "nothing is drawn for it")
    fifo_run = os.path.join(work, "fifo-run")
    os.mkdir(fifo_run)
    os.mkfifo(os.path.join(fifo_run, "parameters"))
    r = run(fifo_run, "-o", os.path.join(work, "fifo-run.svg"))
    check(r.returncode == 1 and r.stderr == f"qtshare-plot: {fifo_run}/parameters: expected a regular file, found a FIFO\n",
          f"a run whose parameters is a FIFO is refused as such: {r.stderr.strip()}")
    for bad in ["nan", "-0.100000", "1.500000", "inf"]:
        broken = os.path.join(d, "broken-" + bad)
        shutil.copytree(run_dir, broken)
        os.remove(os.path.join(broken, "pvalues.svg"))
        result = open(os.path.join(broken, "result.txt")).read().replace("2th marker  0.010000", "2th marker  " + bad)
        open(os.path.join(broken, "result.txt"), "w").write(result)
        line_no = result.split("\n").index("2th marker  " + bad) + 1
        r = run(broken)
        check(r.returncode == 1 and f"result.txt:{line_no}:" in r.stderr and bad in r.stderr
              and not os.path.exists(os.path.join(broken, "pvalues.svg")),
              f"a report p-value of {bad} is refused, naming line {line_no}: {r.stderr.strip()}")

    # ---- The collected tables: 36 SNPs in 6 windows on chromosomes 1, 2, 10, X.
    snps = os.path.join(d, "genome", "study.snps.tsv")
    header, rows = read_table(snps)
    col = {name: k for k, name in enumerate(header)}
    P = [float(row[col["P"]]) for row in rows]
    BELOW = [row[col["P_BOUND"]] == "<" for row in rows]

    r = run("manhattan", snps, "--keep", "1")
    out = os.path.join(d, "genome", "study.manhattan.svg")
    check(r.returncode == 0 and os.path.exists(out), "manhattan: written beside the table as PREFIX.manhattan.svg")
    root = parse(out)
    pictures.append((os.path.join("data", "genome", "study.manhattan.svg"), "manhattan"))
    chroms = by_class(root, "chrom")
    check([c.get("data-chrom") for c in chroms] == ["1", "2", "10", "X"], "chromosomes in natural order")
    spans = [(float(c.get("x")), float(c.get("x")) + float(c.get("width"))) for c in chroms]
    check(all(a[1] < b[0] for a, b in zip(spans, spans[1:])), "chromosomes side by side, apart")
    by_chrom = {c.get("data-chrom"): (float(c.get("x")), float(c.get("width")), int(c.get("data-lo")), int(c.get("data-hi")))
                for c in chroms}
    to_y = axis(root, "ytick", "y")
    points = {int(e.get("data-row")): e for e in by_class(root, "point")}
    check(sorted(points) == list(range(1, 37)), "with --keep 1 every SNP is its own point")
    colour_of = {}
    for k, row in enumerate(rows, 1):
        e = points[k]
        x0, w, lo, hi = by_chrom[row[col["CHR"]]]
        x, y = centre(e)
        want_x = x0 + (int(row[col["BP"]]) - lo) / (hi - lo) * w
        ok = abs(x - want_x) < 0.05 and abs(y - to_y(height_of(P[k - 1]))) < 0.05
        ok = ok and (e.tag == SVG + "polygon") == BELOW[k - 1]
        colour_of.setdefault(row[col["CHR"]], set()).add(e.get("stroke") if e.tag == SVG + "polygon" else e.get("fill"))
        if not ok:
            check(False, f"manhattan: row {k} drawn at its position and p-value")
    colours = [sorted(colour_of[c]) for c in ["1", "2", "10", "X"]]
    check(all(len(c) == 1 for c in colours) and colours[0] == colours[2] and colours[1] == colours[3]
          and colours[0] != colours[1], "chromosomes in alternating colours")
    check(abs(float(by_class(root, "genome-wide")[0].get("data-value")) - height_of(0.05 / 6)) < 1e-5,
          "genome-wide line at 0.05 / 6 windows (from the windows table)")
    check(abs(float(by_class(root, "suggestive")[0].get("data-value")) - height_of(1 / 6)) < 1e-5,
          "suggestive line at 1 / 6 windows")
    # Each window's lead (a bound before an equal printed p), below the
    # suggestive line: all six windows here.
    leads = {}
    for k, row in enumerate(rows, 1):
        w = row[col["WINDOW"]]
        if w not in leads or (P[k - 1], not BELOW[k - 1]) < (P[leads[w] - 1], not BELOW[leads[w] - 1]):
            leads[w] = k
    named = sorted(int(e.get("data-row")) for e in by_class(root, "hit-label"))
    check(named == sorted(leads.values()), f"each window's top hit is named {named}")
    check(any("rs1016  < 0.001" == text_of(e) for e in by_class(root, "hit-label")), "a bound is named with its <")
    # w003's overall p is below 1/1000 <= 0.05/6: the one window significant genome-wide.
    check([text_of(e).split()[0] for e in by_class(root, "significant")] == ["rs1016"]
          and "6 windows, 1 significant" in text_of(by_class(root, "title")[0]),
          "the hit of the window significant genome-wide is marked, and counted in the title")
    check_layout(root, "manhattan")

    # A printed 0.001 before the bound "< 0.001" in the same window: the bound leads.
    tie_rows = [list(row) for row in rows]
    tie_rows[14][col["P"]], tie_rows[14][col["SE"]] = "0.001", "0.000999"
    write_table(os.path.join(work, "tie.snps.tsv"), header, tie_rows)
    r = run("manhattan", os.path.join(work, "tie.snps.tsv"), "--labels", "1", "-o", os.path.join(work, "tie.svg"))
    check([text_of(e) for e in by_class(parse(os.path.join(work, "tie.svg")), "hit-label")] == ["rs1016  < 0.001"],
          "a bound below 1/permutations leads its window before an equal printed p")

    r = run("manhattan", snps, "--labels", "2", "-o", os.path.join(work, "two.svg"))
    root = parse(os.path.join(work, "two.svg"))
    check(sorted(text_of(e).split()[0] for e in by_class(root, "hit-label")) == ["rs1016", "rs1023"],
          "--labels 2: the two smallest leads")
    # Without --keep, the band p >= 0.001 goes into the thinned marks.
    singles = sorted(int(e.get("data-row")) for e in by_class(root, "point"))
    check(singles == sorted({k for k in range(1, 37) if P[k - 1] < 0.001 or BELOW[k - 1]} | {16, 23}),
          "the small p-values, the bounds and the named hits are points of their own")
    band = sum(int(e.get("data-count")) for e in by_class(root, "band"))
    check(band == 36 - len(singles), "the others are marks of the band, none lost in so small a table")
    check(not by_class(root, "note"), "nothing thinned away: no note")

    # Eight windows in the windows table: the lines move.
    wheader, wrows = read_table(os.path.join(d, "genome", "study.windows.tsv"))
    wrows += [["7"] + wrows[0][1:], ["8"] + wrows[0][1:]]
    write_table(os.path.join(work, "eight.tsv"), wheader, wrows)
    r = run("manhattan", snps, "--windows", os.path.join(work, "eight.tsv"), "--suggestive", "0.01", "-o",
            os.path.join(work, "eight.svg"))
    root = parse(os.path.join(work, "eight.svg"))
    check(abs(float(by_class(root, "genome-wide")[0].get("data-value")) - height_of(0.05 / 8)) < 1e-5,
          "--windows: genome-wide line at 0.05 / 8")
    check(abs(float(by_class(root, "suggestive")[0].get("data-value")) - 2) < 1e-5, "--suggestive 0.01")
    check([text_of(e).split()[0] for e in by_class(root, "hit-label")] == ["rs1016"], "only hits below it are named")

    # Without a windows table, the windows named in the SNP table count.
    alone = os.path.join(work, "alone")
    os.mkdir(alone)
    shutil.copy(snps, os.path.join(alone, "snps.tsv"))
    r = run("manhattan", alone, "-o", os.path.join(work, "alone.svg"))
    root = parse(os.path.join(work, "alone.svg"))
    check(r.returncode == 0 and abs(float(by_class(root, "genome-wide")[0].get("data-value")) - height_of(0.05 / 6)) < 1e-5,
          "a folder's snps.tsv without windows.tsv: 6 distinct windows")

    # QQ plot.
    r = run("qq", snps, "--keep", "1")
    out = os.path.join(d, "genome", "study.qq.svg")
    check(r.returncode == 0 and os.path.exists(out), "qq: written as PREFIX.qq.svg")
    root = parse(out)
    pictures.append((os.path.join("data", "genome", "study.qq.svg"), "qq"))
    median = statistics.median(P)
    z = statistics.NormalDist().inv_cdf(1 - median / 2)
    lam = z * z / statistics.NormalDist().inv_cdf(0.75) ** 2
    check(f"\u03bb = {lam:.3f}" in text_of(by_class(root, "title")[0]), f"lambda from the median p: {lam:.3f}")
    to_x, to_y = axis(root, "xtick", "x"), axis(root, "ytick", "y")
    order = sorted(range(36), key=lambda k: (P[k], not BELOW[k], k))
    ok = True
    for rank, k in enumerate(order):
        e = [e for e in by_class(root, "point") if e.get("data-row") == str(k + 1)][0]
        x, y = centre(e)
        ok = ok and abs(x - to_x(-math.log10((rank + 0.5) / 36))) < 0.05 and abs(y - to_y(height_of(P[k]))) < 0.05
        ok = ok and (e.tag == SVG + "polygon") == BELOW[k]
    check(ok, "qq: each SNP at its expected and observed -log10 p, bounds as triangles")
    check(any("p < 1/permutations" in text_of(e) for e in by_class(root, "legend-entry")), "qq: the legend explains the triangle")
    r = run("qq", os.path.join(work, "tie.snps.tsv"), "--keep", "1", "-o", os.path.join(work, "tie.qq.svg"))
    ranked = sorted(by_class(parse(os.path.join(work, "tie.qq.svg")), "point"), key=lambda e: -float(e.get("data-expected")))
    check([e.get("data-row") for e in ranked[:2]] == ["16", "15"], "qq: the bound ranks before an equal printed p")
    check_layout(root, "qq")

    # The regional plot of one window of the tables.
    r = run("region", snps, "--window", "w003")
    out = os.path.join(d, "genome", "study.region-w003.svg")
    check(r.returncode == 0 and os.path.exists(out), "region from the tables: PREFIX.region-W.svg")
    root = parse(out)
    pictures.append((os.path.join("data", "genome", "study.region-w003.svg"), "region of a window"))
    check("window 3 (chromosome 2): overall p < 0.001" in text_of(by_class(root, "title")[0]), "the window's overall p, a bound")
    check(len(by_class(root, "point")) == 6 and [e.get("data-marker") for e in by_class(root, "best")] == ["4"],
          "its six SNPs, the bound ringed")
    check_layout(root, "region of a window")
    r = run("region", snps, "--window", "w999")
    check(r.returncode == 1 and "w999" in r.stderr, "an unknown window is refused")

    # A SNP twice (the same chromosome, position and ID) is refused at its
    # second row; the same ID at another position is another SNP.
    bp = header.index("BP")
    repeats = [
        ("row 10 again at the end", rows + [rows[9]], 38, 11),
        ("the rows twice", rows + rows, 38, 2),
        ("row 10 again in window 6", rows[:33] + [rows[9][:-1] + ["6"]] + rows[33:], 35, 11),
        ("rs1001 at another position", rows + [rows[0][:bp] + ["1000001"] + rows[0][bp + 1:]], None, None),
    ]
    for what, table, line, first in repeats:
        path = os.path.join(work, "twice.snps.tsv")
        write_table(path, header, [list(r) for r in table])
        r = run("qq", path, "-o", os.path.join(work, "twice.svg"))
        if line is None:
            check(r.returncode == 0, f"{what}: drawn ({r.stderr.strip()})")
            continue
        k = table[line - 2]
        want = (f'qtshare-plot: {path}:{line}: expected each SNP once (one row per SNP, as collect writes the table), '
                f'found "{k[col["SNP"]]}" on chromosome "{k[col["CHR"]]}" at {k[bp]} again, first on line {first}\n')
        check(r.returncode == 1 and r.stderr == want and not os.path.exists(os.path.join(work, "twice.svg")),
              f"{what}: refused at line {line}: {r.stderr.strip()}")

    # Bad tables are refused, naming the line and the column.
    cases = [("P", "nan"), ("P", "-0.1"), ("P", "1.5"), ("P", "inf"), ("P", "1e999"), ("P", ""), ("P", "0.5x"),
             ("P_BOUND", "?"), ("SE", "nan"), ("SE", "-1"), ("PERMUTATIONS", "0"), ("BP", "-5")]
    for column, value in cases:
        bad_rows = [list(row) for row in rows]
        bad_rows[9][col[column]] = value
        path = os.path.join(work, "bad.snps.tsv")
        write_table(path, header, bad_rows, ["a comment", "another"])
        r = run("manhattan", path, "-o", os.path.join(work, "bad.svg"))
        check(r.returncode == 1 and f"bad.snps.tsv:13: expected" in r.stderr and f"column {column}" in r.stderr
              and not os.path.exists(os.path.join(work, "bad.svg")),
              f"{column} = {value!r} refused at its line: {r.stderr.strip()}")
    wbad = [list(row) for row in read_table(os.path.join(d, "genome", "study.windows.tsv"))[1]]
    wbad[2][wheader.index("P")] = "nan"
    write_table(os.path.join(work, "bad.windows.tsv"), wheader, wbad)
    r = run("manhattan", snps, "--windows", os.path.join(work, "bad.windows.tsv"), "-o", os.path.join(work, "bad.svg"))
    check(r.returncode == 1 and "bad.windows.tsv:4: expected a p-value" in r.stderr, "a windows table's nan is refused")

    # A windows table that was not collected with the SNP table: refused,
    # naming the window and both lines (SNP rows of window k are on lines
    # 6k-4 to 6k+1, window k on line k+1), and nothing is drawn.
    wrows = read_table(os.path.join(d, "genome", "study.windows.tsv"))[1]
    tail = ": the windows table was not collected with the SNP table; give the one that was (--windows)"
    agree = lambda w, chrom, n, test: (f'{snps}:{6 * w - 4}: expected window "{w}" as mixed.tsv:{w + 1} has it '
                                       f'(chromosome "{chrom}", {n} permutations, test "{test}"), found ')
    mismatches = [
        ("window 3 left out", lambda rows: rows[:2] + rows[3:],
         f'mixed.tsv: expected a row for every window of {snps}, found none for window "3" (line 14 of {snps})' + tail),
        ("another chromosome", lambda rows: [r if r[0] != "4" else r[:1] + ["3"] + r[2:] for r in rows],
         agree(4, "3", 1000, "one-sided") + 'chromosome "2", 1000 permutations, test "one-sided"' + tail),
        ("other permutations", lambda rows: [r if r[0] != "1" else r[:9] + ["2000"] + r[10:] for r in rows],
         agree(1, "1", 2000, "one-sided") + 'chromosome "1", 1000 permutations, test "one-sided"' + tail),
        ("another test", lambda rows: [r if r[0] != "6" else r[:13] + ["two-sided"] + r[14:] for r in rows],
         agree(6, "X", 1000, "two-sided") + 'chromosome "X", 1000 permutations, test "one-sided"' + tail),
        ("a window twice", lambda rows: rows + [rows[1]],
         'mixed.tsv:8: expected each window once, found window "2" again, first on line 3'),
    ]
    for what, spoil, message in mismatches:
        write_table(os.path.join(work, "mixed.tsv"), wheader, spoil([list(r) for r in wrows]))
        for command in ("manhattan", "region", "report"):
            out = os.path.join(work, "mixed." + ("html" if command == "report" else "svg"))
            extra = ["--window", "w002"] if command == "region" else []
            r = subprocess.run([plot, command, snps, "--windows", "mixed.tsv", *extra, "-o", out], capture_output=True,
                               text=True, cwd=work)
            check(r.returncode == 1 and r.stderr == "qtshare-plot: " + message + "\n" and not os.path.exists(out),
                  f"{command}, {what}: refused naming the window: {r.stderr.strip()}")
    write_table(os.path.join(work, "nop.snps.tsv"), [h for h in header if h != "P"], [])
    r = run("qq", os.path.join(work, "nop.snps.tsv"))
    check(r.returncode == 1 and "column named \"P\"" in r.stderr, "a table without a p column is refused")
    r = run("qq", os.path.join(work, "absent.snps.tsv"))
    check(r.returncode == 1 and "absent.snps.tsv" in r.stderr, "a missing table is refused")
    r = run("qq", work)
    check(r.returncode == 1 and "snps.tsv" in r.stderr, "a folder without snps.tsv is refused")

    # Names with control bytes or bytes that are no UTF-8 are drawn as \xHH: the picture stays well-formed XML.
    odd = os.path.join(work, "odd.snps.tsv")
    write_table(odd, header, rows)
    raw = open(odd, "rb").read().replace(b"\n1\t", b"\n1\x1b[2J\xff\t", 1)
    open(odd, "wb").write(raw)
    for picture in ("manhattan", "qq"):
        r = run(picture, odd, "-o", os.path.join(work, "odd.svg"))
        data = open(os.path.join(work, "odd.svg"), "rb").read() if r.returncode == 0 else b""
        try:
            ET.fromstring(data)
            well_formed = True
        except ET.ParseError:
            well_formed = False
        check(r.returncode == 0 and well_formed and (picture == "qq" or b"1\\x1b[2J\\xff" in data),
              f"{picture}: a chromosome named with an escape sequence and a byte 0xff is drawn as \\xHH")

    # -o replaces only an earlier picture: never an input table, a FIFO or a folder.
    shutil.copy(snps, os.path.join(work, "own.snps.tsv"))
    own = os.path.join(work, "own.snps.tsv")
    before = open(own).read()
    fifo = os.path.join(work, "fifo.svg")
    os.mkfifo(fifo)
    for target, found in [(own, "a file that is not an SVG picture"), (fifo, "a FIFO"), (work, "a directory")]:
        r = run("qq", own, "-o", target)
        check(r.returncode == 1 and r.stderr == f"qtshare-plot: {target}: expected an SVG picture to replace, or a "
              f"new name, found {found}: choose another -o\n", f"-o over {found} is refused: {r.stderr.strip()}")
    check(open(own).read() == before and stat.S_ISFIFO(os.stat(fifo).st_mode), "and they are left as they were")
    r = run("qq", own, "-o", os.path.join(work, "again.svg"))
    r = run("qq", own, "-o", os.path.join(work, "again.svg"))
    check(r.returncode == 0, "an earlier picture is replaced")
    if os.path.exists("/dev/full"):
        with open("/dev/full", "w") as full:
            r = subprocess.run([plot, "qq", own, "-o", os.path.join(work, "again.svg")], stdout=full,
                               stderr=subprocess.PIPE, text=True)
        check(r.returncode == 1 and r.stderr.startswith("qtshare-plot: standard output could not be written"),
              f"a full standard output is a failure with a message: {r.stderr.strip()}")

    # ---- A large table: the band is thinned, every small p kept, the figure says so.
    random.seed(5)
    n, perms = 60000, 100000
    big_rows, small = [], set()
    for k in range(n):
        chrom = 1 + k * 22 // n
        p = random.randint(0, perms) / perms
        if 1000 <= k < 1030:
            p = 10 ** -random.uniform(4, 5)
        bound = "<" if p == 0 else "="
        p = 1 / perms if p == 0 else p
        if p < 0.001 or bound == "<":
            small.add(k + 1)
        se = 0 if bound == "<" else math.sqrt(p * (1 - p) / perms)
        big_rows.append(snp_row(chrom, 1000 + 37 * k, f"rs{k}", k // 40, f"{p:.6g}", bound, f"{se:.3g}", perms))
    big = os.path.join(work, "big.snps.tsv")
    write_table(big, header, big_rows)
    for kind in ("manhattan", "qq"):
        r = run(kind, big)
        out = os.path.join(work, f"big.{kind}.svg")
        root = parse(out)
        pictures.append((f"big.{kind}.svg", f"{kind} of {n} SNPs"))
        singles = {int(e.get("data-row")) for e in by_class(root, "point")}
        check(small <= singles, f"{kind}: all {len(small)} SNPs with p < 0.001 or a bound are drawn")
        marks = sum(int(e.get("data-count")) for e in by_class(root, "band"))
        band = n - len(singles)
        check(0 < marks < band, f"{kind}: the {band} others thinned to {marks} marks")
        notes = " ".join(text_of(e) for e in by_class(root, "note"))
        check(f"{band:,} SNPs with p \u2265 0.001 are drawn as {marks:,} marks" in notes, f"{kind}: the figure says so")
        check(os.path.getsize(out) < 600_000, f"{kind}: {os.path.getsize(out)} bytes")
        check_layout(root, kind + " of a large table")

    # A table whose p-values are nearly all small: at most 50000 drawn one by one (the smallest), the others
    # thinned, and the figure says so; the size stays bounded.
    n_small = 60000
    inflated_rows = [snp_row(1 + k * 22 // n_small, 1000 + 37 * k, f"rs{k}", k // 40,
                             f"{1e-5 * (1 + (k * 7919) % n_small) / n_small:.6g}", "=", "0", perms)
                     for k in range(n_small)]
    inflated = os.path.join(work, "inflated.snps.tsv")
    write_table(inflated, header, inflated_rows)
    smallest = sorted(range(n_small), key=lambda k: (float(inflated_rows[k][11]), k))[:50000]
    for kind in ("manhattan", "qq"):
        r = run(kind, inflated)
        out = os.path.join(work, f"inflated.{kind}.svg")
        root = parse(out)
        singles = {int(e.get("data-row")) for e in by_class(root, "point")}
        named = {int(e.get("data-row")) for e in by_class(root, "hit")} if kind == "manhattan" else set()
        check(len(singles) <= 50000 + len(named) and {k + 1 for k in smallest} - named <= singles,
              f"{kind}: {len(singles)} of {n_small} small p-values drawn one by one, the 50000 smallest among them")
        notes = " ".join(text_of(e) for e in by_class(root, "note"))
        check("Thinned" in notes and ("50,000 smallest" in notes or "50,000 SNPs are drawn one by one" in notes),
              f"{kind}: the figure says so: {notes[:160]}")
        check(os.path.getsize(out) < 12_000_000, f"{kind}: {os.path.getsize(out)} bytes")
        check_layout(root, f"{kind} of {n_small} small p-values")

    # ---- Figures for a paper: a crowded region of one chromosome, where
    # hits sit just under the lines, close together, with wide error bars.
    # 2:4.0-6.0 Mb, 8 windows of 6 SNPs, 400 permutations, 8 windows -> the
    # genome-wide line at -log10(0.05/8) = 2.204, the suggestive at 0.903.
    perms = 400
    crowd_rows, crowd_windows = [], []
    leads = {1: 0.0075, 2: 0.007, 3: 0.0025, 4: 0.0066, 5: 0.03, 6: 0.0025, 7: 0.1, 8: 0.008}
    for w in range(1, 9):
        for j in range(6):
            pos = 4_000_000 + (w - 1) * 250_000 + j * 40_000 + (3_000 if j == 3 else 0)
            p = leads[w] if j == 3 else 0.3 + 0.1 * j
            bound = "<" if w in (3, 6) and j == 3 else "="
            se = 0 if bound == "<" else math.sqrt(p * (1 - p) / perms)
            crowd_rows.append(snp_row("2", pos, f"rs{w}{j}", w, f"{p:.6g}", bound, f"{se:.3g}", perms))
        first, last = 4_000_000 + (w - 1) * 250_000, 4_000_000 + (w - 1) * 250_000 + 200_000
        crowd_windows.append([w, "2", first, last, 6, 6, "0.0025" if w in (3, 6) else "0.2", "<" if w in (3, 6) else "=",
                              0, perms, f"{leads[w]:.6g}", "<" if w in (3, 6) else "=", f"rs{w}3", "one-sided",
                              "NA", "NA", "NA", "NA"])
    crowd = os.path.join(work, "crowd.snps.tsv")
    write_table(crowd, header, crowd_rows)
    write_table(os.path.join(work, "crowd.windows.tsv"), wheader, crowd_windows)

    def tight(e):
        """A text's box with its descenders (0.2 em below the baseline)."""
        x0, y0, x1, y1 = text_box(e)
        return x0, y0, x1, y1 + 0.2 * float(e.get("font-size"))

    def bar_box(e):
        """The extent of a bar's path: M x y, V y and h dx steps."""
        xs, ys, x, y = [], [], 0.0, 0.0
        for op, args in re.findall(r"([MVh])([^MVh]*)", e.get("d")):
            v = [float(a) for a in args.split()]
            if op == "M":
                x, y = v
            elif op == "V":
                y = v[0]
            else:
                x += v[0]
            xs.append(x)
            ys.append(y)
        return min(xs), min(ys), max(xs), max(ys)

    def crosses(seg, box):
        (x0, y0), (x1, y1) = seg
        lo, hi = 0.0, 1.0
        for a, d, b0, b1 in ((x0, x1 - x0, box[0], box[2]), (y0, y1 - y0, box[1], box[3])):
            if d == 0:
                if a < b0 or a > b1:
                    return False
                continue
            t0, t1 = sorted(((b0 - a) / d, (b1 - a) / d))
            lo, hi = max(lo, t0), min(hi, t1)
            if lo > hi:
                return False
        return True

    def check_paper(root, what):
        """The defects of a figure for a paper: labels on the dashed lines,
        error bars out of the panel or through labels, leaders crossing labels."""
        check_layout(root, what)
        frame = by_class(root, "frame")[0]
        fx0, fy0 = float(frame.get("x")), float(frame.get("y"))
        fx1, fy1 = fx0 + float(frame.get("width")), fy0 + float(frame.get("height"))
        labels = [e for e in root.iter(SVG + "text") if classes(e) and classes(e)[0].endswith("-label")]
        # The dashed lines across the frame (not the legend's short samples).
        lines = [e for e in root.iter(SVG + "line")
                 if e.get("stroke-dasharray") and float(e.get("x2")) - float(e.get("x1")) > 100]
        on_line = [(text_of(t), classes(l)[0]) for t in labels for l in lines
                   if tight(t)[1] <= float(l.get("y1")) <= tight(t)[3]
                   and tight(t)[0] < float(l.get("x2")) and float(l.get("x1")) < tight(t)[2]]
        check(not on_line, f"{what}: no label sits on a dashed line {on_line[:3]}")
        bars = by_class(root, "se-bar")
        out = [e.get("data-row") or e.get("data-marker") for e in bars
               if not (fx0 <= bar_box(e)[0] and bar_box(e)[2] <= fx1 and fy0 - 0.01 <= bar_box(e)[1] and bar_box(e)[3] <= fy1 + 0.01)]
        check(not out, f"{what}: every error bar stays in the panel {out}")
        through = [(text_of(t), e.get("data-row") or e.get("data-marker")) for t in labels for e in bars if overlap(tight(t), bar_box(e))]
        check(not through, f"{what}: no error bar runs through a label {through[:3]}")
        leaders = [((float(e.get("x1")), float(e.get("y1"))), (float(e.get("x2")), float(e.get("y2")))) for e in by_class(root, "leader")]
        crossed = [text_of(t) for s in leaders for t in labels if crosses(s, text_box(t))]
        check(not crossed, f"{what}: no leader line crosses a label {crossed[:3]}")

    r = run("manhattan", crowd, "--windows", os.path.join(work, "crowd.windows.tsv"), "--labels", "8", "-o",
            os.path.join(work, "crowd.svg"))
    check(r.returncode == 0, f"crowded manhattan drawn: {r.stderr.strip()}")
    root = parse(os.path.join(work, "crowd.svg"))
    pictures.append(("crowd.svg", "crowded manhattan of one chromosome"))
    check(len(by_class(root, "hit-label")) == 8, "crowded: all 8 window leads named")
    check_paper(root, "crowded manhattan")
    # One chromosome: a base-pair axis, every SNP where it says.
    check("Position on chromosome 2 (Mb)" in [text_of(e) for e in by_class(root, "xlabel")],
          "one chromosome: the x axis is its position in Mb")
    ticks = by_class(root, "xtick")
    check(len(ticks) >= 3 and all(4.0 <= float(t.get("data-value")) <= 6.0 for t in ticks),
          f"one chromosome: Mb ticks within the span {[t.get('data-value') for t in ticks]}")
    to_x = axis(root, "xtick", "x")
    points = {int(e.get("data-row")): e for e in by_class(root, "point")}
    off = [k for k, e in points.items() if abs(centre(e)[0] - to_x(int(crowd_rows[k - 1][1]) / 1e6)) > 0.05]
    check(points and not off, f"one chromosome: each SNP drawn at its bp on that axis {off[:5]}")
    # Every dot size drawn is in the legend.
    legend = by_class(root, "legend")[0]
    sizes = {round(float(e.get("r")), 2) for e in legend.iter(SVG + "circle")}
    drawn = {round(float(e.get("r")), 2) for e in by_class(root, "point") if e.tag == SVG + "circle"}
    drawn |= {round(float(e.get("stroke-width")) / 2, 2) for e in by_class(root, "band")}
    check(drawn and drawn <= sizes, f"crowded: every dot size drawn {sorted(drawn)} has a legend entry {sorted(sizes)}")
    # The regional plot of its top window, with the same checks.
    r = run("region", crowd, "--windows", os.path.join(work, "crowd.windows.tsv"), "--window", "w004", "-o",
            os.path.join(work, "crowd-region.svg"))
    root = parse(os.path.join(work, "crowd-region.svg"))
    pictures.append(("crowd-region.svg", "regional plot of a crowded window"))
    check_paper(root, "regional plot of window 4")
    check(text_of(by_class(root, "title")[0]).startswith("Haplotype sharing test, window 4 (chromosome 2)"),
          f"--window w004 is window 4: {text_of(by_class(root, 'title')[0])}")

    # The top window: windows 3 and 6 tie at an overall p below 1/400. Their
    # smallest SNP p decides: window 6's is below 1/400, window 3's is 1/400.
    crowd_windows[2][10], crowd_windows[2][11] = "0.0025", "="
    write_table(os.path.join(work, "crowd.windows.tsv"), wheader, crowd_windows)
    r = run("region", crowd, "--windows", os.path.join(work, "crowd.windows.tsv"), "--window", "top", "-o",
            os.path.join(work, "top.svg"))
    check(r.returncode == 0 and "window 6 (chromosome 2)" in text_of(by_class(parse(os.path.join(work, "top.svg")), "title")[0]),
          f"--window top: of the windows tied at the smallest overall p, the one with the smallest SNP p: {r.stderr.strip()}")
    crowd_windows[2][10], crowd_windows[2][11] = "0.0025", "<"
    crowd_windows[5][10] = "0.003"
    crowd_windows[5][11] = "="
    write_table(os.path.join(work, "crowd.windows.tsv"), wheader, crowd_windows)
    r = run("region", crowd, "--windows", os.path.join(work, "crowd.windows.tsv"), "--window", "top", "-o",
            os.path.join(work, "top.svg"))
    check(r.returncode == 0 and "window 3 (chromosome 2)" in text_of(by_class(parse(os.path.join(work, "top.svg")), "title")[0]),
          "--window top: the tie the other way round")

    # A marker name longer than the canvas is wide: the subtitle that names
    # the smallest p is cut to fit, with an ellipsis.
    longid = os.path.join(d, "longid")
    shutil.copytree(run_dir, longid)
    names = open(os.path.join(sys.argv[2], "run", "markers.tsv")).read().replace("rs103", "rs103_" + "x" * 150)
    open(os.path.join(longid, "markers.tsv"), "w").write(names)
    r = run(longid, "-o", os.path.join(work, "longid.svg"))
    root = parse(os.path.join(work, "longid.svg"))
    check_layout(root, "a marker name of 156 characters")
    check(text_of(by_class(root, "subtitle")[0]).endswith("\u2026"), "the subtitle is cut with an ellipsis")

    # One title form on every route: a run folder named w015 is window 15.
    w015 = os.path.join(d, "w015")
    shutil.copytree(run_dir, w015)
    r = run(w015, "-o", os.path.join(work, "w015.svg"))
    check("Haplotype sharing test, window 15: overall" in text_of(by_class(parse(os.path.join(work, "w015.svg")), "title")[0]),
          "a run folder w015 is titled window 15, as the tables' window 15")

    # The QQ band: at rank 1 of n the smallest p is Beta(1, n): its quantile q
    # is 1 - (1 - q)^(1/n).
    root = parse(os.path.join(d, "genome", "study.qq.svg"))
    band = by_class(root, "qq-band")
    want = [-math.log10(1 - (1 - q) ** (1 / 36)) for q in (0.025, 0.975)]
    got = [float(v) for v in band[0].get("data-rank1").split()] if band else []
    check(band and all(abs(a - b) < 1e-4 for a, b in zip(got, want)),
          f"qq: a 95% band, at rank 1 from {want[1]:.4f} to {want[0]:.4f} ({got})")
    check(any("95%" in text_of(e) for e in by_class(root, "legend-entry")), "qq: the legend explains the band")
    if shutil.which("Rscript"):
        # Rank 10 of 36, from R's qbeta: the band's vertices at that expected value.
        q = subprocess.run(["Rscript", "-e", "cat(-log10(qbeta(c(0.025, 0.975), 10, 27)))"], capture_output=True, text=True)
        hi, lo = map(float, q.stdout.split())
        to_x, to_y = axis(root, "xtick", "x"), axis(root, "ytick", "y")
        xy = [tuple(map(float, v.split(","))) for v in band[0].get("points").split()]
        at = [y for x, y in xy if abs(x - to_x(-math.log10(9.5 / 36))) < 0.01]
        check(len(at) == 2 and abs(min(at) - to_y(hi)) < 0.02 and abs(max(at) - to_y(lo)) < 0.02,
              f"qq: the band at rank 10 is R's qbeta ({hi:.4f}, {lo:.4f})")
    else:
        print("skip the band's middle: Rscript (Debian r-base-core) is not installed")

    # No footnote counts nothing: everything thinned with --keep 0.
    random.seed(7)
    dense = [snp_row(1 + k % 3, 1000 + 97 * k, f"rs{k}", k // 50, f"{random.uniform(0.4, 1):.6g}", "=", "0.01", 1000)
             for k in range(4000)]
    write_table(os.path.join(work, "dense.snps.tsv"), header, dense)
    for kind in ("manhattan", "qq"):
        r = run(kind, os.path.join(work, "dense.snps.tsv"), "--keep", "0", "-o", os.path.join(work, f"dense.{kind}.svg"))
        notes = " ".join(text_of(e) for e in by_class(parse(os.path.join(work, f"dense.{kind}.svg")), "note"))
        check(r.returncode == 0 and "Thinned" in notes and not re.search(r"\ball 0\b", notes),
              f"{kind}: with nothing drawn one by one the footnote says so: {notes}")

    # Pictures in the format their name asks for.
    png = os.path.join(work, "crowd.png")
    if shutil.which("rsvg-convert"):
        r = run("manhattan", crowd, "-o", png)
        w = float(parse(os.path.join(work, "crowd.svg")).get("width"))
        check(r.returncode == 0 and png_size(png) is not None and png_size(png)[0] == round(3 * w),
              f"-o FILE.png writes a PNG three times the canvas's width: {png_size(png)}")
        r = run("manhattan", crowd, "-o", os.path.join(work, "crowd.pdf"))
        check(r.returncode == 0 and open(os.path.join(work, "crowd.pdf"), "rb").read(5) == b"%PDF-", "-o FILE.pdf writes a PDF")
    else:
        print("skip PNG and PDF output: rsvg-convert (Debian librsvg2-bin) is not installed")
    empty_path = os.path.join(work, "no-programs")
    os.mkdir(empty_path)
    r = subprocess.run([plot, "manhattan", crowd, "-o", os.path.join(work, "none.png")], capture_output=True, text=True,
                       env={**os.environ, "PATH": empty_path})
    check(r.returncode == 1 and "rsvg-convert" in r.stderr and "librsvg2-bin" in r.stderr
          and not os.path.exists(os.path.join(work, "none.png")),
          f"without rsvg-convert a PNG is refused by name: {r.stderr.strip()}")
    r = run("qq", crowd, "-o", os.path.join(work, "crowd.jpg"))
    check(r.returncode == 1 and ".jpg" in r.stderr and not os.path.exists(os.path.join(work, "crowd.jpg")),
          f"-o FILE.jpg is refused: {r.stderr.strip()}")

    r = run("--frobnicate", run_dir)
    check(r.returncode == 2 and r.stderr.startswith("qtshare-plot: "), "unknown option: status 2")
    r = run("qq", snps, "--window", "w1")
    check(r.returncode == 2 and "--window" in r.stderr, "--window outside the regional plot: status 2")

    if render:
        for svg, what in pictures:
            check_render(os.path.join(work, svg), what)
finally:
    if os.environ.get("PLOT_TEST_KEEP"):
        shutil.copytree(work, os.environ["PLOT_TEST_KEEP"], dirs_exist_ok=True)
    shutil.rmtree(work)

print(f"plot test: {len(failures)} failed")
sys.exit(1 if failures else 0)
