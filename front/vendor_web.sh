#!/bin/bash
# Puts the browser page's terminal (npm @xterm/xterm) into DIR/xterm, so that
# the page loads no code from anywhere but its own host. Run by host.sh and
# test.sh; does nothing when the files are there.
set -euo pipefail
dir="${1:?usage: vendor_web.sh DIR}"
version=6.0.0
[[ -f "$dir/xterm/xterm.js" && -f "$dir/xterm/xterm.css" && "$(cat "$dir/xterm/VERSION" 2>/dev/null)" == "$version" ]] && exit 0
command -v npm >/dev/null || { echo "vendor_web.sh: npm is needed (apt-get install npm)" >&2; exit 1; }
mkdir -p "$dir/npm" "$dir/xterm"
npm install --prefix "$dir/npm" --no-audit --no-fund --no-save --silent "@xterm/xterm@$version" >/dev/null
cp "$dir/npm/node_modules/@xterm/xterm/lib/xterm.js" "$dir/npm/node_modules/@xterm/xterm/css/xterm.css" \
   "$dir/npm/node_modules/@xterm/xterm/LICENSE" "$dir/xterm/"
echo "$version" >"$dir/xterm/VERSION"
