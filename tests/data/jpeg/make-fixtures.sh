#!/usr/bin/env bash
# Makes the JPEG fixtures of the picture tests (run by hand; the results are
# committed). Sources are written as PPM by the Python lines below; cjpeg
# (libjpeg-turbo-progs) encodes them, and djpeg decodes the natural ones with
# the fast integer transform and plain chroma replication, as the decoder
# under test does, for a pixel-by-pixel comparison.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" <<'PY'
import sys, random
out = sys.argv[1]
def ppm(name, w, h, pixel):
    with open(f"{out}/{name}.ppm", "wb") as f:
        f.write(b"P6 %d %d 255\n" % (w, h))
        for y in range(h):
            for x in range(w):
                f.write(bytes(pixel(x, y)))
# 17 x 9 grey steps: every 8 x 8 block is one grey, so the blocks decode exactly.
def steps(x, y):
    top = (40, 200, 120)
    bottom = (160, 10, 250)
    v = (top if y < 8 else bottom)[0 if x < 8 else 1 if x < 16 else 2]
    return (v, v, v)
ppm("steps", 17, 9, steps)
# 16 x 16 quadrants of saturated colours.
def quadrants(x, y):
    return [(220, 30, 30), (30, 200, 40), (40, 50, 210), (230, 220, 40)][(y // 8) * 2 + x // 8]
ppm("quadrants", 16, 16, quadrants)
# Gradients with noise: many AC terms, and 0xFF bytes in the entropy data.
rnd = random.Random(7)
def natural(x, y):
    n = rnd.randint(-40, 40)
    return tuple(max(0, min(255, c + n)) for c in (x * 3, y * 4, 255 - x * 2 - y))
ppm("natural", 128, 72, natural)
PY
# Table 0 all ones and table 1 all eights: chroma read with the wrong table is far off.
printf '%s\n' "$(printf '1 %.0s' $(seq 64))" "$(printf '8 %.0s' $(seq 64))" > "$work/tables.txt"
cjpeg -quality 100 -sample 2x2 -baseline "$work/steps.ppm" > steps-420.jpg
cjpeg -qtables "$work/tables.txt" -qslots 0,1,1 -sample 1x1 -baseline "$work/quadrants.ppm" > quadrants-444.jpg
cjpeg -quality 90 -sample 2x2 -restart 4B -baseline "$work/natural.ppm" > natural-420-restart4.jpg
cjpeg -quality 90 -sample 1x1 -baseline "$work/natural.ppm" > natural-444.jpg
cjpeg -quality 90 -progressive "$work/natural.ppm" > natural-progressive.jpg
cjpeg -quality 90 -sample 2x1 -baseline "$work/natural.ppm" > natural-422.jpg
cjpeg -quality 90 -grayscale -baseline "$work/natural.ppm" > natural-grey.jpg
djpeg -dct fast -nosmooth -ppm natural-420-restart4.jpg > natural-420-restart4.ppm
djpeg -dct fast -nosmooth -ppm natural-444.jpg > natural-444.ppm
