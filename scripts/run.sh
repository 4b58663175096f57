#!/usr/bin/env bash
# Builds the window program (release) and starts it; arguments are capture files to load. The
# program runs in the folder the script was started from, so relative capture paths work and
# pictures land there.
set -euo pipefail
here=$PWD
cd "$(dirname "$0")/.."
root=$PWD
scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DNIMBRA_BUILD_TESTS=OFF -DNIMBRA_BUILD_GUI=ON >/dev/null
cmake --build build/release -j "$(nproc)"
cd "$here"
exec "$root"/build/release/bin/nimbra-decoder "$@"
