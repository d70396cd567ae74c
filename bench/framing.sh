#!/usr/bin/env bash
# Framing benchmarks, printed with their goals and their peers' ratios:
#   smooth scaling's PSNR against a Lanczos-scaled reference of the same crop, packed to
#   RGB565, and that reference's own RGB565 floor (goal: within 2 dB of the floor), beside
#   nearest-neighbour's, on real photographs when given, otherwise on five SYNTHETIC
#   photo-like 12-megapixel pictures: ffmpeg's mandelbrot, testsrc2, cellauto, life and a
#   smooth shading, each with film-like grain, coded as JPEG
#   zt3tool --prepare --scale smooth / plain --prepare of a 12-megapixel JPEG (goal <= 1.2),
#   and plain --prepare / the same command of an earlier zt3tool when one is given
#   one framing adjustment of the photo (goal <= 100 ms) and of a 600-frame 480x360 GIF
#   (goal <= 300 ms), after the first conversion
# Usage: bench/framing.sh <release build folder> [<earlier zt3tool> | -] [<photo or folder>...]
# Real photographs come from Debian, none is kept here: plasma-workspace-wallpapers holds
# eleven 2560x1600 photographs (BytheWater, ColdRipple, ColorfulCups, DarkestHour,
# EveningGlow, FallenLeaf, Grey, Kite, OneStandsOut, Path, summer_1am) and
# mate-backgrounds more under mate/nature. Either install the package
#   apt-get install plasma-workspace-wallpapers
# or unpack it without installing:
#   apt-get download plasma-workspace-wallpapers && dpkg -x plasma-workspace-wallpapers_*.deb wallpapers
# then pass the photographs, for example
#   bench/framing.sh build/release - /usr/share/wallpapers/{BytheWater,ColdRipple,Kite,Path,summer_1am}/contents/images/2560x1600.jpg
# A folder stands for the JPEG and PNG files in it.
set -euo pipefail
build=$(cd "${1:?release build folder}" && pwd)
peer=${2:--}
[[ $peer == - || -x $peer ]] || { echo "not a program: $peer" >&2; exit 2; }
shift $(($# < 2 ? $# : 2))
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

photos=()
for given in "$@"; do
  if [[ -d $given ]]; then
    while IFS= read -r -d '' file; do photos+=("$file"); done \
      < <(find "$given" -maxdepth 1 -type f \( -iname '*.jpg' -o -iname '*.jpeg' -o -iname '*.png' \) -print0 | sort -z)
  else
    photos+=("$given")
  fi
done
if ((${#photos[@]})); then
  echo "Smooth scaling against Lanczos, centred cover-crop (real photographs):"
else
  echo "Smooth scaling against Lanczos, centred cover-crop (synthetic pictures, not photographs):"
  for name in $(printf '%s\n' "${!sources[@]}" | sort); do photos+=("$work/$name.jpg"); done
fi

# The largest 2:1 rectangle of the picture, centred, its place rounded to the nearest whole
# pixel, as ffmpeg's crop (exact: not moved to an even line for the subsampled colours).
coverCrop() {
  local width height
  IFS=, read -r width height < <(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 "$1")
  if ((width >= 2 * height)); then
    echo "crop=$((2 * height)):$height:$(((width - 2 * height + 1) / 2)):0:exact=1 (${width}x$height)"
  else
    echo "crop=$width:$((width / 2)):0:$(((height - width / 2 + 1) / 2)):exact=1 (${width}x$height)"
  fi
}

for photo in "${photos[@]}"; do
  read -r crop measured < <(coverCrop "$photo")
  "$build/bin/zt3tool" --prepare "$photo" "$work/smooth.bin" "$work/p.gif" --scale smooth >/dev/null
  "$build/bin/zt3tool" --prepare "$photo" "$work/nearest.bin" "$work/p.gif" >/dev/null
  ff -i "$photo" -vf "$crop,scale=160:80:flags=lanczos+accurate_rnd+full_chroma_int,format=rgb24" \
    -f rawvideo "$work/lanczos.rgb24"
  python3 - "$photo $measured" \
    "$work/lanczos.rgb24" "$work/smooth.bin" "$work/nearest.bin" <<'PY'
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
print(f"  {name}\n    floor {floor:5.1f} dB  smooth {smooth:5.1f} dB ({floor - smooth:+.1f} below; goal <= 2)"
      f"  nearest {nearest:5.1f} dB")
PY
done

# Each command's median of ten runs, the commands taking turns after one warm-up round: its
# wall time, and the processor time of it and its ffmpeg, which a busy machine disturbs less.
python3 - "$build/bin/zt3tool" "$peer" "$work/testsrc2.jpg" "$work" <<'PY'
import os, statistics, subprocess, sys, time
tool, peer, photo, work = sys.argv[1:]
commands = {"plain": [tool], "smooth": [tool, "--scale", "smooth"]}
if peer != "-":
    commands["earlier"] = [peer]
walls, cpus = ({name: [] for name in commands} for _ in range(2))
for run in range(11):
    for name, (program, *options) in commands.items():
        before, start = os.times(), time.perf_counter()
        subprocess.run([program, "--prepare", photo, f"{work}/t.bin", f"{work}/t.gif", *options], check=True,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        after = os.times()
        if run:
            walls[name].append(time.perf_counter() - start)
            cpus[name].append(after.children_user + after.children_system
                              - before.children_user - before.children_system)
wall, cpu = ({name: statistics.median(values) for name, values in times.items()} for times in (walls, cpus))
def line(name, peer):
    return (f"{wall[name]*1e3:.0f} ms / {wall[peer]*1e3:.0f} ms = {wall[name]/wall[peer]:.2f},"
            f" processor {cpu[name]*1e3:.0f} ms / {cpu[peer]*1e3:.0f} ms = {cpu[name]/cpu[peer]:.2f}")
print("--prepare of a 12-megapixel JPEG, smooth / plain (goal <= 1.2):", line("smooth", "plain"))
if "earlier" in wall:
    print("  plain / the earlier zt3tool:", line("plain", "earlier"))
PY

gif=$work/large.gif
ff -f lavfi -i "testsrc2=size=480x360:rate=25,noise=alls=40:allf=t" -frames:v 600 -f gif "$gif"
echo "One framing adjustment after the first conversion (goals: photo <= 100 ms, GIF <= 300 ms):"
ZT3_BENCH_PHOTO=$work/testsrc2.jpg ZT3_BENCH_GIF=$gif "$build/bin/FramingBench" --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true 2>/dev/null | grep -E "median|Benchmark"
