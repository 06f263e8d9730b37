# A message to "exit" ends the program at the start of the next frame; the
# shortcut is opened on the way out.
source "$(dirname "$0")/../common/game_env.sh"

VELOX_EXIT_AFTER_FRAMES=5 VELOX_TRACE=$work/trace.log timeout 60 "$game/halcyra"
status=$?
[ "$status" -eq 0 ] || fail "exited with $status"
grep -qx 'exit requested in frame 5' "$work/trace.log" || fail "the exit message was not sent"
grep -qx 'exit in frame 6' "$work/trace.log" || fail "the game did not leave in the next frame"
grep -qx 'app exit' "$work/trace.log" || fail "no app exit"
grep -qx 'opening https://halcyra.example.org/' "$work/trace.log" || fail "play.url was not opened"
in_order "$work/trace.log" 'exit in frame 6' 'app exit' 'game closing...' 'CoUninitialize...' \
    'opening https://halcyra.example.org/' 'exiting...' || fail "shutdown steps out of order"
