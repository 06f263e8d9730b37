# A whole game as a player meets it, drawn under Xvfb and driven through the
# menus with xdotool: the start-up logo, the main menu, a new game on novice,
# level 1 played by the autopilot (VELOX_AUTOPILOT_LEVELS=1) and won, level 2
# started from the loading screen and lost on purpose (nobody plays it), the
# high-score entry with a name typed (with a backspace and Enter), the main
# menu and Exit. The game started again reads the name back as the best
# record and shows the table. The game runs with a fixed frame time of 0.1 s
# (the longest step the game takes) so that its two levels take about 2500
# frames. With VELOX_SCREENSHOT_DIR set, pictures of level 1 and of the table
# are kept there.
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi
source "$(dirname "$0")/../common/game_env.sh"
source "$(dirname "$0")/../common/menu_driver.sh"
export VELOX_AUTOPILOT=1 VELOX_AUTOPILOT_LEVELS=1 VELOX_FRAME_TIME=0.1 VELOX_SEED=1

# screenshot NAME SECONDS: with VELOX_SCREENSHOT_DIR, the screen after that long.
screenshot() {
    [ -n "${VELOX_SCREENSHOT_DIR:-}" ] || return 0
    sleep "$2"
    import -window root "$VELOX_SCREENSHOT_DIR/$1"
}

# --- the game ------------------------------------------------------------------
start_game 1
xdotool key Return
expect_line "screen flow: menus ready"
click main.int new_game
expect_line "screen select_level"
click select.int novice
expect_line "level 1 started"
expect_line "screen loading: level loaded"
xdotool key space
expect_line "screen hud"
screenshot whole_game_level1.png 20
expect_line "level 1 won, score *" 240
score=$(sed -n 's/^level 1 won, score \([0-9]*\)$/\1/p' "$trace")
expect_line "level 2 started" 60
expect_count 2 "screen loading: level loaded"
xdotool key space
expect_count 2 "screen hud"
expect_line "level 2 lost, score *" 240
expect_line "screen credits" 60
xdotool type --delay 100 "Novx"
xdotool key --delay 100 BackSpace
xdotool type --delay 100 "a"
xdotool key Return
expect_line 'credits: row 1 named "Nova"'
click credits.int menu
expect_line "screen main_menu"
click main.int exit
wait_exit
[ -n "$score" ] && [ "$score" -gt 1000 ] || fail "level 1 scored ${score:-nothing}"

# --- started again: the name leads the table -----------------------------------
start_game 2
expect_line "credits: 10 records, the best \"Nova\" with *"
grep -q "^credits: 10 records, the best \"Nova\" with $score\$" "$trace" ||
    fail "the best record is not Nova's $score: $(grep '^credits:' "$trace")"
xdotool key Return
expect_line "screen flow: menus ready"
click main.int credits
expect_line "screen credits"
screenshot whole_game_records.png 1
click credits.int menu
expect_line "screen main_menu"
click main.int exit
wait_exit
echo "whole game: OK (level 1 won with $score)"
