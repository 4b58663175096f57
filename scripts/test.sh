#!/usr/bin/env bash
# Builds everything with warnings as errors and runs all tests (window tests headless).
# Usage: scripts/test.sh [--sanitize]   (--sanitize: AddressSanitizer + UBSan build of the tests)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

build=build/dev
flags=(-DCMAKE_BUILD_TYPE=Debug -DNIMBRA_WERROR=ON -DNIMBRA_BUILD_TESTS=ON -DNIMBRA_BUILD_GUI=ON
       -DNIMBRA_BUILD_BENCHMARKS=OFF -DNIMBRA_SANITIZE=OFF)
if [[ "${1:-}" == "--sanitize" ]]; then
  build=build/asan
  flags+=(-DNIMBRA_SANITIZE=ON)  # the later setting wins
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi
cmake -S . -B "$build" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$(nproc)"
