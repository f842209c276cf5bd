#!/usr/bin/env python3
"""Times whole processes in alternating pairs and prints medians and ratios.

Each pair runs its two commands one after the other, in turn, many times (A B B A A B ...),
so that a slower or faster stretch of the machine falls on both alike; the figures are the
medians of the wall times of each command and the ratio of those medians. Peak memory is
the largest resident set of the process and its children (what /usr/bin/time -f %M prints,
read from wait4 here), median over a few runs.

The pictures are made at run time with ImageMagick: a 128 x 64 sprite, one-bit
4096 x 4096 and 8192 x 8192 PNGs and a 24-bit 4096 x 4096 PNG, all of blobs from seeded
noise, which compress like real art.

    python3 bench/compare.py [--build DIR] [--runs N] [--only WORD]
"""

import argparse
import os
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def magick():
    # Debian's ImageMagick by its own path: another "convert" may come first in PATH.
    for path in ("/usr/bin/convert-im6.q16", "/usr/bin/convert"):
        if os.access(path, os.X_OK):
            return path
    sys.exit("compare.py: ImageMagick's convert is missing (sh scripts/install-deps.sh)")


def make_pictures(work):
    im = magick()
    pictures = {}

    def blobs(name, noise, side, extra):
        path = os.path.join(work, name)
        subprocess.run([im, "-seed", "1", "-size", f"{noise}x{noise}", "xc:gray", "+noise",
                        "Random", "-channel", "G", "-separate", "+channel", "-threshold", "50%",
                        "-scale", f"{side}x{side}"] + extra + [path if path.endswith(".pbm") else "PNG:" + path],
                       check=True)
        return path

    sprite = os.path.join(work, "sprite.png")
    subprocess.run([im, "-seed", "2", "-size", "32x16", "xc:gray", "+noise", "Random",
                    "-channel", "G", "-separate", "+channel", "-threshold", "50%", "-scale",
                    "128x64", "-type", "bilevel", "PNG:" + sprite], check=True)
    pictures["sprite"] = sprite
    pictures["1bit4096"] = blobs("one4096.png", 512, 4096, ["-type", "bilevel"])
    # ImageMagick's resource policy refuses 8192 x 8192: netpbm enlarges a small one.
    small = blobs("one1024.pbm", 1024, 1024, ["-type", "bilevel"]).replace("PNG:", "")
    big = os.path.join(work, "one8192.png")
    with open(big, "wb") as f:
        subprocess.run(f"pamenlarge 8 {shlex.quote(small)} | pnmtopng", shell=True, stdout=f,
                       check=True)
    pictures["1bit8192"] = big
    # 24-bit colour, as many editors save black and white: the same blobs, tinted.
    colour = os.path.join(work, "rgb4096.png")
    subprocess.run([im, blobs("gray4096.png", 512, 4096, []), "-fill", "#c02040", "-tint", "60",
                    "-define", "png:color-type=2", "-depth", "8", "PNG24:" + colour], check=True)
    pictures["rgb4096"] = colour
    return pictures


def run_once(command):
    """Wall time in seconds and peak resident set in KiB of one run."""
    shell = isinstance(command, str)
    start = time.perf_counter()
    process = subprocess.Popen(command if not shell else ["/bin/sh", "-c", command],
                               stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        sys.exit(f"compare.py: failed ({process.returncode}): {command}")
    return elapsed, usage.ru_maxrss


def pair(name, a, b, runs, warmup=3):
    """Runs a and b alternately; returns (median a, median b) in seconds."""
    for _ in range(warmup):
        run_once(a)
        run_once(b)
    times = ([], [])
    for i in range(runs):
        order = (0, 1) if i % 2 == 0 else (1, 0)
        for k in order:
            times[k].append(run_once((a, b)[k])[0])
    ma, mb = statistics.median(times[0]), statistics.median(times[1])
    print(f"{name:<44} {ma * 1000:9.2f} ms {mb * 1000:9.2f} ms {ma / mb:7.2f}", flush=True)
    return ma, mb


def peak(command, runs=5):
    return statistics.median(run_once(command)[1] for _ in range(runs))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=40, help="pairs per comparison")
    parser.add_argument("--only", default="", help="run only the rows whose name has this")
    parser.add_argument("--convert", default="", help="another bitloom-convert to time")
    args = parser.parse_args()

    convert = args.convert or os.path.join(args.build, "bin", "bitloom-convert")
    load_only = os.path.join(args.build, "bin", "load_only")
    for program in (convert, load_only):
        if not os.access(program, os.X_OK):
            sys.exit(f"compare.py: {program} is missing: build the tree first "
                     "(cmake --build build --target bitloom-convert load_only)")
    for tool in ("pngtopnm", "ppmtopgm", "pgmtopbm", "pbmtoxbm"):
        if shutil.which(tool) is None:
            sys.exit("compare.py: netpbm is missing (sh scripts/install-deps.sh)")

    work = tempfile.mkdtemp(prefix="bitloom-bench-")
    try:
        pictures = make_pictures(work)
        out = os.path.join(work, "out.h")
        q = shlex.quote

        def netpbm(p):
            return (f"pngtopnm {q(p)} | ppmtopgm | pgmtopbm -threshold | pbmtoxbm"
                    " > /dev/null")

        print(f"nproc {os.cpu_count()}, {args.runs} alternating pairs each, medians")
        print(f"{'comparison (A against B)':<44} {'A':>12} {'B':>12} {'A / B':>7}")
        rows = [
            ("sprite 128x64: image / netpbm", [convert, "image", pictures["sprite"]],
             netpbm(pictures["sprite"])),
            ("sprite 128x64: image / load_only", [convert, "image", pictures["sprite"]],
             [load_only, pictures["sprite"]]),
        ]
        for key, label in (("1bit4096", "1-bit 4096"), ("1bit8192", "1-bit 8192"),
                           ("rgb4096", "24-bit 4096")):
            p = pictures[key]
            rows.append((f"{label}: image (stdout) / load_only", [convert, "image", p],
                         [load_only, p]))
            rows.append((f"{label}: image -o / load_only", [convert, "image", "-o", out, p],
                         [load_only, p]))
            rows.append((f"{label}: image (stdout) / netpbm", [convert, "image", p], netpbm(p)))
        for name, a, b in rows:
            if args.only in name:
                pair(name, a, b, args.runs if "sprite" in name else max(10, args.runs // 2))

        if not args.only or "memory" in args.only:
            p = pictures["1bit8192"]
            mine = peak([convert, "image", p])
            floor = peak([load_only, p])
            print(f"{'peak memory, 1-bit 8192: image / load_only':<44} {mine / 1024:9.1f} MiB"
                  f" {floor / 1024:9.1f} MiB {mine / floor:7.2f}")
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
