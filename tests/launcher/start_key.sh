# Enter on the start dialog's focused button (Start) starts the game.
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi
source "$(dirname "$0")/../common/launcher_env.sh"

# Start with Enter on the focused button: the game runs.
launch
xdotool key Return
finished || fail "the game failed"
grep -qx 'launcher: start' "$trace" || fail "Start was not reported"
grep -qx 'app exit' "$trace" || fail "the game did not run after Start"
exit 0
