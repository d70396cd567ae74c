#!/usr/bin/env bash
# Media benchmarks with their peers, printed as ratios:
#   RGB565 pass of one image / memcpy of its 921,600 bytes        (goal <= 1.5)
#   ffprobe -count_packets / inspectMedia of a large GIF          (goal >= 10)
#   zt3tool --prepare / the same two ffmpeg commands back to back (goal <= 1.15)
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

json=$work/bench.json
ZT3_BENCH_GIF=$gif "$build/bin/MediaBench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_out="$json" --benchmark_out_format=json >/dev/null
python3 - "$json" <<'PY'
import json, sys
runs = {b["run_name"] + "|" + b.get("label", ""): b for b in json.load(open(sys.argv[1]))["benchmarks"]
        if b["aggregate_name"] == "median"}
def ns(b): return b["real_time"] * {"ns": 1, "us": 1e3, "ms": 1e6}[b["time_unit"]]
copy = next(ns(b) for k, b in runs.items() if k.startswith("memcpyOfOneImage"))
print(f"memcpy of 921600 bytes: {copy/1e3:.1f} us")
for k, b in sorted(runs.items()):
    if k.startswith("rgb565OfOneImage"):
        print(f"RGB565 {b.get('label')}: {ns(b)/1e3:.1f} us, ratio to memcpy {ns(b)/copy:.2f}")
inspect = next(ns(b) for k, b in runs.items() if k.startswith("inspectLargeGif"))
open(sys.argv[1] + ".inspect", "w").write(str(inspect / 1e9))
print(f"inspectMedia of the large GIF: {inspect/1e6:.2f} ms")
PY
hyperfine --export-json "$work/ffprobe.json" --warmup 1 --runs 5 -N \
  "ffprobe -v error -count_packets -show_entries stream=nb_read_packets -of csv $gif" >/dev/null
python3 - "$work/ffprobe.json" "$json.inspect" <<'PY'
import json, sys
probe = json.load(open(sys.argv[1]))["results"][0]["median"]
inspect = float(open(sys.argv[2]).read())
print(f"ffprobe -count_packets: {probe*1e3:.1f} ms; ratio ffprobe / inspectMedia {probe/inspect:.1f} (goal >= 10)")
PY

# One animated GIF and one PNG, prepared by zt3tool and by the two ffmpeg commands alone.
"$ffmpeg" -hide_banner -loglevel error -y -f lavfi -i testsrc=size=320x240:rate=10:duration=1.2 -f gif "$work/clip.gif"
"$ffmpeg" -hide_banner -loglevel error -y -f lavfi -i testsrc=size=640x480 -frames:v 1 "$work/still.png"
graph() { echo "[0:v]fps=$1,scale=160:80:force_original_aspect_ratio=increase:flags=neighbor:sws_dither=none,crop=160:80:(iw-ow)/2:(ih-oh)/2,format=rgb24[out]"; }
for source in clip.gif still.png; do
  if [ "$source" = clip.gif ]; then
    input=(-stream_loop -1 -i "$work/$source"); rate=30.000000000
  else
    input=(-loop 1 -framerate 10.000000000 -i "$work/$source"); rate=10.000000000
  fi
  shared=("$ffmpeg" -hide_banner -loglevel error -y "${input[@]}" -filter_complex "$(graph $rate)" -map "[out]"
    -frames:v 36 -an)
  {
    printf '%q ' "${shared[@]}" -pix_fmt rgb24 -f rawvideo "$work/peer.rgb24"; echo
    printf '%q ' "${shared[@]}" -loop 0 "$work/peer.gif"; echo
  } > "$work/peer.sh"
  hyperfine --export-json "$work/prepare.json" --warmup 1 --runs 5 \
    "$build/bin/zt3tool --prepare $work/$source $work/frames.bin $work/preview.gif" \
    "sh $work/peer.sh" >/dev/null
  python3 - "$work/prepare.json" "$source" <<'PY'
import json, sys
ours, peer = (r["median"] for r in json.load(open(sys.argv[1]))["results"])
print(f"--prepare {sys.argv[2]}: {ours:.3f} s vs two ffmpeg commands {peer:.3f} s; ratio {ours/peer:.3f} (goal <= 1.15)")
PY
done
