#!/bin/bash
# Plays Starlane at this terminal as the local sysop.
#
# Builds the programs when needed, keeps the game in gamedir/ (made on the
# first run with a new galaxy from SLRI) and starts SL2 there in local mode;
# SL2 asks for your first and last name. Running it again continues the same
# game. Extra arguments go to SL2 (for example /N for plain screens).
#
# The editor password of a new game is $STARLANE_EDITOR_PASSWORD, or a random
# one shown when the game is made (and again when that first game ends).
# $STARLANE_PROGRAMS names a directory of programs already built to play
# with instead (nothing is built), $STARLANE_GAME_DIR another game directory.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
game="${STARLANE_GAME_DIR:-$root/gamedir}"
bin="${STARLANE_PROGRAMS:-$root/build/bin}"
new_password=""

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

# Waits until a line is typed at the terminal without taking it from the
# game: an Enter alone is taken, anything else typed (at the pause or before
# it: the player's name) stays in the terminal for SL2 to read.
wait_for_enter() {
  printf '%s' "Press Enter to start the game... "
  perl -e '
    vec(my $in = "", 0, 1) = 1;
    select($in, undef, undef, undef);   # a whole line has been typed
    my $count = pack("L", 0);
    ioctl(STDIN, 0x541B, $count) or exit 0;   # FIONREAD: the bytes waiting
    sysread(STDIN, my $enter, 1) if unpack("L", $count) == 1;'
}

# A new galaxy: the answers of SLRI's dialogue, one a line.
initialize() {
  local password="${STARLANE_EDITOR_PASSWORD:-}"
  if [[ -z "$password" ]]; then
    password="$(head -c 12 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 12)"
    new_password="$password"
    echo "New game. The editor password is: $password"
    echo "Note it: it is not kept anywhere."
    if [[ -t 0 ]]; then wait_for_enter; fi
  fi
  # The daily maintenance is left to the game: the first visit of a day
  # runs SLMAINT, so the dock sells fighters from the first day on.
  #      continue password    players top-ten     idle aliases minutes type info     GMon external    network
  printf '%s\n' y "$password" 50 SL2RANK.DAT 10 N 60 0 MESSAGES N N N |
    (cd "$game" && "$bin/SLRI" >SLRI.LOG) ||
    { echo "SLRI failed; see $game/SLRI.LOG" >&2; exit 1; }
}

if [[ -z "${STARLANE_PROGRAMS:-}" ]]; then
  echo "Building Starlane..."
  build
fi
mkdir -p "$game"
# The screens and texts of the game, as installed; the game's own files stay.
cp "$root"/data/*.DAT "$root"/data/*.DOC "$root"/data/*.SL2 "$game"/
[[ -f "$game/SLDATA.DAT" ]] || initialize
cd "$game"
[[ -z "$new_password" ]] && exec "$bin/SL2" /L /G "$@"
# The first visit of a new game: its password once more when it ends, in
# case the game's screens came before it could be noted.
status=0
"$bin/SL2" /L /G "$@" || status=$?
echo "The editor password of this game is: $new_password"
exit "$status"
