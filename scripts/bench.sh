#!/usr/bin/env bash
# Builds the benchmarks (release) and runs them one after another: the readers (Google
# Benchmark; arguments go to it), the command-line decoder, then the window headless.
# NIMBRA_BENCH_BUILD picks the build folder (default build/bench).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${NIMBRA_BENCH_BUILD:-build/bench}"
scripts/setup.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNIMBRA_BUILD_TESTS=OFF \
      -DNIMBRA_BUILD_BENCHMARKS=ON -DNIMBRA_BUILD_GUI=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
echo "== readers (50,000-frame captures) =="
"$build"/bin/readers_bench --benchmark_counters_tabular=true "$@"
echo
echo "== command-line decoder =="
"$build"/bin/cli_bench
echo
echo "== window (offscreen) =="
QT_QPA_PLATFORM=offscreen "$build"/bin/window_bench
