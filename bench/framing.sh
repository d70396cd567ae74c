#!/usr/bin/env bash
# Framing benchmarks, printed with their goals:
#   smooth scaling's PSNR against a Lanczos-scaled reference of the same crop, packed to
#   RGB565, and that reference's own RGB565 floor (goal: within 2 dB of the floor), on five
#   SYNTHETIC photo-like 12-megapixel pictures (there are no real photographs here, and none
#   may be fetched): ffmpeg's mandelbrot, testsrc2, cellauto, life and a smooth shading, each with
#   film-like grain, coded as JPEG
#   zt3tool --prepare --scale smooth / plain --prepare of a 12-megapixel JPEG (goal <= 1.2)
#   one framing adjustment of the photo (goal <= 100 ms) and of a 600-frame 480x360 GIF
#   (goal <= 300 ms), after the first conversion
# Usage: bench/framing.sh <release build folder>
set -euo pipefail
build=$(cd "${1:?release build folder}" && pwd)
work=$(mktemp -d /tmp/zt3-framing-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }

size=4000x3000
declare -A sources=(
  [mandelbrot]="mandelbrot=size=$size:maxiter=200"
  [testsrc2]="testsrc2=size=$size"
  [cellauto]="cellauto=size=$size:rule=110:random_fill_ratio=0.5,scale=$size:flags=bicubic"
  [life]="life=size=1000x750:mold=10:ratio=0.3:death_color=#203040:life_color=#e0c080,scale=$size:flags=bicubic"
  [shading]="nullsrc=size=$size,geq=r='128+100*sin(X/130)*cos(Y/170)':g='128+90*sin((X+Y)/210)':b='128+80*cos(X/90-Y/140)'"
)
for name in "${!sources[@]}"; do
  ff -f lavfi -i "${sources[$name]},noise=alls=12:allf=t,gblur=sigma=0.8" -frames:v 1 -q:v 3 "$work/$name.jpg"
done

echo "Smooth scaling against Lanczos, centred cover-crop of 4000x2000 (synthetic pictures, not photographs):"
for name in $(printf '%s\n' "${!sources[@]}" | sort); do
  photo=$work/$name.jpg
  "$build/bin/zt3tool" --prepare "$photo" "$work/smooth.bin" "$work/p.gif" --scale smooth >/dev/null
  "$build/bin/zt3tool" --prepare "$photo" "$work/nearest.bin" "$work/p.gif" >/dev/null
  ff -i "$photo" -vf "crop=4000:2000:0:500,scale=160:80:flags=lanczos+accurate_rnd+full_chroma_int,format=rgb24" \
    -f rawvideo "$work/lanczos.rgb24"
  python3 - "$name" "$work/lanczos.rgb24" "$work/smooth.bin" "$work/nearest.bin" <<'PY'
import math, sys
name, reference = sys.argv[1], open(sys.argv[2], "rb").read()
def widened(raw):
    out = []
    for i in range(160 * 80):
        v = raw[2 * i] << 8 | raw[2 * i + 1]
        r, g, b = v >> 11, (v >> 5) & 63, v & 31
        out += [r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2]
    return out
def psnr(values):
    mse = sum((a - b) ** 2 for a, b in zip(values, reference)) / len(reference)
    return 10 * math.log10(255 ** 2 / mse) if mse else float("inf")
packed = bytearray()
for i in range(160 * 80):
    r, g, b = (round(reference[3 * i + c] * top / 255) for c, top in ((0, 31), (1, 63), (2, 31)))
    packed += bytes([(r << 3 | g >> 3), ((g & 7) << 5 | b)])
floor = psnr(widened(packed))
smooth = psnr(widened(open(sys.argv[3], "rb").read()[:25600]))
nearest = psnr(widened(open(sys.argv[4], "rb").read()[:25600]))
print(f"  {name:10s} floor {floor:5.1f} dB  smooth {smooth:5.1f} dB ({floor - smooth:+.1f} below; goal <= 2)"
      f"  nearest {nearest:5.1f} dB")
PY
done

photo=$work/testsrc2.jpg
python3 - "$build/bin/zt3tool" "$photo" "$work" <<'PY'
import statistics, subprocess, sys, time
tool, photo, work = sys.argv[1:]
commands = {"plain": [], "smooth": ["--scale", "smooth"]}
times = {name: [] for name in commands}
for run in range(6):
    for name, options in commands.items():
        start = time.perf_counter()
        subprocess.run([tool, "--prepare", photo, f"{work}/t.bin", f"{work}/t.gif", *options], check=True,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        if run:
            times[name].append(time.perf_counter() - start)
plain, smooth = (statistics.median(times[n]) for n in ("plain", "smooth"))
print(f"--prepare of a 12-megapixel JPEG: plain {plain*1e3:.0f} ms, smooth {smooth*1e3:.0f} ms,"
      f" ratio {smooth/plain:.2f} (goal <= 1.2)")
PY

gif=$work/large.gif
ff -f lavfi -i "testsrc2=size=480x360:rate=25,noise=alls=40:allf=t" -frames:v 600 -f gif "$gif"
echo "One framing adjustment after the first conversion (goals: photo <= 100 ms, GIF <= 300 ms):"
ZT3_BENCH_PHOTO=$photo ZT3_BENCH_GIF=$gif "$build/bin/FramingBench" --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true 2>/dev/null | grep -E "median|Benchmark"
