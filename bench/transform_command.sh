#!/usr/bin/env bash
# Times `zt3tool --transform` as a whole command (start, read, transform, atomic write,
# exit) against `cp` of the same 921,600-byte file, and prints the ratio of the means.
#   bench/transform_command.sh [build folder]      (default: build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
tool="$(realpath "${1:-build/release}")/bin/zt3tool"
[ -x "$tool" ] || { echo "error: $tool is missing; build first" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "error: hyperfine is missing (apt install hyperfine)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head -c 921600 /dev/urandom >"$work/in.bin"

hyperfine -N --warmup 10 --min-runs 200 --export-json "$work/times.json" \
  -n "zt3tool --transform (rotate180)" "$tool --transform $work/in.bin $work/out.bin 1" \
  -n "cp" "cp $work/in.bin $work/copy.bin"

python3 - "$work/times.json" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
tool, copy = results["zt3tool --transform (rotate180)"], results["cp"]
print(f"zt3tool --transform: mean {tool['mean'] * 1e3:.2f} ms, min {tool['min'] * 1e3:.2f} ms")
print(f"cp:                  mean {copy['mean'] * 1e3:.2f} ms, min {copy['min'] * 1e3:.2f} ms")
print(f"ratio zt3tool/cp: {tool['mean'] / copy['mean']:.2f} (means), {tool['min'] / copy['min']:.2f} (minima)")
PY
