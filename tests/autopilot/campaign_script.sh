# scripts/campaign against a fake game that writes the trace lines of each
# outcome: the per-level lines, the exit status, the settings handed to the
# game, and a start that found another copy running (tried again).
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cat > "$work/fake_game" <<'FAKE'
#!/usr/bin/env bash
t=$VELOX_TRACE
echo "$VELOX_LEVEL $VELOX_DIFFICULTY $VELOX_AUTOPILOT ${VELOX_NO_DRAW:-0} $VELOX_SEED $VELOX_FRAME_TIME" >> "$FAKE_ENV"
# The first start of level 2 finds another copy running.
if [ "$VELOX_LEVEL" = 2 ] && [ ! -e "$FAKE_ENV.guard" ]; then
    touch "$FAKE_ENV.guard"
    echo "exiting..." > "$t"
    exit 0
fi
echo "test hook: level $VELOX_LEVEL, difficulty $VELOX_DIFFICULTY" > "$t"
if [ -n "${VELOX_LAST_LEVEL:-}" ]; then # one game through levels 1 and 2
    printf 'level 1 started\nlevel 1 won, score 100\ntest hook: level 1 over after 9 frames, 0.15 s, rss 50 kB, peak 3072 kB, heap 20 kB\n' >> "$t"
    printf 'level 2 started\nlevel 2 lost, score 0\ntest hook: level 2 over after 5 frames, 0.08 s, rss 60 kB, peak 4096 kB\n' >> "$t"
    exit 0
fi
case $VELOX_LEVEL in
1) printf 'level 1 started\nlevel 1 won, score 1250\ntest hook: level 1 over after 600 frames, 10.02 s, rss 1000 kB, peak 204800 kB\n' >> "$t" ;;
2) printf 'level 2 started\nlevel 2 lost, score -5\ntest hook: level 2 over after 30 frames, 0.50 s, rss 1000 kB, peak 2048 kB\n' >> "$t" ;;
3) printf 'level 3 started\ntest hook: level 3 timed out after 900.02 s\n' >> "$t" ;;
4) printf 'level 4 started\n' >> "$t"; exit 134 ;;
5) ;;
esac
FAKE
chmod +x "$work/fake_game"

export VELOX_CAMPAIGN_GAME=$work/fake_game FAKE_ENV=$work/env.log
out=$("$root/scripts/campaign" --levels 1-5 --difficulty 2 --no-draw --seed 7 2> "$work/err.log")
status=$?
[ $status = 1 ] || fail "status $status with levels not won"
expected=(
    "level 1: won, score 1250, game 10.02 s, 600 frames, wall * s, peak * MB"
    "level 2: lost, score -5, game 0.50 s, 30 frames, wall * s, peak * MB"
    "level 3: timeout, score -, game 900.02 s, - frames, wall * s, peak * MB"
    "level 4: crashed, score -, game - s, - frames, wall * s, peak * MB"
    "level 5: no-start, score -, game - s, - frames, wall * s, peak * MB"
)
mapfile -t lines <<< "$out"
[ ${#lines[@]} = 5 ] || fail "expected 5 lines, got: $out"
for i in 0 1 2 3 4; do
    # shellcheck disable=SC2053
    [[ ${lines[$i]} == ${expected[$i]} ]] || fail "line $((i + 1)): '${lines[$i]}'"
done
grep -q -E '^level 1: .*, wall [0-9]+\.[0-9] s, peak [0-9]+ MB$' <<< "$out" || fail "wall/peak: $out"

# Six starts (level 2 twice), each with the settings asked for.
[ "$(wc -l < "$work/env.log")" = 6 ] || fail "starts: $(cat "$work/env.log")"
[ "$(sort -u "$work/env.log" | cut -d' ' -f2-5 | sort -u)" = "2 1 1 7" ] ||
    fail "settings: $(cat "$work/env.log")"

# Only won levels: status 0; a bad range is a usage error.
"$root/scripts/campaign" --levels 1 > /dev/null 2>&1 || fail "status $? with every level won"
"$root/scripts/campaign" --levels 9-3 > /dev/null 2>&1
[ $? = 2 ] || fail "a reversed range was accepted"
"$root/scripts/campaign" --levels 1-17 > /dev/null 2>&1
[ $? = 2 ] || fail "level 17 was accepted"
# One game through two levels: a line for each, the game's own peaks, the run's wall time.
out=$("$root/scripts/campaign" --levels 1-2 --one-game 2> "$work/err.log")
[ $? = 1 ] || fail "one game: a lost level must fail"
expected=(
    "level 1: won, score 100, game 0.15 s, 9 frames, wall - s, peak 3 MB"
    "level 2: lost, score 0, game 0.08 s, 5 frames, wall - s, peak 4 MB"
    "game: wall * s, peak * MB"
)
mapfile -t lines <<< "$out"
[ ${#lines[@]} = 3 ] || fail "one game: expected 3 lines, got: $out"
for i in 0 1 2; do
    # shellcheck disable=SC2053
    [[ ${lines[$i]} == ${expected[$i]} ]] || fail "one game, line $((i + 1)): '${lines[$i]}'"
done
# Without input: no autopilot, and a lost level is what is expected.
out=$("$root/scripts/campaign" --levels 2 --no-input 2> "$work/err.log") ||
    fail "no input: status $? with the level lost"
[[ $out == "level 2: lost, "* ]] || fail "no input: $out"
[ "$(tail -n 1 "$work/env.log" | cut -d' ' -f3)" = 0 ] || fail "no input: the autopilot was on"
echo "campaign script ok"
