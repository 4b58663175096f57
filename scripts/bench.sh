#!/usr/bin/env bash
# Builds the benchmarks (release) and runs them, printing one table.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DNIMBRA_BUILD_TESTS=OFF \
      -DNIMBRA_BUILD_BENCHMARKS=ON -DNIMBRA_BUILD_GUI=ON >/dev/null
cmake --build build/bench -j "$(nproc)"
build/bench/bin/readers_bench --benchmark_counters_tabular=true "$@"
