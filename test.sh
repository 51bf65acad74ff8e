#!/bin/bash
# Builds Starlane with the address and undefined-behaviour sanitizers and runs every test.
# On a fresh Debian machine it first installs the packages the build and the tests need.
set -euo pipefail
cd "$(dirname "$0")"

. ./packages.sh
install_missing_packages g++ cmake make pkg-config libgtest-dev libgmock-dev libbenchmark-dev libsodium-dev libgraphviz-dev faketime \
  libxml2-dev libboost-dev nlohmann-json3-dev chromium telnet fail2ban openssh-server strace
# npm fetches the browser page's terminal; a Node.js that brings its own npm needs no package.
command -v npm >/dev/null || install_missing_packages npm

jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake -S . -B build-test -DSTARLANE_SANITIZE=ON -DSTARLANE_WERROR=ON -DSTARLANE_BENCHMARKS=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-test -j "$jobs"
front/vendor_web.sh build-test/web-vendor
ctest --test-dir build-test --output-on-failure -j "$jobs" --timeout 300
