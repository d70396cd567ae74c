#!/usr/bin/env bash
# The exact nearest-neighbour path against the build before it and against ffmpeg alone,
# whole commands timed in one interleaved run, printed as ratios of wall time (with its
# spread) and of processor time:
#   zt3tool --prepare (default, then --scale smooth) / the same of the earlier build
#       (goal for the default <= 1.1)
#   zt3tool --prepare / one bare ffmpeg decode of the source (to the null muxer)
# on a 12-megapixel JPEG and a 600-frame GIF. ZT3_BENCH_PHOTO names a real photo to use
# instead of the made one (Debian's artwork packages hold many; none is committed).
# Usage: bench/exact.sh <release build folder> <earlier release build folder>
set -euo pipefail
build=$(cd "${1:?release build folder}" && pwd)
earlier=$(cd "${2:?earlier release build folder}" && pwd)
work=$(mktemp -d /tmp/zt3-exact-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
ffmpeg=$(command -v ffmpeg)
quiet=("$ffmpeg" -hide_banner -loglevel error -y)

photo=${ZT3_BENCH_PHOTO:-}
if [ -z "$photo" ]; then
  photo=$work/photo.jpg
  "${quiet[@]}" -f lavfi -i "mandelbrot=size=4000x3000,noise=alls=12:allf=t" -frames:v 1 -q:v 3 "$photo"
fi
gif=$work/large.gif
"${quiet[@]}" -f lavfi -i "testsrc2=size=480x360:rate=25,noise=alls=40:allf=t" -frames:v 600 -f gif "$gif"

for source in "$photo" "$gif"; do
  prepare() { echo "$1/bin/zt3tool --prepare $source $work/frames.bin $work/preview.gif ${2:-}"; }
  python3 "$(dirname "$0")/interleaved_medians.py" "$work/times.json" 9 \
    "$(prepare "$build")" "$(prepare "$earlier")" \
    "$(prepare "$build" "--scale smooth")" "$(prepare "$earlier" "--scale smooth")" \
    "${quiet[*]} -i $source -f null -"
  python3 - "$work/times.json" "$(basename "$source")" <<'PY'
import json, sys
times = json.load(open(sys.argv[1]))
m, s, p = times["medians"], times["spreads"], times["processor"]
def show(i): return f"{m[i]:.3f} s (±{s[i] / 2:.3f}, processor {p[i]:.3f} s)"
print(f"{sys.argv[2]}: bare ffmpeg decode {show(4)}")
for name, ours, before in (("default", 0, 1), ("smooth", 2, 3)):
    print(f"  {name}: {show(ours)}, earlier build {show(before)}; ratio to earlier {m[ours] / m[before]:.2f} "
          f"(processor {p[ours] / p[before]:.2f}), to bare decode {m[ours] / m[4]:.2f} (processor {p[ours] / p[4]:.2f})")
PY
done
