#!/usr/bin/env bash
# Builds the window program (release) and starts it; arguments are capture files to load.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DNIMBRA_BUILD_TESTS=OFF -DNIMBRA_BUILD_GUI=ON >/dev/null
cmake --build build/release -j "$(nproc)"
exec build/release/bin/nimbra-decoder "$@"
