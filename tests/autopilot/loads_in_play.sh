# Nothing is loaded while a level is played: level 1, drawn under Xvfb at
# 800x600 and played to its end by the autopilot (fixed frame time 0.1 s, seed
# 1), reads no file and creates no texture, effect or sound from the frame
# after the one that built the level to its end. The game counts them and the
# test hook traces the count at the level's end.
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi
source "$(dirname "$0")/../common/game_env.sh"
printf 'ScreenWidth 800\nScreenHeight 600\n' > "$game/Velox.cfg"
trace=$work/trace.log
while guard_taken; do sleep 1; done
(cd "$game" && exec env VELOX_TRACE="$trace" VELOX_LEVEL=1 VELOX_AUTOPILOT=1 \
    VELOX_FRAME_TIME=0.1 VELOX_SEED=1 VELOX_TIME_LIMIT=600 ./halcyra) 2> "$work/stderr.log" ||
    fail "the game ended with status $?"
grep -q -x "level 1 won, score [0-9]*" "$trace" || fail "level 1 was not won: $(grep '^level 1' "$trace")"
line=$(grep "^test hook: level 1 loaded in play: " "$trace") || fail "no count of the loads in play"
echo "$line"
[ "$line" = "test hook: level 1 loaded in play: 0 files, 0 textures, 0 effects, 0 sounds" ] ||
    fail "loaded during play"
echo "loads in play: OK"
