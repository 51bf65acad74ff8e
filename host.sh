#!/bin/bash
# Hosts a Starlane game without a BBS, on this machine's loopback interface:
# telnet on port 2323 and the browser on http://127.0.0.1:8023/, both served
# by one SLFRONT listening server, which logs each caller in, takes a free
# node and starts SL2 on it. Ctrl-C stops the hosting; the games in progress
# are hung up (each player is saved as at a hang-up).
#
# Builds the programs when needed, installs the Debian packages it needs
# (as root; otherwise it names them), fetches the page's terminal from npm
# once, and keeps the game in hostgame/ (made on the first run by SLRI in
# network mode). Settings, from the environment:
#   STARLANE_NODES=4         callers playing at once
#   STARLANE_MINUTES=60      minutes of one call (SL2.DAT item 4 caps it)
#   STARLANE_TELNET_PORT=2323, STARLANE_WEB_PORT=8023 (0: a free port, which
#                            SLFRONT names when it listens)
#   STARLANE_TELNET_UTF8=1   telnet callers get UTF-8 (a terminal's telnet
#                            command) instead of CP437 (BBS telnet clients)
#   STARLANE_ADDRESS=127.0.0.1  the address to listen on (see the README
#                            before opening the game to the network)
#   STARLANE_FRONT_OPTIONS   more SLFRONT options, e.g. "/LOGON=60 /PERADDRESS=8"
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

# Both ports must be free: nothing may answer on them already.
port_in_use() {
  local host="$1"
  [[ "$host" == 0.0.0.0 || "$host" == "::" ]] && host=127.0.0.1
  (exec 3<>"/dev/tcp/$host/$2") 2>/dev/null
}
for port in "$telnet_port" "$web_port"; do
  if [[ "$port" != 0 ]] && port_in_use "$address" "$port"; then
    echo "host.sh: port $port on $address is in use by another program; choose another with" \
      "STARLANE_TELNET_PORT or STARLANE_WEB_PORT, or stop that program." >&2
    exit 1
  fi
done
if [[ "$telnet_port" == "$web_port" && "$telnet_port" != 0 ]]; then
  echo "host.sh: the telnet and web ports must differ (both are $telnet_port)." >&2
  exit 1
fi

. "$root/packages.sh"
install_missing_packages g++ cmake make pkg-config libsodium-dev libgraphviz-dev libboost-dev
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

# The shipped screens and texts, only where the game has none: the sysop's
# own edits of them are kept.
mkdir -p "$game"
for shipped in "$root"/data/*.DAT "$root"/data/*.DOC "$root"/data/*.SL2; do
  [[ -e "$game/$(basename "$shipped")" ]] || cp "$shipped" "$game/"
done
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

listen_at="$address"
[[ "$address" == *:* ]] && listen_at="[$address]"
front=("$game/SLFRONT" "/TELNET=$listen_at:$telnet_port" "/WEB=$listen_at:$web_port" "/SITE=$site"
  "/NODES=$nodes" "/MINUTES=$minutes")
# Telnet callers get CP437 unless asked; the browser always gets UTF-8.
[[ "${STARLANE_TELNET_UTF8:-0}" == 1 ]] && front+=(/U)
# shellcheck disable=SC2206  # the extra options are words on purpose
[[ -n "${STARLANE_FRONT_OPTIONS:-}" ]] && front+=(${STARLANE_FRONT_OPTIONS})

echo "Starlane is hosted from $game ($nodes nodes, $minutes minutes a call):"
# Port 0 asks for a free port: SLFRONT names the one it took when it starts.
shown_telnet="$telnet_port" shown_web="$web_port"
[[ "$telnet_port" == 0 ]] && shown_telnet="<the telnet port SLFRONT names below>"
[[ "$web_port" == 0 ]] && shown_web="<the web port SLFRONT names below>"
echo "  telnet $address $shown_telnet"
echo "  http://$listen_at:$shown_web/"
echo "  http://$listen_at:$shown_web/sysop (the sysop's page: any user name and the editor password)"
echo "The log of log-ins and refusals: $game/SLFRONT.LOG. Press Ctrl-C to stop."
cd "$game"
exec "${front[@]}"
