#!/usr/bin/env bash
# Media benchmarks with their peers, printed as ratios:
#   ffprobe -count_packets / inspectMedia of a large GIF          (goal >= 10)
#   zt3tool --prepare / the present commands that repeat their input, and / one bare
#   ffmpeg decode to 160x80 RGB24: a 600-frame GIF (goal <= 0.6) and 12-megapixel JPEG,
#   PNG and HEIC photos (goals <= 0.25 and <= 2.0)
#   peak memory of --prepare on the 12-megapixel HEIC / its decoded RGBA size (goal <= 1.5)
# Usage: bench/media.sh <release build folder>
set -euo pipefail
build=$(cd "${1:?release build folder}" && pwd)
work=$(mktemp -d /tmp/zt3-media-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
ffmpeg=$(command -v ffmpeg)

# A GIF of 600 frames of noise-rich test pattern, well over 20 MB.
gif=$work/large.gif
"$ffmpeg" -hide_banner -loglevel error -y -f lavfi -i "testsrc2=size=480x360:rate=25,noise=alls=40:allf=t" \
  -frames:v 600 -f gif "$gif"
echo "large GIF: $(stat -c %s "$gif") bytes, 600 frames"

# Median wall time of each command, taking turns (bench/interleaved_medians.py).
medians() { local out=$1; shift; python3 "$(dirname "$0")/interleaved_medians.py" "$out" 5 "$@"; }
json=$work/bench.json
ZT3_BENCH_GIF=$gif "$build/bin/MediaBench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_out="$json" --benchmark_out_format=json >/dev/null
python3 - "$json" <<'PY'
import json, sys
runs = {b["run_name"] + "|" + b.get("label", ""): b for b in json.load(open(sys.argv[1]))["benchmarks"]
        if b["aggregate_name"] == "median"}
def ns(b): return b["real_time"] * {"ns": 1, "us": 1e3, "ms": 1e6}[b["time_unit"]]
inspect = next(ns(b) for k, b in runs.items() if k.startswith("inspectLargeGif"))
open(sys.argv[1] + ".inspect", "w").write(str(inspect / 1e9))
print(f"inspectMedia of the large GIF: {inspect/1e6:.2f} ms")
PY
medians "$work/ffprobe.json" "ffprobe -v error -count_packets -show_entries stream=nb_read_packets -of csv $gif"
python3 - "$work/ffprobe.json" "$json.inspect" <<'PY'
import json, sys
probe = json.load(open(sys.argv[1]))["medians"][0]
inspect = float(open(sys.argv[2]).read())
print(f"ffprobe -count_packets: {probe*1e3:.1f} ms; ratio ffprobe / inspectMedia {probe/inspect:.1f} (goal >= 10)")
PY

graph() { echo "[0:v]fps=$1,scale=160:80:force_original_aspect_ratio=increase:flags=neighbor:sws_dither=none,crop=160:80:(iw-ow)/2:(ih-oh)/2,format=rgb24[out]"; }
crop="scale=160:80:force_original_aspect_ratio=increase:flags=neighbor:sws_dither=none,crop=160:80:(iw-ow)/2:(ih-oh)/2,format=rgb24"
# The present pair of commands, which repeat their input: "$1" the input options, "$2" the rate.
present() {
  local shared=("$ffmpeg" -hide_banner -loglevel error -y $1 -filter_complex "$(graph "$2")" -map "[out]" -frames:v 36 -an)
  printf '%q ' "${shared[@]}" -pix_fmt rgb24 -f rawvideo "$work/peer.rgb24"; echo
  printf '%q ' "${shared[@]}" -loop 0 "$work/peer.gif"; echo
}
ratios() { # median times: ours, yardstick[, floor]
  python3 - "$@" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["medians"]
ours, present = results[0], results[1]
line = f"--prepare {sys.argv[2]}: {ours:.3f} s; present commands {present:.3f} s, ratio {ours/present:.3f} (goal <= {sys.argv[3]})"
if len(results) > 2:
    line += f"; bare decode {results[2]:.3f} s, ratio {ours/results[2]:.2f} (goal <= 2.0)"
print(line)
PY
}

# A 600-frame 480x360 GIF (the large one above) against its present two commands.
present "-stream_loop -1 -i $gif" "$(python3 -c 'print(f"{36/24:.9f}")')" > "$work/peer.sh"
medians "$work/gif.json" \
  "$build/bin/zt3tool --prepare $gif $work/frames.bin $work/preview.gif" "sh $work/peer.sh"
ratios "$work/gif.json" "600-frame GIF" 0.6

# 12-megapixel photos against the present commands (36 decodes, then 36 more for the
# preview) and against one bare ffmpeg decode to 160x80 RGB24.
"$ffmpeg" -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=4000x3000 -frames:v 1 -update 1 "$work/photo.png"
"$ffmpeg" -hide_banner -loglevel error -y -i "$work/photo.png" -q:v 3 "$work/photo.jpg"
heif-enc -q 85 -o "$work/photo.heic" "$work/photo.png" >/dev/null
# The present HEIC path decodes to a PPM in the application; the yardstick and the floor
# pay a libheif decode (heif-convert to Y4M, it writes no PPM) and read a PPM of that size.
"$ffmpeg" -hide_banner -loglevel error -y -i "$work/photo.png" -update 1 "$work/photo.ppm"
for kind in jpg png heic; do
  input=$work/photo.$kind; decode=
  if [ $kind = heic ]; then
    input=$work/photo.ppm; decode="heif-convert --quiet $work/photo.heic $work/decoded.y4m && "
  fi
  { echo "${decode%&& }"; present "-loop 1 -framerate 10.000000000 -i $input" 10.000000000; } > "$work/peer.sh"
  { echo "${decode%&& }"; printf '%q ' "$ffmpeg" -nostdin -hide_banner -loglevel error -y -f image2pipe \
      -i "file:$input" -vf "$crop" -frames:v 1 -f rawvideo "$work/floor.rgb24"; echo; } > "$work/floor.sh"
  medians "$work/photo.json" \
    "$build/bin/zt3tool --prepare $work/photo.$kind $work/frames.bin $work/preview.gif" "sh $work/peer.sh" \
    "sh $work/floor.sh"
  ratios "$work/photo.json" "12 MP $kind" 0.25
done

# Peak memory of --prepare itself (not of its ffmpeg child) on the 12-megapixel HEIC, read
# from /proc while it runs, against the decoded picture's RGBA size.
python3 - "$build/bin/zt3tool" "$work" <<'PY'
import subprocess, sys, time
tool, work = sys.argv[1], sys.argv[2]
child = subprocess.Popen([tool, "--prepare", f"{work}/photo.heic", f"{work}/frames.bin", f"{work}/preview.gif"],
                         stdout=subprocess.DEVNULL)
peak = 0
while child.poll() is None:
    try:
        for line in open(f"/proc/{child.pid}/status"):
            if line.startswith("VmHWM:"):
                peak = max(peak, int(line.split()[1]) * 1024)
    except (FileNotFoundError, ProcessLookupError):
        break
    time.sleep(0.002)
rgba = 4000 * 3000 * 4
print(f"--prepare 12 MP HEIC peak memory: {peak/2**20:.1f} MiB; decoded RGBA {rgba/2**20:.1f} MiB; "
      f"ratio {peak/rgba:.2f} (goal <= 1.5)")
PY
