#!/usr/bin/env bash
# Builds the Debian package (release, installed under /usr) with CPack from the install rules.
# Prints the package's path on the last line. NIMBRA_PACKAGE_BUILD picks the build folder
# (default build/package).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${NIMBRA_PACKAGE_BUILD:-build/package}"
scripts/setup.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNIMBRA_BUILD_TESTS=OFF \
      -DNIMBRA_BUILD_GUI=ON -DNIMBRA_BUILD_BENCHMARKS=OFF -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build" -j "$(nproc)"
rm -f "$build"/nimbra_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$PWD/$build"/nimbra_*.deb
