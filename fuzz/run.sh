#!/usr/bin/env bash
# Builds every libFuzzer target with clang-14 (the whole build instrumented, under
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs them for a total number of
# inputs, shared out between the targets; prints the inputs run and the crashes found.
# Usage: fuzz/run.sh <build folder> [total inputs, default 10000000] [jobs per target, default 2]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?build folder}; total=${2:-10000000}; jobs=${3:-2}
if ! command -v clang++-14 >/dev/null || ! ls /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  apt-get install -y clang-14 libclang-rt-14-dev
fi
instrument="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer"
cmake -S "$here" -B "$build" -DZT3_FUZZ=ON -DZT3_TESTS=OFF -DZT3_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_C_FLAGS="$instrument" -DCMAKE_CXX_FLAGS="$instrument" >/dev/null
# name and share of the total, in percent: the fast byte readers get more.
targets=(MediaRecognitionFuzz:40 CommandLineFuzz:30 HeifSizeFuzz:30)
cmake --build "$build" --target MediaRecognitionFuzz CommandLineFuzz HeifSizeFuzz -j"${FUZZ_BUILD_JOBS:-3}"

seeds="$build/fuzz-seeds"; rm -rf "$seeds"; mkdir -p "$seeds"/{media,heif,command}
ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc=size=16x8:rate=10:duration=0.3 -f gif "$seeds/media/anim.gif"
ffmpeg -hide_banner -loglevel error -y -f lavfi -i color=c=red:size=4x4 -frames:v 1 -f gif "$seeds/media/still.gif"
ffmpeg -hide_banner -loglevel error -y -f lavfi -i color=c=red:size=4x4 -frames:v 2 -c:v libwebp_anim "$seeds/media/anim.webp"
printf '\0\0\0\x18ftypheic\0\0\0\0mif1heic' > "$seeds/media/start.heic"
ffmpeg -hide_banner -loglevel error -y -f lavfi -i color=c=blue:size=64x32 -frames:v 1 "$seeds/heif/source.png"
heif-enc -q 50 -o "$seeds/heif/small.heic" "$seeds/heif/source.png" >/dev/null
rm "$seeds/heif/source.png"
cp "$seeds/media/start.heic" "$seeds/heif/"
printf -- '--transform\0in.bin\0out.bin\0+2\0st7735-096' > "$seeds/command/transform"
printf -- '--prepare\0a.gif\0./a.gif\0p.gif' > "$seeds/command/prepare-same"
printf -- '--prepare\0/tmp/../tmp/x\0y\0/tmp/x\0st7735-096' > "$seeds/command/prepare-dots"

declare -A corpus=([MediaRecognitionFuzz]=media [HeifSizeFuzz]=heif [CommandLineFuzz]=command)
logs="$build/fuzz-logs"; rm -rf "$logs"; mkdir -p "$logs"
for entry in "${targets[@]}"; do
  name=${entry%%:*}; share=${entry##*:}
  runs=$(( total * share / 100 / jobs + 1 ))
  work="$build/fuzz-corpus/$name"; mkdir -p "$work"
  for job in $(seq 1 "$jobs"); do
    (cd "$build" && "./bin/$name" -runs="$runs" -max_len=8192 -timeout=10 -rss_limit_mb=2048 -seed="$job" \
      -print_final_stats=1 -artifact_prefix="$logs/crash-$name-" "$work" "$seeds/${corpus[$name]}" \
      > "$logs/$name-$job.log" 2>&1) &
  done
done
wait
for entry in "${targets[@]}"; do
  name=${entry%%:*}
  count=$(cat "$logs/$name"-*.log | awk '/stat::number_of_executed_units/ { total += $2 } END { print total + 0 }')
  echo "$name: $count inputs"
done
cat "$logs"/*.log | awk '/stat::number_of_executed_units/ { total += $2 } END { print "inputs run:", total + 0 }'
crashes=$(find "$logs" -name 'crash-*' | wc -l) # crashes, timeouts and memory overruns alike
echo "crashes found: $crashes"
[ "$crashes" -eq 0 ]
