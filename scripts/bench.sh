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
# Against gr-satellites reading the same KISS file, when it is installed (Debian's
# gr-satellites and gnuradio packages); NIMBRA_BENCH_HUGE=1 adds a 1 GiB random capture.
cli_args=()
command -v gr_satellites >/dev/null && cli_args+=(--gr-satellites)
[[ "${NIMBRA_BENCH_HUGE:-0}" == 1 ]] && cli_args+=(--huge)
"$build"/bin/cli_bench "${cli_args[@]}"
echo
echo "== window (offscreen) =="
QT_QPA_PLATFORM=offscreen "$build"/bin/window_bench
# NIMBRA_BENCH_MILLION=1 adds the window on one 1,000,000-frame KISS capture (load and memory).
if [[ "${NIMBRA_BENCH_MILLION:-0}" == 1 ]]; then
  QT_QPA_PLATFORM=offscreen "$build"/bin/window_bench --only kiss --frames 1000000 --reps 1
fi
echo
echo "== station archive (adding, range loads, what --archive adds to a load) =="
"$build"/bin/archive_bench
echo
echo "== chart (time axis on a million records, exports of 50,000) =="
QT_QPA_PLATFORM=offscreen "$build"/bin/chart_bench
echo
echo "== passes of a million-frame archive =="
"$build"/bin/passes_bench
