# Sourced by the integration tests that run the real program.
# Gives each test a private game directory: a copy of the executable and
# play.url beside a link to the built data, so files the game writes (Velox.cfg)
# land in the test's own folder.
set -uo pipefail

build=${VELOX_BUILD_DIR:?VELOX_BUILD_DIR must name the build tree}
built_game=$build/game
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export VELOX_AUTOSTART=1 VELOX_OPEN_URL=0 ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy
game=$work/game
mkdir -p "$game"
cp "$built_game/halcyra" "$built_game/play.url" "$game/"
ln -s "$built_game/Velox" "$game/Velox"

fail() {
    echo "FAIL: $*" >&2
    for log in "$work"/*.log; do
        [ -f "$log" ] && { echo "--- $log"; cat "$log"; } >&2
    done
    exit 1
}

# Milliseconds since the epoch.
now_ms() { date +%s%3N; }

source "$(dirname "${BASH_SOURCE[0]}")/instance_guard.sh"

# in_order FILE LINE...: every LINE occurs in FILE as a whole line, in this order.
in_order() {
    local file=$1 previous=0 number
    shift
    for line in "$@"; do
        number=$(grep -n -x -F -- "$line" "$file" | head -n 1 | cut -d: -f1)
        [ -n "$number" ] && [ "$number" -gt "$previous" ] || return 1
        previous=$number
    done
}
