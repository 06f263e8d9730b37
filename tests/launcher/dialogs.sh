# The launcher's two dialogs on a real X display, used with keyboard and mouse:
# Options opens the options dialog, a quality preset and OK write Velox.cfg
# (without the Sharpen line), Cancel changes nothing, Exit leaves without
# starting the game. Screenshots of both dialogs are kept in
# the build tree (launcher_start.png, launcher_options.png).
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi
source "$(dirname "$0")/../common/game_env.sh"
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

launch
import -window "$wid" "$build/launcher_start.png"
# Keyboard: Right moves from Start to Options, Space presses it.
xdotool key Right
sleep 0.2
xdotool key space
title_is Options
sleep 0.5
import -window "$wid" "$build/launcher_options.png"
# Mouse: "Perfect Quality", then OK.
click_at 344 435
click_at 498 435
title_is Halcyra
[ -f "$cfg" ] || fail "OK wrote no Velox.cfg"
grep -q '^Sharpen' "$cfg" && fail "the launcher wrote the Sharpen line"
grep -qx 'Frequency 44100' "$cfg" || fail "Perfect Quality did not set 44100 Hz"
grep -qx 'BitRate 16' "$cfg" || fail "Perfect Quality did not set 16 bit"
grep -qx 'Rocket 1' "$cfg" || fail "Perfect Quality did not set Rocket Tails"
saved=$(cat "$cfg")

# Options again, "Normal Quality", then Cancel with Escape: nothing changes.
click_at 230 288
title_is Options
click_at 72 435
xdotool key Escape
title_is Halcyra
[ "$(cat "$cfg")" = "$saved" ] || fail "Cancel changed Velox.cfg"

# Exit: no game, but the shortcut is opened.
click_at 373 288
finished || fail "exit status after Exit"
grep -qx 'launcher: exit' "$trace" || fail "Exit was not reported"
grep -qx 'app exit' "$trace" && fail "the game ran after Exit"
grep -qx 'opening https://halcyra.example.org/' "$trace" || fail "play.url was not opened"

exit 0
