#!/usr/bin/env bash
# Times the simulated gadget's whole animation write (3,600 pages) run bare against the
# same write under write-guard.py, as the workbench runs it, for the gadget's own speed, a
# slow gadget (3 ms a page, the slowest the tests use) and a tool that logs 20 MB first.
# Prints each mean and maximum, the guard's cost as a ratio, and how far the slowest write
# stays below the write deadline (60 s + 40 ms a page, src/devicelink/DeviceWrite.h).
#   bench/device_write.sh [build folder] [runs]      (defaults: build/release, 5)
set -euo pipefail
cd "$(dirname "$0")/.."
share="$(realpath "${1:-build/release}")/share/zt3tool"
runs=${2:-5}
[ -f "$share/vexa.py" ] && [ -f "$share/write-guard.py" ] || { echo "error: $share is incomplete; build first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head -c 921600 /dev/urandom >"$work/image.bin"

python3 - "$share" "$work" "$runs" <<'PY'
import os, statistics, subprocess, sys, time
share, work, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
os.environ["ZT3_SIM_DIR"] = os.path.join(work, "sim")
vexa = os.path.join(share, "vexa.py")
tool = ["python3", "-B", vexa, "--port", os.path.join(work, "sim", "ttyZT3"), "animation-write",
        os.path.join(work, "image.bin"), "--layout", "st7735-096", "--layout-backup",
        os.path.join(work, "backup.bin"), "--no-verify", "--yes", "--frame-interval-ms", "100"]
guarded = ["python3", "-B", os.path.join(share, "write-guard.py"), os.path.join(work, "record.json"), "264",
           os.path.join(work, "image.bin"), "--"] + tool
deadline = 60 + 3600 * 0.040

def timed(command):
    start = time.monotonic()
    subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   check=True)
    return time.monotonic() - start

slowest = 0
for name, options in (("fast", []), ("slow", ["--page-delay-ms", "3"]), ("chatty", ["--noise-mb", "20"])):
    subprocess.run(["python3", "-B", vexa, "sim", "plug"] + options, stdout=subprocess.DEVNULL, check=True)
    times = {"bare": [], "guarded": []}
    for _ in range(runs):  # interleaved, so that both meet the same machine load
        times["bare"].append(timed(tool))
        times["guarded"].append(timed(guarded))
    for kind, values in times.items():
        slowest = max(slowest, max(values))
        print(f"{name:7} {kind:8} mean {statistics.mean(values):6.2f} s  max {max(values):6.2f} s")
    print(f"{name:7} ratio guarded/bare {statistics.mean(times['guarded']) / statistics.mean(times['bare']):.2f}")
print(f"slowest write {slowest:.2f} s; deadline {deadline:.0f} s = {deadline / slowest:.1f} x the slowest")
PY
