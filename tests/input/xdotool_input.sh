# Real key presses, clicks and mouse movement from an X input tool reach the
# game window and come out as commands on the bus (traced by VELOX_TRACE_INPUT).
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi
source "$(dirname "$0")/../common/game_env.sh"

# A game folder of our own, so a loose action file can sit beside the archives.
rm "$game/Velox"
mkdir "$game/Velox"
for entry in "$built_game"/Velox/*; do
    ln -s "$entry" "$game/Velox/$(basename "$entry")"
done
cat > "$game/Velox/Velox.act" <<'ACT'
fire;Fire;Space
map;Map;M
zeta;Second on Q;Q
alpha;First on Q;Q
ACT

trace=$work/trace.log
# X11 explicitly: should the connection fail, SDL would otherwise fall back to
# its offscreen driver and the game would run with no window to send input to.
export SDL_VIDEODRIVER=x11
pid=
trap 'kill $pid 2>/dev/null; rm -rf "$work"' EXIT

# Starts the game and waits up to 60 s for its window; a start that failed to
# open the display is tried again (twice at most).
wid=
for attempt in 1 2 3; do
    VELOX_TRACE_INPUT=1 VELOX_TRACE=$trace "$game/halcyra" 2>> "$work/stderr.log" &
    pid=$!
    deadline=$(($(now_ms) + 60000))
    while [ "$(now_ms)" -lt $deadline ]; do
        wid=$(xdotool search --onlyvisible --name '^Halcyra$' 2>/dev/null | head -1)
        [ -n "$wid" ] && break 2
        kill -0 $pid 2>/dev/null || break
        sleep 0.1
    done
    kill $pid 2>/dev/null
    wait $pid 2>/dev/null
    echo "attempt $attempt: no game window" >> "$work/stderr.log"
done
[ -n "$wid" ] || fail "no game window"
xdotool windowfocus --sync "$wid"
sleep 0.5

# Waits until the trace holds the exact line.
expect_line() {
    for _ in $(seq 50); do
        grep -qxF "$1" "$trace" && return 0
        sleep 0.1
    done
    fail "missing trace line: $1"
}
count_lines() { grep -cxF "$1" "$trace"; }

xdotool keydown space
sleep 0.4 # held across many frames, with auto-repeat
xdotool keyup space
expect_line "input: keyboard fire 1"
expect_line "input: keyboard fire 0"
[ "$(count_lines "input: keyboard fire 1")" -eq 1 ] || fail "a held key sent more than one 1"

xdotool key q
expect_line "input: keyboard alpha 1"
expect_line "input: keyboard alpha 0"
grep -q "keyboard zeta" "$trace" && fail "two actions on one key sent two commands"

xdotool key w # bound to nothing
xdotool key m
expect_line "input: keyboard map 1"
expect_line "input: keyboard map 0"
[ "$(grep -c "^input: keyboard" "$trace")" -eq 6 ] || fail "unexpected keyboard commands"

# Outside a level the cursor follows the desktop pointer, which may have been
# over the window from the start: one move there, no more while it rests.
[ "$(sed -n 's/^input: mouse move //p' "$trace" | sort -u | wc -l)" -le 1 ] ||
    fail "a mouse at rest sent moves"
# An absolute move lands exactly where the pointer is, whatever the Mouse
# setting; the steering gets the cursor's movement.
from=$(sed -n 's/^input: mouse move //p' "$trace" | tail -n 1)
from=${from:-0,0}
xdotool mousemove --window "$wid" 10 4
expect_line "input: mouse move 10,4"
grep -qE "^input: joystick move [-0-9.]+,[-0-9.]+,$((10 - ${from%,*})),$((4 - ${from#*,}))\$" \
    "$trace" || fail "no steering move from $from"
grep -q "input: pointer captured" "$trace" && fail "the pointer was captured outside a level"

xdotool click 1
expect_line "input: mouse down 0,10,4"
expect_line "input: mouse up 0,10,4"
[ "$(count_lines "input: keyboard fire 1")" -eq 2 ] || fail "the left button did not fire"

# Alt+Enter: full screen and back, kept in Velox.cfg; the game gets no Enter.
xdotool key alt+Return
expect_line "window: full screen 1"
grep -qx "FullScreen 1" "$game/Velox.cfg" || fail "full screen not kept in Velox.cfg"
xdotool key alt+Return
expect_line "window: full screen 0"
grep -qx "FullScreen 0" "$game/Velox.cfg" || fail "window mode not kept in Velox.cfg"
grep -q "input: interface key 13" "$trace" && fail "Alt+Enter typed an Enter"

xdotool key Print
expect_line "input: graphics screenshot "
exit 0
