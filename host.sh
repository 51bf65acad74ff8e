#!/bin/bash
# Hosts a Starlane game without a BBS, on this machine's loopback interface:
# telnet on port 2323 (socat) and the browser on http://127.0.0.1:8023/
# (websocketd). Each connection gets its own SLFRONT, which logs the player
# in, takes a free node and starts SL2 on it. Ctrl-C stops the hosting;
# games in progress end when their callers leave.
#
# Builds the programs when needed, installs the Debian packages it needs
# (as root; otherwise it names them), fetches the page's terminal from npm
# once, and keeps the game in hostgame/ (made on the first run by SLRI in
# network mode). Settings, from the environment:
#   STARLANE_NODES=4         callers playing at once
#   STARLANE_MINUTES=60      minutes of one call (SL2.DAT item 4 caps it)
#   STARLANE_TELNET_PORT=2323, STARLANE_WEB_PORT=8023
#   STARLANE_TELNET_UTF8=1   telnet callers get UTF-8 (a terminal's telnet
#                            command) instead of CP437 (BBS telnet clients)
#   STARLANE_ADDRESS=127.0.0.1  the address to listen on (see the README
#                            before opening the game to the network)
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
game="$root/hostgame"
bin="$root/build/bin"
site="$root/build/web-site"
nodes="${STARLANE_NODES:-4}"
minutes="${STARLANE_MINUTES:-60}"
address="${STARLANE_ADDRESS:-127.0.0.1}"
telnet_port="${STARLANE_TELNET_PORT:-2323}"
web_port="${STARLANE_WEB_PORT:-8023}"

. "$root/packages.sh"
install_missing_packages g++ cmake make pkg-config libsodium-dev libgraphviz-dev socat websocketd
command -v npm >/dev/null || install_missing_packages npm

echo "Building Starlane..."
cmake -S "$root" -B "$root/build" -DSTARLANE_TESTS=OFF >/dev/null
cmake --build "$root/build" -j "$(nproc 2>/dev/null || echo 2)" --target SL2 SLRI SLMAINT SLEDIT SLFRONT >/dev/null

# The page, with its terminal beside it: nothing is loaded from elsewhere.
"$root/front/vendor_web.sh" "$root/build/web-vendor"
rm -rf "$site"
mkdir -p "$site"
cp -r "$root"/front/web/. "$site"/
cp -r "$root/build/web-vendor/xterm" "$site"/

mkdir -p "$game"
cp "$root"/data/*.DAT "$root"/data/*.DOC "$root"/data/*.SL2 "$game"/
if [[ ! -f "$game/SLDATA.DAT" ]]; then
  password="${STARLANE_EDITOR_PASSWORD:-$(head -c 12 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 12)}"
  [[ -n "${STARLANE_EDITOR_PASSWORD:-}" ]] || echo "New game. The editor password is: $password (it is not kept anywhere)"
  # continue password players top-ten idle aliases minutes type info external network
  printf '%s\n' y "$password" 100 SL2RANK.DAT 5 N "$minutes" 8 DOOR32.SYS N Y |
    (cd "$game" && "$bin/SLRI" >SLRI.LOG) ||
    { echo "SLRI failed; see $game/SLRI.LOG" >&2; exit 1; }
fi
# The programs sit beside the game, where SL2 finds SLMAINT and SLEDIT.
for program in SL2 SLMAINT SLRI SLFRONT SLEDIT; do
  [[ -x "$bin/$program" ]] && install -m 755 "$bin/$program" "$game/"
done

front=("$game/SLFRONT" "/NODES=$nodes" "/MINUTES=$minutes")
cd "$game"
children=()
stop() {
  trap - INT TERM EXIT
  # Each server leads its own process group: the callers it serves end with it.
  for pid in "${children[@]}"; do kill -- "-$pid" 2>/dev/null || kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap stop INT TERM EXIT

# telnet: one SLFRONT per connection, on a socket, so it speaks telnet.
telnet_front=("${front[@]}")
[[ "${STARLANE_TELNET_UTF8:-0}" == 1 ]] && telnet_front+=(/U)
# Connections beyond four for each node are not taken at all (each log-in
# costs memory for the password hash); the others hear when the house is full.
# Both servers run in sessions of their own, without this terminal: a game
# started under them would otherwise take it as the sysop's console (raw,
# showing every caller's screen, Ctrl-C a sysop key).
setsid socat "TCP-LISTEN:$telnet_port,bind=$address,reuseaddr,fork,max-children=$((nodes * 4))" "EXEC:${telnet_front[*]}" &
children+=($!)
# The browser: the page, and one SLFRONT per WebSocket, with UTF-8 output.
setsid websocketd --address="$address" --port="$web_port" --binary=true --sameorigin=true --maxforks=$((nodes * 4)) \
  --staticdir="$site" \
  --loglevel=error "${front[@]}" /U &
children+=($!)

echo "Starlane is hosted from $game ($nodes nodes, $minutes minutes a call):"
echo "  telnet $address $telnet_port"
echo "  http://$address:$web_port/"
echo "Press Ctrl-C to stop."
wait -n "${children[@]}" || true
