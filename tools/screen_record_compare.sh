#!/bin/bash
# Records every command's screens with the tree's screen_record and compares
# them byte for byte with a recording made before (screen_record BASELINE-DIR
# on the tree before the change). Usage:
#   tools/screen_record_compare.sh BASELINE-DIR [BUILD-DIR]
# BUILD-DIR (default build-test) is configured when it is not yet, and the
# recorder is built in it. Exits 0 when every file is the same; otherwise
# names the files that differ and where each first differs, and keeps the
# new recording for a closer look (diff, cmp -l, or cat -v of both).
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -ge 1 ] || { echo "usage: $0 BASELINE-DIR [BUILD-DIR]" >&2; exit 2; }
baseline=$1
build=${2:-build-test}
[ -d "$baseline" ] || { echo "no recording in $baseline" >&2; exit 2; }
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DSTARLANE_SANITIZE=ON -DSTARLANE_WERROR=ON \
  -DSTARLANE_BENCHMARKS=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build" -j "${JOBS:-6}" --target screen_record >/dev/null
new=$(mktemp -d "${TMPDIR:-/tmp}/screen_record.XXXXXX")
status=0
"$build/bin/screen_record" "$new" || status=$?
if diff -rq "$baseline" "$new" >/dev/null; then
  echo "same screens as $baseline"
  rm -rf "$new"
  exit "$status"
fi
echo "screens differ from $baseline (new recording kept in $new):"
diff -rq "$baseline" "$new" | while read -r line; do
  echo "  $line"
  set -- $line
  if [ "$1" = Files ]; then cmp "$2" "$4" 2>&1 | sed 's/^/    /' || true; fi
done
exit 1
