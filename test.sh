#!/bin/bash
# Builds Starlane with the address and undefined-behaviour sanitizers and runs every test.
# On a fresh Debian machine it first installs the packages the build and the tests need.
set -euo pipefail
cd "$(dirname "$0")"

packages=(g++ cmake make pkg-config libgtest-dev libgmock-dev libbenchmark-dev libsodium-dev faketime)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  if [[ $(id -u) -eq 0 ]]; then
    echo "Installing: ${missing[*]}"
    apt-get install -y "${missing[@]}" >/dev/null 2>&1 ||
      { apt-get update >/dev/null && apt-get install -y "${missing[@]}" >/dev/null; }
  else
    echo "Missing Debian packages: ${missing[*]}" >&2
    echo "Install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
fi

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build-test -DSTARLANE_SANITIZE=ON -DSTARLANE_BENCHMARKS=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-test -j "$jobs"
ctest --test-dir build-test --output-on-failure -j "$jobs" --timeout 300
