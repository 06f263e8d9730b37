# Sourced by the launcher's integration tests: a private game directory (see
# game_env.sh) with the launcher shown, and helpers to drive its window.
source "$(dirname "${BASH_SOURCE[0]}")/game_env.sh"
unset VELOX_AUTOSTART
trace=$work/trace.log
cfg=$game/Velox.cfg

# Starts the game, waits for the start dialog and gives it the keyboard.
launch() {
    : > "$trace"
    VELOX_TRACE=$trace VELOX_EXIT_AFTER_FRAMES=3 "$game/halcyra" &
    pid=$!
    wid=
    for _ in $(seq 300); do
        wid=$(xdotool search --onlyvisible --name '^Halcyra$' 2>/dev/null | head -1)
        [ -n "$wid" ] && break
        kill -0 $pid 2>/dev/null || fail "the launcher ended before its window appeared"
        sleep 0.1
    done
    [ -n "$wid" ] || fail "no start dialog"
    xdotool windowfocus --sync "$wid"
    sleep 0.5
}
title_is() {
    for _ in $(seq 30); do
        [ "$(xdotool getwindowname "$wid" 2>/dev/null)" = "$1" ] && return 0
        sleep 0.1
    done
    import -window "$wid" "$build/launcher_failure.png"
    fail "window title is not $1"
}
# A click at a point of the window, in its own pixels.
click_at() {
    xdotool mousemove --window "$wid" "$1" "$2"
    sleep 0.2
    xdotool click 1
    sleep 0.3
}
finished() {
    for _ in $(seq 100); do
        kill -0 $pid 2>/dev/null || { wait $pid; return $?; }
        sleep 0.1
    done
    kill $pid
    fail "the program did not end"
}
trap 'kill $pid 2>/dev/null; rm -rf "$work"' EXIT
