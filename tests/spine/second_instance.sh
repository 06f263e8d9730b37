# A second copy of the game started while the first runs ends at once with
# result 0, without opening a window or a message box.
source "$(dirname "$0")/../common/game_env.sh"

VELOX_TRACE=$work/first.log "$game/halcyra" &
first=$!
trap 'kill $first 2>/dev/null; wait $first 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do
    guard_taken && break
    sleep 0.1
done
guard_taken || fail "the first copy never took the single-instance guard"

start=$(now_ms)
VELOX_TRACE=$work/second.log timeout 10 "$game/halcyra"
status=$?
elapsed=$(($(now_ms) - start))

[ "$status" -eq 0 ] || fail "second copy exited with $status"
[ "$elapsed" -lt 2000 ] || fail "second copy took $elapsed ms to leave"
[ "$(head -n 1 "$work/second.log")" = "exiting..." ] || fail "second copy did more than leave"
! grep -q 'game closing' "$work/second.log" || fail "second copy started a game"
kill -0 $first 2>/dev/null || fail "the first copy did not survive the second"
echo "second copy left after $elapsed ms"
