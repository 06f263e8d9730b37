# Sourced by tests that drive the start dialog: helpers for its window. They
# need `fail` and set `wid`.

# Waits for the start dialog of the game started as PID and gives it the keyboard.
await_dialog() {
    local pid=$1 deadline=$((SECONDS + 90))
    wid=
    # Time-based: on a loaded machine each search itself takes a while.
    while [ $SECONDS -lt $deadline ]; do
        wid=$(xdotool search --onlyvisible --name '^Halcyra$' 2> "$work/search.log" | head -1)
        [ -n "$wid" ] && break
        kill -0 "$pid" 2>/dev/null || fail "the launcher ended before its window appeared"
        sleep 0.1
    done
    [ -n "$wid" ] || { describe_hang > "$work/hang.log" 2>&1; fail "no start dialog"; }
    xdotool windowfocus --sync "$wid"
    sleep 0.5
}
# What the X server and the game were doing when the dialog did not appear:
# every window of the game's name, mapped or not, and each thread's stack.
describe_hang() {
    echo "windows named Halcyra:"
    for w in $(xdotool search --name 'Halcyra' 2>&1); do
        echo "$w: $(xwininfo -id "$w" 2>&1 | grep -E 'Map State|Width|Height' | tr -s ' \n' ' ')"
    done
    for game in $(pgrep -x halcyra); do
        echo "process $game: $(ps -o stat=,wchan:32=,etime= -p "$game")"
        timeout 30 gdb -batch -p "$game" -ex "thread apply all bt 12" 2>&1 |
            grep -E '^(#|Thread)' | sed -E 's/ \(.*\) (at|from) / \1 /'
    done
}
title_is() {
    for _ in $(seq 30); do
        [ "$(xdotool getwindowname "$wid" 2>/dev/null)" = "$1" ] && return 0
        sleep 0.1
    done
    [ -n "${build:-}" ] && import -window "$wid" "$build/launcher_failure.png"
    fail "window title is not $1"
}
# A click at a point of the window, in its own pixels.
click_at() {
    xdotool mousemove --window "$wid" "$1" "$2"
    sleep 0.2
    xdotool click 1
    sleep 0.3
}
