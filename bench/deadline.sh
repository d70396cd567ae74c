#!/usr/bin/env bash
# What the conversion deadline is set from, timed against a named peer in the same run:
#   zt3tool --prepare of the largest pictures the limits accept (a 100-megapixel PNG and
#   JPEG, a GIF of 2,000 images of 1000 x 1000, the most pixels an animation may hold)
#   against one bare ffmpeg decode of the same file; printed with the deadline that the
#   conversion gives each run and the ratio deadline / time (goal >= 4).
#   The six huge-chunk PNGs (scripts/make-huge-chunk-pngs.py): wall time and peak memory
#   of their refusal, against zt3tool refusing a 14-byte text file (goals < 0.2 s, < 50 MB).
# Usage: bench/deadline.sh <release build folder>
set -euo pipefail
build=$(cd "${1:?release build folder}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/zt3-deadline-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
zt3tool=$build/bin/zt3tool

ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }
ff -f lavfi -i "testsrc2=size=10000x10000:rate=1" -frames:v 1 "$work/100mp.png"
ff -i "$work/100mp.png" -q:v 3 "$work/100mp.jpg"
ff -f lavfi -i "testsrc2=size=1000x1000:rate=10" -frames:v 2000 -pix_fmt rgb8 "$work/2000x1mp.gif"

# Seconds and peak kilobytes of one command, through GNU time.
measure() {
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>&1 || true
  cat "$work/time" | tail -1
}

# The deadline as the conversion computes it: 10 s plus 50 million source pixels a second.
deadline() { python3 -c "print(10 + $1 / 50e6)"; }

printf '%-16s %10s %10s %10s %16s\n' file "zt3tool s" "ffmpeg s" "deadline" "deadline/zt3tool"
for case in "100mp.png 100000000" "100mp.jpg 100000000" "2000x1mp.gif 2000000000"; do
  set -- $case
  read -r ours _ < <(measure "$zt3tool" --prepare "$work/$1" "$work/o.bin" "$work/o.gif")
  read -r peer _ < <(measure ffmpeg -nostdin -loglevel error -i "$work/$1" -f null -)
  limit=$(deadline "$2")
  python3 -c "print(f'{\"$1\":<16} {$ours:>10.2f} {$peer:>10.2f} {$limit:>10.1f} {$limit / $ours:>16.1f}')"
done

python3 "$here/../scripts/make-huge-chunk-pngs.py" "$work"
printf 'shopping list\n' >"$work/notes.txt"
read -r peerSeconds peerKB < <(measure "$zt3tool" --prepare "$work/notes.txt" "$work/o.bin" "$work/o.gif")
echo "peer: refusing a text file: $peerSeconds s, $((peerKB / 1024)) MB"
for kind in zTXt tEXt iTXt sCAL sPLT pCAL; do
  read -r seconds kb < <(measure "$zt3tool" --prepare "$work/huge_${kind}_chunk.png" "$work/o.bin" "$work/o.gif")
  python3 -c "print(f'huge_${kind}_chunk.png: {$seconds:.2f} s, {$kb / 1024:.0f} MB, memory / peer {$kb / $peerKB:.2f}')"
done
