# Sourced by the install tests: a temporary folder with a home of its own (HOME
# and the XDG variables point into it), a prefix to install into, and helpers
# to install the build and run the game from an unrelated working directory.
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi
set -uo pipefail

build=${VELOX_BUILD_DIR:?VELOX_BUILD_DIR must name the build tree}
work=$(mktemp -d)
pid=
trap 'kill $pid 2>/dev/null; rm -rf "$work"' EXIT

export VELOX_AUTOSTART=1 VELOX_OPEN_URL=0 ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy
unset VELOX_LEVEL VELOX_TRACE
prefix=$work/prefix
home=$work/home
elsewhere=$work/elsewhere
mkdir -p "$home" "$elsewhere"
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data
export XDG_PICTURES_DIR=$home/pictures
config=$XDG_CONFIG_HOME/halcyra

fail() {
    echo "FAIL: $*" >&2
    for log in "$work"/*.log; do
        [ -f "$log" ] && { echo "--- $log"; tail -n 40 "$log"; } >&2
    done
    exit 1
}

install_game() {
    cmake --install "$build" --prefix "$prefix" > "$work/install.log" 2>&1 ||
        fail "cmake --install failed"
}

source "$(dirname "${BASH_SOURCE[0]}")/../../common/instance_guard.sh"

# run_game EXECUTABLE TRACE [menu]: runs the game from $elsewhere until it
# leaves through "exit": after 30 frames, or with "menu" as a player does, by
# skipping the logo with Enter and pressing Escape in the main menu. A start
# that met another running copy (it ends at once) is tried again once the guard
# is free. Fails unless the game ended normally after its exit frame.
run_game() {
    local executable=$1 trace=$2 how=${3:-frames} status
    for attempt in 1 2 3 4 5; do
        for _ in $(seq 600); do
            guard_taken || break
            sleep 0.1
        done
        : > "$trace"
        if [ "$how" = menu ]; then
            (cd "$elsewhere" && exec env VELOX_TRACE="$trace" SDL_VIDEODRIVER=x11 \
                timeout 100 "$executable" >> "$work/stdout.log" 2>> "$work/stderr.log") &
            pid=$!
            leave_through_menu "$trace"
            wait $pid
            status=$?
            pid=
        else
            (cd "$elsewhere" && VELOX_TRACE=$trace VELOX_EXIT_AFTER_FRAMES=30 \
                timeout 100 "$executable" >> "$work/stdout.log" 2>> "$work/stderr.log")
            status=$?
        fi
        grep -q '^exit in frame' "$trace" && break
        grep -q '^Can.t create window' "$trace" && break
        echo "attempt $attempt: the game ended before its first frame" >> "$work/stderr.log"
    done
    [ "$status" -eq 0 ] || fail "the game ended with status $status"
    grep -q '^exit in frame' "$trace" || fail "the game did not run to its exit frame"
}

# Waits up to 30 s for a line of the trace; fails if the game ends first.
# Returns 1 at once when the game ended before its first frame (another copy
# held the guard), so that the start is tried again.
await_trace() {
    local trace=$1 line=$2
    for _ in $(seq 300); do
        grep -qxF -- "$line" "$trace" && return 0
        if ! kill -0 "$pid" 2>/dev/null; then
            grep -q '^screen ' "$trace" && fail "the game ended while waiting for: $line"
            return 1
        fi
        sleep 0.1
    done
    fail "missing trace line: $line"
}

# The player's way out: Enter skips the logo, Escape in the main menu quits.
leave_through_menu() {
    local trace=$1 wid=
    await_trace "$trace" "screen logo" || return 0
    wid=$(xdotool search --onlyvisible --name '^Halcyra$' 2>/dev/null | head -1)
    [ -n "$wid" ] || fail "no game window"
    xdotool windowfocus --sync "$wid"
    xdotool key Return
    await_trace "$trace" "screen flow: menus ready" || return 0
    xdotool key Escape
}

# Every file under a folder with its size and modification time, sorted.
listing() { find "$1" -printf '%p %s %T@\n' | sort; }
