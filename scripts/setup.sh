#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the window need, when any is missing.
# Usage: scripts/setup.sh [--fuzz]   (--fuzz adds clang and its libFuzzer runtime)
set -euo pipefail

packages=(build-essential cmake ninja-build pkgconf qt6-base-dev libqcustomplot-dev
          libqcustomplot2.1-qt6 libgtest-dev libbenchmark-dev xvfb xauth fonts-dejavu-core
          libcli11-dev nlohmann-json3-dev libsqlite3-dev desktop-file-utils file
          libmicrohttpd-dev libcurl4-openssl-dev libjs-dygraphs chromium chromium-driver
          python3-selenium help2man qt6-svg-dev)
if [[ "${1:-}" == "--fuzz" ]]; then
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  sudo apt-get update -qq
  sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
