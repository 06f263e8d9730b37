# Sourced by the tests that play the real game through its menus with the mouse
# and the keyboard (xdotool), after game_env.sh: a game folder of its own whose
# data folder is a folder of links (so Velox.cfg and records.dat land there),
# 800x600 (the window's pixels are the interface's) with mouse factor 1, and
# helpers that wait for trace lines and click interface elements by name with
# the desktop pointer. Set the extra settings in "$game/Velox.cfg" after sourcing.
rm "$game/Velox"
mkdir "$game/Velox"
for entry in "$built_game"/Velox/*; do
    case $(basename "$entry") in records.dat*) continue ;; esac
    ln -s "$entry" "$game/Velox/$(basename "$entry")"
done
cat > "$game/Velox.cfg" <<'CFG'
ScreenWidth 800
ScreenHeight 600
MusicVolume 0.50
SoundVolume 0.50
Mouse 0.00
Joystick 0
CFG

layouts=$built_game/Velox/Interface/800x600
[ -d "$layouts" ] || layouts=$(dirname "${BASH_SOURCE[0]}")/../../data/Velox/Interface/800x600
export SDL_VIDEODRIVER=x11
pid=
trace=
trap 'kill $pid 2>/dev/null; rm -rf "$work"' EXIT

# The centre of the first element of a name in an interface file: "x y".
centre_of() {
    awk -v want="$2" '
        /^\[[^/]/ { name = ""; x = y = w = h = 0 }
        /^name *=/ { sub(/^name *= */, ""); name = $0 }
        /^x *=/ { sub(/^x *= */, ""); x = $0 }
        /^y *=/ { sub(/^y *= */, ""); y = $0 }
        /^width *=/ { sub(/^width *= */, ""); w = $0 }
        /^height *=/ { sub(/^height *= */, ""); h = $0 }
        /^\[\// { if (name == want) { printf "%d %d\n", x + w / 2, y + h / 2; exit } }
    ' "$layouts/$1"
}

# expect_count N LINE [SECONDS]: waits (30 s by default) for the N-th
# occurrence of the exact line; a LINE ending in "*" matches its start.
expect_count() {
    local deadline=$(($(now_ms) + ${3:-30} * 1000)) count
    while [ "$(now_ms)" -lt $deadline ]; do
        if [ "${2: -1}" = "*" ]; then
            count=$(grep -c -- "^${2%\*}" "$trace")
        else
            count=$(grep -cxF -- "$2" "$trace")
        fi
        [ "$count" -ge "$1" ] && return 0
        kill -0 $pid 2>/dev/null || fail "the game ended while waiting for: $2 (#$1)"
        sleep 0.05
    done
    fail "missing trace line #$1: $2"
}
# expect_line LINE [SECONDS]: the first occurrence.
expect_line() { expect_count 1 "$1" "${2:-30}"; }

cursor_x=-1
cursor_y=-1
wid=
# Moves the desktop pointer onto an element (an absolute move in the window, as
# the menus follow the pointer) and clicks it once the game has seen the move.
click() {
    local at
    at=$(centre_of "$1" "$2")
    [ -n "$at" ] || fail "no element $2 in $1"
    set -- $at "$2"
    # Coming from a level, the game first gives the pointer back (and puts it
    # where its cursor was): a move made before that would be undone.
    local deadline=$(($(now_ms) + 30000))
    while [ "$(grep -cx 'input: pointer captured' "$trace")" -gt \
        "$(grep -cx 'input: pointer released' "$trace")" ]; do
        [ "$(now_ms)" -lt $deadline ] || fail "the pointer was not released for $3"
        sleep 0.05
    done
    if [ "$1" -ne $cursor_x ] || [ "$2" -ne $cursor_y ]; then
        # The game may have been at this point before: wait for one more report
        # of it, or the click can overtake the move.
        local moves
        moves=$(grep -cxF -- "input: mouse move $1,$2" "$trace")
        xdotool mousemove --window "$wid" "$1" "$2"
        expect_count $((moves + 1)) "input: mouse move $1,$2"
        cursor_x=$1
        cursor_y=$2
    fi
    xdotool click 1
    clicks=$((clicks + 1))
    deadline=$(($(now_ms) + 30000))
    while [ "$(grep -c '^input: mouse up ' "$trace")" -lt $clicks ]; do
        [ "$(now_ms)" -lt $deadline ] || fail "the click on $3 did not arrive"
        sleep 0.05
    done
    grep -q "^input: mouse up 0,$1,$2\$" "$trace" || fail "the click on $3 landed elsewhere"
}

# start_game N: starts the game with its trace in $work/traceN.log and waits
# for its window and the start-up logo.
start_game() {
    trace=$work/trace$1.log
    : > "$trace"
    clicks=0
    cursor_x=-1
    cursor_y=-1
    wid=
    local deadline=$(($(now_ms) + 60000))
    # Another copy of the game on this machine (another test) holds the
    # single-instance guard: this one starts once it is free.
    while [ -z "$wid" ] && [ "$(now_ms)" -lt $deadline ]; do
        while guard_taken && [ "$(now_ms)" -lt $deadline ]; do sleep 0.2; done
        (cd "$game" && exec env VELOX_TRACE_INPUT=1 VELOX_TRACE="$trace" ./halcyra) \
            2>> "$work/stderr.log" &
        pid=$!
        while [ "$(now_ms)" -lt $deadline ] && [ -z "$wid" ] && kill -0 $pid 2>/dev/null; do
            wid=$(xdotool search --onlyvisible --name '^Halcyra$' 2>/dev/null | head -1)
            sleep 0.1
        done
        if [ -z "$wid" ]; then
            wait $pid 2>/dev/null
            grep -q "launcher: autostart" "$trace" && fail "the game did not start"
        fi
    done
    [ -n "$wid" ] || fail "no game window"
    xdotool windowfocus --sync "$wid"
    expect_line "screen logo"
}

wait_exit() {
    for _ in $(seq 300); do
        kill -0 $pid 2>/dev/null || break
        sleep 0.1
    done
    kill -0 $pid 2>/dev/null && fail "the game did not quit"
    wait $pid
    pid=
}

