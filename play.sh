#!/bin/bash
# Plays Starlane at this terminal as the local sysop.
#
# Builds the programs when needed, keeps the game in gamedir/ (made on the
# first run with a new galaxy from SLRI) and starts SL2 there in local mode;
# SL2 asks for your first and last name. Running it again continues the same
# game. Extra arguments go to SL2 (for example /N for plain screens).
#
# The editor password of a new game is $STARLANE_EDITOR_PASSWORD, or a random
# one shown once when the game is made.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
game="$root/gamedir"
bin="$root/build/bin"

build() {
  . "$root/packages.sh"
  install_missing_packages g++ cmake make pkg-config libsodium-dev libgraphviz-dev libboost-dev
  # Playing needs only the programs; the tests are built by test.sh.
  cmake -S "$root" -B "$root/build" -DSTARLANE_TESTS=OFF >/dev/null
  local targets=(SL2 SLMAINT SLRI)
  local available
  available="$(cmake --build "$root/build" --target help)"
  for optional in SLEDIT; do
    grep -qw "$optional" <<<"$available" && targets+=("$optional")
  done
  cmake --build "$root/build" -j "$(nproc 2>/dev/null || echo 2)" --target "${targets[@]}" >/dev/null
}

# A new galaxy: the answers of SLRI's dialogue, one a line.
initialize() {
  local password="${STARLANE_EDITOR_PASSWORD:-}"
  if [[ -z "$password" ]]; then
    password="$(head -c 12 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 12)"
    echo "New game. The editor password is: $password"
    echo "Note it: it is not kept anywhere."
    [[ -t 0 ]] && read -r -p "Press Enter to start the game... "
  fi
  # The daily maintenance is left to the game: the first visit of a day
  # runs SLMAINT, so the dock sells fighters from the first day on.
  #      continue password    players top-ten     idle aliases minutes type info     GMon external    network
  printf '%s\n' y "$password" 50 SL2RANK.DAT 10 N 60 0 MESSAGES N N N |
    (cd "$game" && "$bin/SLRI" >SLRI.LOG) ||
    { echo "SLRI failed; see $game/SLRI.LOG" >&2; exit 1; }
}

echo "Building Starlane..."
build
mkdir -p "$game"
# The screens and texts of the game, as installed; the game's own files stay.
cp "$root"/data/*.DAT "$root"/data/*.DOC "$root"/data/*.SL2 "$game"/
[[ -f "$game/SLDATA.DAT" ]] || initialize
cd "$game"
exec "$bin/SL2" /L /G "$@"
