#!/usr/bin/env python3
"""Times bitloom-convert against a small C converter on libspng, and against another build.

Whole processes, in alternating runs (A B B A ...), medians of wall time (compare.py's pair):

- each request's bitloom-convert time / bench/c/pngc time, for a 128 x 64 sprite with -o,
  the sprite with --mask, a set of 16 x 16 elements, a 128 x 64 map and a manifest of 20
  sprites (target: at most 1.3);
- with --baseline, this bitloom-convert / that one, for the plain sprite to standard output
  (at most 0.7), the sprite with --name s -o FILE (at most 0.5) and a BMP sprite, which Qt
  reads (at most 1.0).

pngc is built here with cc and libspng, and the pictures are written by ImageMagick
(sh scripts/install-deps.sh test bench). Before anything is timed, every request's output is compared byte for byte between the two programs; a
difference stops the run. Peak memory is the median largest resident set over a few runs;
the page faults, loaded libraries and dynamic loader's figures of one small request follow.

    python3 bench/against.py [--program PATH] [--baseline PATH] [--runs N]
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ left in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compare  # noqa: E402  (pair, run_once, peak, magick)

ROOT = compare.ROOT
PNGC_SOURCE = os.path.join(ROOT, "bench", "c", "pngc.c")


def build_pngc(work):
    program = os.path.join(work, "pngc")
    cc = shutil.which("cc") or sys.exit("against.py: no C compiler (cc)")
    result = subprocess.run([cc, "-std=c99", "-O2", "-Wall", "-Wextra", "-o", program,
                             PNGC_SOURCE, "-lspng"], capture_output=True, text=True)
    if result.returncode != 0 or result.stderr:
        sys.exit("against.py: pngc does not build cleanly (libspng: sh scripts/install-deps.sh "
                 "bench):\n" + result.stderr)
    return program


# ---- pictures: pixels made here (seeded), written as PNG and BMP by ImageMagick ----------

class Noise:
    """A small seeded generator, so that the pictures are the same on every machine."""

    def __init__(self, seed):
        self.state = seed * 2654435761 % 2**32 or 1

    def next(self, n):
        self.state = (self.state * 1103515245 + 12345) % 2**31
        return (self.state >> 8) % n


# Colours whose r + g + b lie on both sides of the threshold (383), not only black and white.
INKS = [(0, 0, 0, 255), (255, 255, 255, 255), (128, 100, 150, 255), (130, 130, 130, 255),
        (40, 90, 200, 255), (250, 200, 10, 255)]


def write_picture(path, width, height, pixels, kind):
    """pixels: rows of (r, g, b, a). kind: PNG32 (8-bit RGBA), PNG8 (palette) or BMP3."""
    pam = path + ".pam"
    with open(pam, "wb") as f:
        f.write(f"P7\nWIDTH {width}\nHEIGHT {height}\nDEPTH 4\nMAXVAL 255\n"
                "TUPLTYPE RGB_ALPHA\nENDHDR\n".encode())
        f.write(bytes(v for row in pixels for p in row for v in p))
    extra = ["-alpha", "off"] if kind == "BMP3" else []
    subprocess.run([compare.magick(), pam] + extra + [f"{kind}:{path}"], check=True)
    os.unlink(pam)


def blobs(seed, width, height, block, alpha):
    """Blocks of block x block pixels of the inks; some transparent when alpha."""
    noise = Noise(seed)
    cells = [[INKS[noise.next(len(INKS))] for _ in range(0, width, block)]
             for _ in range(0, height, block)]
    holes = [[alpha and noise.next(4) == 0 for _ in row] for row in cells]
    return [[(cells[y // block][x // block][:3] + ((0,) if holes[y // block][x // block]
                                                   else (255,)))
             for x in range(width)] for y in range(height)]


def sheet(elements, columns, w, h, borders_full=True):
    """A tileset picture of the elements (each h rows of w pixels), full borders."""
    rows = (len(elements) + columns - 1) // columns
    line = (255, 0, 0, 255)  # the border lines: red, light or dark to the reader, no matter
    width, height = columns * (w + 1) + 1, rows * (h + 1) + 1
    pixels = [[line] * width for _ in range(height)]
    for i, element in enumerate(elements):
        x0, y0 = 1 + (i % columns) * (w + 1), 1 + (i // columns) * (h + 1)
        for y in range(h):
            pixels[y0 + y][x0:x0 + w] = element[y]
    return width, height, pixels


def make_pictures(work):
    p = {}

    def put(name, width, height, pixels, kind="PNG32"):
        path = os.path.join(work, name)
        write_picture(path, width, height, pixels, kind)
        p[name] = path

    put("sprite.png", 128, 64, blobs(1, 128, 64, 4, True))
    put("sprite.bmp", 128, 64, blobs(1, 128, 64, 4, False), "BMP3")
    # 32 elements of 16 x 16 in a palette PNG, borders around and between them.
    put("sheet.png", *sheet([blobs(100 + i, 16, 16, 2, False) for i in range(32)], 8, 16, 16),
        "PNG8")
    # A 128 x 64 level of 8 x 8 cells, every cell one of the tileset's 24 elements.
    elements = [blobs(200 + i, 8, 8, 1, False) for i in range(24)]
    put("tiles.png", *sheet(elements, 6, 8, 8), "PNG8")
    noise = Noise(7)
    picks = [[elements[noise.next(len(elements))] for _ in range(16)] for _ in range(8)]
    put("level.png", 128, 64,
        [[picks[y // 8][x // 8][y % 8][x % 8] for x in range(128)] for y in range(64)])
    os.mkdir(os.path.join(work, "sprites"))
    for i in range(20):
        put(f"sprites/s{i:02}.png", 16, 16, blobs(300 + i, 16, 16, 2, True))
    # Widths that are no multiple of 8, to check the padding bits and the cutting.
    put("odd.png", 13, 7, blobs(400, 13, 7, 1, True))
    put("oddsheet.png", *sheet([blobs(500 + i, 11, 5, 1, False) for i in range(7)], 3, 11, 5),
        "PNG8")
    with open(os.path.join(work, "assets.yaml"), "w") as f:
        f.write("assets:\n  - file: sprites/*.png\n")
    p["assets.yaml"] = os.path.join(work, "assets.yaml")
    return p


# ---- running ----------------------------------------------------------------------------

def outcome(command, output):
    """Exit status, standard output and the output file's bytes of one run."""
    if output and os.path.exists(output):
        os.unlink(output)
    result = subprocess.run(command, capture_output=True)
    written = b""
    if output and os.path.exists(output):
        with open(output, "rb") as f:
            written = f.read()
    return result.returncode, result.stdout, written, result.stderr


