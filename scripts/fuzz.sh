#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) and runs each for SECONDS on its seed corpus.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]   (default 25 s, every target)
# A finding stops the script with exit 1; the crashing input is left in build/fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --fuzz
seconds=${1:-25}
shift || true

CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DNIMBRA_FUZZ=ON -DNIMBRA_BUILD_GUI=OFF -DNIMBRA_BUILD_TESTS=OFF >/dev/null
cmake --build build/fuzz -j "$(nproc)"

targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  mapfile -t targets < <(cd build/fuzz/bin && ls fuzz_* | sort)
fi
mkdir -p build/fuzz/findings
status=0
for t in "${targets[@]}"; do
  log=build/fuzz/findings/$t.log
  if build/fuzz/bin/"$t" -max_total_time="$seconds" -rss_limit_mb=4096 -print_final_stats=1 \
       -artifact_prefix=build/fuzz/findings/"$t"- >"$log" 2>&1; then
    runs=$(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -Eo '[0-9]+$' || echo "?")
    echo "$t: $runs runs in ${seconds}s, no finding"
  else
    echo "$t: FINDING (see $log)"
    tail -n 30 "$log"
    status=1
  fi
done
exit $status
