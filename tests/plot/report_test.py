#!/usr/bin/env python3
"""qtshare-plot report: one self-contained HTML file of a study, opened in
headless Chromium as a reader would open it.  Checks that it renders with
no console message, that the three pictures are there inline, that the
tables of the top windows and SNPs hold what the collected tables say
(worked out here from them) and sort on a click, and that the settings,
the diagnostics and the import's log are shown.  Skipped (status 77) where
Chromium (Debian package chromium) is missing.

Usage: report_test.py QTSHARE-PLOT TESTDATA CHROMIUM
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
from html.parser import HTMLParser

plot, data, chromium = sys.argv[1], sys.argv[2], sys.argv[3]
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def run(*args):
    return subprocess.run([plot, *args], capture_output=True, text=True)


class Node:
    def __init__(self, tag, attrs):
        self.tag, self.attrs, self.children = tag, dict(attrs), []

    def get(self, key):
        return self.attrs.get(key)

    def iter(self):
        yield self
        for c in self.children:
            if isinstance(c, Node):
                yield from c.iter()

    def itertext(self):
        for c in self.children:
            if isinstance(c, Node):
                yield from c.itertext()
            else:
                yield c

    def findall(self, _):
        return [c for c in self.children if isinstance(c, Node)]


class Tree(HTMLParser):
    """The DOM Chromium dumps, as a tree (HTML, so void elements close themselves)."""
    void = {"meta", "br", "img", "input", "link", "hr", "col", "source", "wbr"}

    def __init__(self, text):
        super().__init__(convert_charrefs=True)
        self.root = Node("document", [])
        self.stack = [self.root]
        self.feed(text)

    def handle_starttag(self, tag, attrs):
        n = Node(tag, attrs)
        self.stack[-1].children.append(n)
        if tag not in self.void:
            self.stack.append(n)

    def handle_startendtag(self, tag, attrs):
        self.stack[-1].children.append(Node(tag, attrs))

    def handle_endtag(self, tag):
        for k in range(len(self.stack) - 1, 0, -1):
            if self.stack[k].tag == tag:
                del self.stack[k:]
                return

    def handle_data(self, d):
        self.stack[-1].children.append(d)


def read_table(path):
    lines = [l.rstrip("\n").split("\t") for l in open(path) if l.strip()]
    return lines[0], lines[1:]


work = tempfile.mkdtemp()
try:
    shutil.copy(os.path.join(data, "genome", "study.snps.tsv"), work)
    shutil.copy(os.path.join(data, "genome", "study.windows.tsv"), work)
    snps = os.path.join(work, "study.snps.tsv")
    with open(os.path.join(work, "study.collect.log"), "w") as f:
        f.write("qtshare-import 0.1.0\ncommand: qtshare-import collect w --out study\n"
                "genome-wide correction: Bonferroni over windows\n# the import, from w/import.log:\n"
                "120 nuclear families with 177 phenotyped offspring\nallele codes: 0 = <the most frequent>\n")
    # Window 2's run warned about its phase; window 5's gives its share.
    header, rows = read_table(os.path.join(work, "study.windows.tsv"))
    col = {n: k for k, n in enumerate(header)}
    rows[1][col["PHASE_WARNING"]], rows[1][col["PHASE_CONFIDENT"]] = "1", "0.6250"
    rows[4][col["PHASE_WARNING"]], rows[4][col["PHASE_CONFIDENT"]] = "0", "0.9500"
    with open(os.path.join(work, "study.windows.tsv"), "w") as f:
        f.write("\n".join("\t".join(r) for r in [header] + rows) + "\n")

    r = run("report", snps)
    html_file = os.path.join(work, "study.report.html")
    check(r.returncode == 0 and os.path.exists(html_file), f"report written beside the tables: {r.stderr.strip()}")
    html = open(html_file, encoding="utf-8").read()
    # Self-contained: nothing to fetch (the SVG namespace is a name, not a fetch).
    check(not re.search(r"\b(src|href)\s*=", html) and "<link" not in html and "@import" not in html,
          "the report fetches nothing: no src, href, link or @import")
    check(html.count("<svg") == 3, "three pictures inline")
    r = run("report", snps, "-o", snps)
    check(r.returncode == 1 and "expected an HTML report to replace" in r.stderr, "-o over a table is refused")

    if not chromium or chromium.endswith("NOTFOUND") or not shutil.which(chromium):
        print("SKIPPED: Chromium not found (install the Debian package chromium)")
        sys.exit(77 if not failures else 1)

    def browse(page):
        """The DOM after the page's scripts ran, and the console lines."""
        profile = tempfile.mkdtemp(dir=work)
        args = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                f"--user-data-dir={profile}", "--enable-logging=stderr", "--v=0", "--dump-dom", "file://" + page]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")
        b = subprocess.run(args, capture_output=True, text=True, timeout=120)
        console = [l for l in b.stderr.splitlines() if ":CONSOLE" in l]
        return b.returncode, b.stdout, console

    status, dom, console = browse(html_file)
    check(status == 0 and "</html>" in dom, f"Chromium renders the report (status {status})")
    check(not console, f"no console message {console[:3]}")
    root = Tree(dom).root

    def find(tag, **attrs):
        return [e for e in root.iter() if e.tag == tag and all(e.get(k) == v for k, v in attrs.items())]

    def text(e):
        return "".join(e.itertext())

    for fig in ("manhattan", "qq", "top-window"):
        figs = find("figure", id=fig)
        check(len(figs) == 1 and any(e.tag == "svg" for e in figs[0].iter()), f"the {fig} picture is in its figure")
    top = find("figure", id="top-window")
    check(top and "window 3 (chromosome 2)" in text(top[0]), "the top window is window 3, the smallest overall p")

    # The tables against the collected tables, worked out here.
    snp_header, snp_rows = read_table(snps)
    sc = {n: k for k, n in enumerate(snp_header)}
    by_p = sorted(range(len(snp_rows)), key=lambda k: (float(snp_rows[k][sc["P"]]), snp_rows[k][sc["P_BOUND"]] != "<", k))
    tables = {t.get("id"): t for t in find("table") if t.get("id")}
    check(all(tables.get(t) is not None and tables[t].get("data-sortable") == "ready" for t in ("windows-table", "snps-table")),
          "both tables are sortable (their script ran)")
    body = [tr for tr in tables["snps-table"].iter() if tr.tag == "tr"][1:]
    check([text(tr.findall("./*")[2]) for tr in body] == [snp_rows[k][sc["SNP"]] for k in by_p],
          "the SNP table lists all 36 SNPs, smallest p first")
    wbody = [tr for tr in tables["windows-table"].iter() if tr.tag == "tr"][1:]
    wby_p = sorted(range(len(rows)), key=lambda k: (float(rows[k][col["P"]]), rows[k][col["P_BOUND"]] != "<",
                                                     float(rows[k][col["MIN_P"]]), k))
    check([text(tr.findall("./*")[0]) for tr in wbody] == [rows[k][col["WINDOW"]] for k in wby_p],
          "the window table lists the 6 windows, smallest overall p first")
    page = text(root)
    check("0.05 / 6 windows = 0.00833333" in page and "one-sided" in page and "1000 permutations" in page,
          "the settings: the genome-wide threshold, the test and the permutations")
    diag = find("section", id="diagnostics")
    check(diag and "0.6250" in text(diag[0]) and "1 window warned about phase: 2" in text(diag[0]),
          f"the diagnostics: {text(diag[0]).strip() if diag else None}")
    imp = find("pre", id="import-log")
    check(imp and "120 nuclear families" in text(imp[0]) and "<the most frequent>" in text(imp[0]),
          "the import's log, escaped")

    # A click on a header sorts: BP ascending, then descending.
    clicked = os.path.join(work, "clicked.html")
    open(clicked, "w", encoding="utf-8").write(html.replace(
        "</body>", "<script>var th=document.querySelector('#snps-table th:nth-child(2)');th.click();"
                   "document.body.setAttribute('data-first',document.querySelector('#snps-table tbody tr td:nth-child(2)').textContent);"
                   "th.click();document.body.setAttribute('data-again',document.querySelector('#snps-table tbody tr td:nth-child(2)').textContent);"
                   "</script></body>"))
    status, dom, console = browse(clicked)
    bps = sorted(int(r[sc["BP"]]) for r in snp_rows)
    first = re.search(r'data-first="(\d+)"', dom)
    again = re.search(r'data-again="(\d+)"', dom)
    check(first and again and int(first.group(1)) == bps[0] and int(again.group(1)) == bps[-1] and not console,
          f"a click on BP sorts by position, a second click the other way ({first and first.group(1)}, {again and again.group(1)})")
finally:
    shutil.rmtree(work)

print(f"report test: {len(failures)} failed")
sys.exit(1 if failures else 0)