def same(label, a, b, a_output=None, b_output=None, quiet=False):
    ra, rb = outcome(a, a_output), outcome(b, b_output)
    if ra[:3] == rb[:3] and ra[0] == 0:
        return True
    if quiet:
        return False
    sys.exit(f"against.py: {label}: outputs differ, nothing timed\n  A: {a}\n  B: {b}\n"
             f"  exit {ra[0]} / {rb[0]}, stdout {len(ra[1])} / {len(rb[1])} bytes, "
             f"file {len(ra[2])} / {len(rb[2])} bytes\n  A said: {ra[3].decode()[:300]}"
             f"\n  B said: {rb[3].decode()[:300]}")


def faults(command):
    """Minor and major page faults of one run."""
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, _, usage = os.wait4(process.pid, 0)
    return usage.ru_minflt + usage.ru_majflt


def peak(command, work, runs=5):
    """Median peak resident set in KiB, through GNU time. (compare.peak reads wait4 from
    here, where a child's figure starts at this Python's own resident set, some 15 MiB: fine
    for the large pictures it was made for, not for a process of 2 MiB.)"""
    report = os.path.join(work, "peak.txt")
    sizes = []
    for _ in range(runs):
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report] + command,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        with open(report) as f:
            sizes.append(int(f.read().split()[-1]))
    return statistics.median(sizes)


