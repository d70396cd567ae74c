#!/usr/bin/env bash
# What the conversion's limits are set from, timed against a named peer in the same run:
#   zt3tool --prepare of the largest pictures the limits accept (a 100-megapixel PNG and
#   JPEG, a GIF of 2,000 images of 1000 x 1000, the most pixels an animation may hold)
#   against one bare ffmpeg decode of the same file; printed with the processor time
#   that the conversion gives each run and the ratio limit / processor time used
#   (goal >= 4; the time used is zt3tool's and ffmpeg's together, more than ffmpeg's own).
#   A busy machine: a 4096 x 4096 WebP converted on one processor shared with 40 busy
#   loops, against the same conversion on that processor without them and, when given,
#   an earlier zt3tool under the same load; printed with time on the clock, processor
#   time, exit status and the limits (goal: converted, its time on the clock past the
#   processor limit, which an earlier build took as a deadline on the clock).
#   The six huge-chunk PNGs (scripts/make-huge-chunk-pngs.py): wall time and peak memory
#   of their refusal, against zt3tool refusing a 14-byte text file (goals < 0.2 s, < 50 MB).
# Usage: bench/deadline.sh <release build folder> [earlier zt3tool]
set -euo pipefail
build=$(cd "${1:?release build folder}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/zt3-deadline-bench-XXXXXX)
loops=()
trap 'kill "${loops[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT
zt3tool=$build/bin/zt3tool
earlier=${2:-}

ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }
ff -f lavfi -i "testsrc2=size=10000x10000:rate=1" -frames:v 1 "$work/100mp.png"
ff -i "$work/100mp.png" -q:v 3 "$work/100mp.jpg"
ff -f lavfi -i "testsrc2=size=1000x1000:rate=10" -frames:v 2000 -pix_fmt rgb8 "$work/2000x1mp.gif"
ff -f lavfi -i "testsrc2=size=4096x4096:rate=1" -frames:v 1 "$work/16mp.webp"

# Seconds on the clock, processor seconds (user and system, with the children's), peak
# kilobytes and exit status of one command, through GNU time.
measure() {
  /usr/bin/time -f "%e %U %S %M %x" -o "$work/time" "$@" >/dev/null 2>&1 || true
  tail -1 "$work/time" | awk '{ print $1, $2 + $3, $4, $5 }'
}

# The processor time the conversion gives a run: 10 s plus 50 million source pixels a
# second; four times that on the clock.
limit() { python3 -c "print(10 + $1 / 50e6)"; }

printf '%-16s %10s %12s %10s %10s %14s\n' file "zt3tool s" "processor s" "ffmpeg s" "limit" "limit/processor"
for case in "100mp.png 100000000" "100mp.jpg 100000000" "2000x1mp.gif 2000000000"; do
  set -- $case
  read -r ours processor _ < <(measure "$zt3tool" --prepare "$work/$1" "$work/o.bin" "$work/o.gif")
  read -r peer _ < <(measure ffmpeg -nostdin -loglevel error -i "$work/$1" -f null -)
  allowed=$(limit "$2")
  python3 -c "print(f'{\"$1\":<16} {$ours:>10.2f} {$processor:>12.2f} {$peer:>10.2f} {$allowed:>10.1f} {$allowed / $processor:>14.1f}')"
done

cpu=$(python3 -c "import os; print(min(os.sched_getaffinity(0)))")
allowed=$(limit $((4096 * 4096)))
# One conversion of the WebP on that processor: its figures, named by `$1`.
pinned() {
  read -r clock processor _ status < <(measure taskset -c "$cpu" "$2" --prepare "$work/16mp.webp" "$work/o.bin" "$work/o.gif")
  python3 -c "print(f'16mp.webp, $1: {$clock:.2f} s on the clock, {$processor:.2f} s processor, exit $status')"
}
python3 -c "print(f'limits of 16mp.webp: {$allowed:.1f} s processor, {4 * $allowed:.1f} s on the clock')"
pinned "processor $cpu alone" "$zt3tool"
for _ in $(seq 40); do
  taskset -c "$cpu" sh -c 'while :; do :; done' &
  loops+=($!)
done
pinned "processor $cpu with 40 busy loops" "$zt3tool"
[ -z "$earlier" ] || pinned "processor $cpu with 40 busy loops, earlier zt3tool" "$earlier"
kill "${loops[@]}"
loops=()

python3 "$here/../scripts/make-huge-chunk-pngs.py" "$work"
printf 'shopping list\n' >"$work/notes.txt"
read -r peerSeconds _ peerKB _ < <(measure "$zt3tool" --prepare "$work/notes.txt" "$work/o.bin" "$work/o.gif")
echo "peer: refusing a text file: $peerSeconds s, $((peerKB / 1024)) MB"
for kind in zTXt tEXt iTXt sCAL sPLT pCAL; do
  read -r seconds _ kb _ < <(measure "$zt3tool" --prepare "$work/huge_${kind}_chunk.png" "$work/o.bin" "$work/o.gif")
  python3 -c "print(f'huge_${kind}_chunk.png: {$seconds:.2f} s, {$kb / 1024:.0f} MB, memory / peer {$kb / $peerKB:.2f}')"
done
