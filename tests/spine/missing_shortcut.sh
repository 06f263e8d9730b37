# Without play.url the game shows the "files are corrupt" message box, writes
# the same message to standard error, and after the box is dismissed ends with
# result 0 without starting the game.
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi
source "$(dirname "$0")/../common/game_env.sh"
rm "$game/play.url"

VELOX_TRACE=$work/trace.log "$game/halcyra" 2> "$work/stderr.log" &
pid=$!
trap 'kill $pid 2>/dev/null; rm -rf "$work"' EXIT
# The box has no window-manager class, so find it by its title in the tree.
box=""
for _ in $(seq 100); do
    box=$(xwininfo -root -tree | awk '/"Halcyra"/ { print $1; exit }')
    [ -n "$box" ] && break
    sleep 0.1
done
[ -n "$box" ] || fail "no message box appeared"
sleep 0.3
xdotool key --window "$box" Return
timeout 10 tail --pid=$pid -f /dev/null || fail "the game did not end after the message box"
wait $pid
status=$?

[ "$status" -eq 0 ] || fail "exited with $status"
grep -qF 'message box "Halcyra": Some files are corrupt. The game may not run. Please reinstall the game.' \
    "$work/trace.log" || fail "no message box text in the trace"
grep -qxF 'Halcyra: Some files are corrupt. The game may not run. Please reinstall the game.' \
    "$work/stderr.log" || fail "the message is not on standard error"
! grep -q 'game closing' "$work/trace.log" || fail "the game started anyway"
in_order "$work/trace.log" 'message box "Halcyra": Some files are corrupt. The game may not run. Please reinstall the game.' \
    'exiting...' || fail "the entry did not leave after the message box"
[ ! -e "$game/Velox.cfg" ] || fail "the settings file was written"