def loader_figures(command):
    """Shared objects loaded (dlopen included) and the dynamic loader's own statistics."""
    env = dict(os.environ, LD_DEBUG="files,statistics")
    err = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                         env=env).stderr.decode(errors="replace")
    libraries = len(re.findall(r"file=\S+ \[\d+\];\s+generating link map", err))
    startup = re.findall(r"total startup time in dynamic loader:\s*(\S+) cycles", err)
    relocations = re.findall(r"final number of relocations:\s*(\d+)", err) or \
        re.findall(r"number of relocations:\s*(\d+)", err)
    return libraries, startup[-1] if startup else "?", relocations[-1] if relocations else "?"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", default=os.path.join(ROOT, "build", "bin", "bitloom-convert"))
    parser.add_argument("--baseline", default="", help="an older bitloom-convert")
    parser.add_argument("--runs", type=int, default=200, help="alternating runs of each pair")
    args = parser.parse_args()
    for path in filter(None, (args.program, args.baseline)):
        if not os.access(path, os.X_OK):
            sys.exit(f"against.py: {path} is not a program")
    program = os.path.abspath(args.program)
    baseline = os.path.abspath(args.baseline) if args.baseline else ""

    started = time.monotonic()
    work = tempfile.mkdtemp(prefix="bitloom-against-")
    try:
        os.chdir(work)
        pngc = build_pngc(work)
        p = make_pictures(work)

        # AND masks: padding bits 0 or 1, whichever this program writes.
        pad = []
        mask_odd = ["image", p["odd.png"], "--mask"]
        if not same("", [program] + mask_odd, [pngc] + mask_odd, quiet=True):
            pad = ["--pad-ones"]
        pngc_ = [pngc] + pad

        sprites = sorted(os.path.join("sprites", f) for f in os.listdir("sprites"))
        # Each request writes its own files (A's and B's), so that every timed run after the
        # first finds its output unchanged, for both programs alike.
        a_out, b_out = os.path.join(work, "sprite-a.h"), os.path.join(work, "sprite-b.h")
        a_named, b_named = os.path.join(work, "named-a.h"), os.path.join(work, "named-b.h")
        # (label, arguments of bitloom-convert, of pngc, output files of each, target)
        requests = [
            ("sprite to stdout", ["image", p["sprite.png"]], ["image", p["sprite.png"]],
             (None, None), None),
            ("sprite -o FILE", ["image", p["sprite.png"], "-o", a_out],
             ["image", p["sprite.png"], "-o", b_out], (a_out, b_out), 1.3),
            ("sprite --mask", ["image", p["sprite.png"], "--mask"],
             ["image", p["sprite.png"], "--mask"], (None, None), 1.3),
            ("set, 32 of 16x16", ["set", p["sheet.png"], "--size", "16x16"],
             ["set", p["sheet.png"], "--size", "16x16"], (None, None), 1.3),
            ("map 128x64 of 8x8", ["map", p["level.png"], "--size", "8x8", "--tileset",
                                   p["tiles.png"]],
             ["map", p["level.png"], "--size", "8x8", "--tileset", p["tiles.png"]],
             (None, None), 1.3),
            ("manifest of 20 -o FILE", ["manifest", "assets.yaml", "-o", "assets.h"],
             ["manifest", "-o", "pngc-out/assets.h"] + sprites,
             ("assets.h", "pngc-out/assets.h"), 1.3),
        ]
        os.mkdir("pngc-out")
        checks = [
            ("sprite --name s -o FILE", ["image", p["sprite.png"], "--name", "s", "-o", a_named],
             ["image", p["sprite.png"], "--name", "s", "-o", b_named]),
            ("13x7 sprite --mask", mask_odd, mask_odd),
            ("set 11x5, borders full", ["set", p["oddsheet.png"], "--size", "11x5"],
             ["set", p["oddsheet.png"], "--size", "11x5"]),
            ("set 11x5, borders none", ["set", p["oddsheet.png"], "--size", "11x5",
                                        "--borders", "none"],
             ["set", p["oddsheet.png"], "--size", "11x5", "--borders", "none"]),
        ]
        for label, a, b in checks:
            outputs = (a_named, b_named) if "-o" in a else (None, None)
            same(label, [program] + a, pngc_ + b, *outputs)
        for label, a, b, outputs, _ in requests:
            same(label, [program] + a, pngc_ + b, *outputs)

        old_requests = []
        if baseline:
            old_requests = [
                ("sprite to stdout", ["image", p["sprite.png"]], None, 0.7),
                ("sprite --name s -o FILE", ["image", p["sprite.png"], "--name", "s", "-o"],
                 (a_named, b_named), 0.5),
                ("BMP sprite (Qt's reader)", ["image", p["sprite.bmp"]], None, 1.0),
            ]
            for label, a, outputs, _ in old_requests:
                na = a + [outputs[0]] if outputs else a
                nb = a + [outputs[1]] if outputs else a
                same(label, [program] + na, [baseline] + nb, *(outputs or (None, None)))

        nproc = subprocess.run(["nproc"], capture_output=True, text=True).stdout.strip()
        print(f"cores: os.cpu_count() {os.cpu_count()}, nproc {nproc}, this process may use"
              f" {len(os.sched_getaffinity(0))}; {args.runs} alternating"
              f" runs of each, medians; outputs compared byte for byte first"
              f"{' (AND-mask padding: ones)' if pad else ''}")
        floor = statistics.median(compare.run_once(["/bin/true"])[0] for _ in range(30))
        print(f"(starting a process from here, /bin/true: {floor * 1000:.2f} ms, in every figure)")
        print(f"{'pair (A against B)':<44} {'A':>12} {'B':>12} {'A / B':>7}")
        rows = []
        for label, a, b, _, target in requests:
            ta, tb = compare.pair(f"{label}: bitloom / pngc", [program] + a, pngc_ + b, args.runs)
            rows.append((label, "bitloom / pngc", ta, tb, target,
                         peak([program] + a, work), peak(pngc_ + b, work)))
        for label, a, outputs, target in old_requests:
            na = a + [outputs[0]] if outputs else a
            nb = a + [outputs[1]] if outputs else a
            ta, tb = compare.pair(f"{label}: new / old", [program] + na, [baseline] + nb,
                                  args.runs)
            rows.append((label, "new / old", ta, tb, target,
                         peak([program] + na, work), peak([baseline] + nb, work)))

        print()
        print(f"{'request':<32} {'ratio':<15} {'A ms':>7} {'B ms':>7} {'A/B':>6} {'target':>7}"
              f"  {'':4} {'A MiB':>6} {'B MiB':>6}")
        for label, what, ta, tb, target, ma, mb in rows:
            verdict = "" if target is None else "ok" if ta / tb <= target else "over"
            limit = "-" if target is None else f"<= {target}"
            print(f"{label:<32} {what:<15} {ta * 1000:7.2f} {tb * 1000:7.2f} {ta / tb:6.2f}"
                  f" {limit:>7}  {verdict:<4} {ma / 1024:6.1f} {mb / 1024:6.1f}")

        print("\none small request, image sprite.png -o FILE (and --mask to stdout); ld.so"
              " startup: cycles before main (a dlopen comes later), relocations: the final count")
        print(f"{'program':<34} {'page faults':>11} {'libraries':>9} {'ld.so startup':>14}"
              f" {'relocations':>11}")
        small = [("bitloom-convert", program)] + ([("baseline", baseline)] if baseline else [])
        for name, path in small + [("pngc", pngc)]:
            for suffix, extra in (("-o", ["-o", a_out]), ("--mask", ["--mask"])):
                command = [path] + pad * (path == pngc) + ["image", p["sprite.png"]] + extra
                count = statistics.median(faults(command) for _ in range(5))
                libraries, cycles, relocations = loader_figures(command)
                print(f"{name + ' ' + suffix:<34} {count:11.0f} {libraries:9} {cycles:>14}"
                      f" {relocations:>11}")
        print(f"\n(in {time.monotonic() - started:.0f} s)")
    finally:
        os.chdir("/")
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
