# The pointer on a desktop: captured and steering by relative motion (scaled by
# the Mouse setting) only while a level is played; the pause question gets the
# desktop pointer back, free to leave the window, and the menus follow its
# absolute position; going back to the level captures it again, and the window
# losing the focus to another program releases it.
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi
source "$(dirname "$0")/../common/game_env.sh"
source "$(dirname "$0")/../common/menu_driver.sh"
sed -i 's/^Mouse .*/Mouse 0.50/' "$game/Velox.cfg"
other=
trap 'kill $pid $other 2>/dev/null; rm -rf "$work"' EXIT

# await_match REGEX: waits (30 s) for a trace line matching the extended regex.
await_match() {
    for _ in $(seq 300); do
        grep -qE -- "$1" "$trace" && return 0
        kill -0 $pid 2>/dev/null || fail "the game ended while waiting for: $1"
        sleep 0.1
    done
    fail "no trace line matches: $1"
}
# The desktop pointer's position on the screen: "x y".
pointer_at() { xdotool getmouselocation | sed -E 's/^x:([0-9]+) y:([0-9]+).*/\1 \2/'; }
# inside_window X Y: the point lies in the game window.
inside_window() {
    local wx wy
    eval "$(xdotool getwindowgeometry --shell "$wid" | grep -E '^(X|Y)=')"
    wx=$X
    wy=$Y
    [ "$1" -ge "$wx" ] && [ "$1" -lt $((wx + 800)) ] && [ "$2" -ge "$wy" ] && [ "$2" -lt $((wy + 600)) ]
}

VELOX_LEVEL=1 start_game 1
expect_line "screen flow: game entered" 90
expect_line "input: pointer captured"
in_order "$trace" "screen loading" "screen hud" "input: pointer captured" ||
    fail "the pointer was captured before the level was played"

# Relative steering: 10 and 4 with the Mouse setting 0.5 move by 15 and 6.
xdotool mousemove_relative -- 10 4
await_match '^input: joystick move [^,]+,[^,]+,15,6$'
# Captured: the pointer stays in the window.
xdotool mousemove 1270 1010
sleep 0.3
inside_window $(pointer_at) || fail "the pointer left the window during the level: $(pointer_at)"

# The pause question: released, free to leave the window, the cursor follows it.
xdotool key Escape
expect_line "screen sure"
expect_line "input: pointer released"
xdotool mousemove 1270 1010
sleep 0.3
[ "$(pointer_at)" = "1270 1010" ] || fail "the pointer is held during the pause: $(pointer_at)"
click sure.int no
expect_count 2 "input: pointer captured"

# Another program takes the focus: the pointer is released.
xmessage -geometry +900+700 "another program" &
other=$!
for _ in $(seq 100); do
    owid=$(xdotool search --onlyvisible --name '^xmessage$' 2>/dev/null | head -1)
    [ -n "$owid" ] && break
    sleep 0.1
done
[ -n "$owid" ] || fail "no other window"
xdotool windowfocus --sync "$owid"
expect_count 2 "input: pointer released"
xdotool mousemove 1270 1010
sleep 0.3
[ "$(pointer_at)" = "1270 1010" ] || fail "the pointer is held without the focus: $(pointer_at)"
echo "pointer captured in the level only: OK"
exit 0
