#!/usr/bin/env bash
# Builds the media recognition fuzzer with clang and runs it under AddressSanitizer.
# Usage: fuzz/run.sh <build folder> [runs per job] [jobs]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?build folder}; runs=${2:-250000}; jobs=${3:-4}
cmake -S "$here" -B "$build" -DZT3_FUZZ=ON -DZT3_TESTS=OFF -DZT3_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build "$build" --target MediaRecognitionFuzz -j4
corpus="$build/fuzz-corpus"; mkdir -p "$corpus"
# Seeds: real GIFs of a few shapes, and the start of a HEIC file.
ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc=size=16x8:rate=10:duration=0.3 -f gif "$corpus/seed-anim.gif"
ffmpeg -hide_banner -loglevel error -y -f lavfi -i color=c=red:size=4x4 -frames:v 1 -f gif "$corpus/seed-still.gif"
printf '\0\0\0\x18ftypheic\0\0\0\0mif1heic' > "$corpus/seed.heic"
cd "$build"
for job in $(seq 1 "$jobs"); do
  ./bin/MediaRecognitionFuzz -runs="$runs" -max_len=4096 -seed="$job" -print_final_stats=1 \
    -artifact_prefix="$build/crash-" "$corpus" > "fuzz-$job.log" 2>&1 &
done
wait
grep -h "stat::number_of_executed_units" fuzz-*.log | awk '{ total += $2 } END { print "inputs run:", total }'
ls "$build"/crash-* 2>/dev/null && exit 1 || echo "no crashes"
