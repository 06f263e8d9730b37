# The real game driven through its menus with the mouse and the keyboard
# (xdotool), in a game folder of its own so Velox.cfg and records.dat land there:
# logo skipped -> main menu -> options (a volume bar changed) -> back -> authors
# -> back -> high scores -> back -> choose level -> difficulty -> loading ->
# "press" -> the level starts -> Escape -> pause -> "yes" -> main menu -> Exit.
# Then the game starts again: the volumes in Velox.cfg are the ones set, and
# level 2, opened by leaving it through the pause screen, can be chosen without
# AllLevels while level 3 cannot.
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi
source "$(dirname "$0")/../common/game_env.sh"

source "$(dirname "$0")/../common/menu_driver.sh"
# Every level open for the first run.
echo "AllLevels 1" >> "$game/Velox.cfg"

# --- first run ---------------------------------------------------------------
start_game 1
xdotool key Return
expect_line "screen flow: logo skipped"
expect_line "screen flow: menus ready"

click main.int options
expect_line "screen options"
click options.int min_sound   # 0.50 -> 0.33
click options.int max_music   # 0.50 -> 0.67
click options.int menu
expect_line "screen main_menu"
click main.int authors
expect_line "screen authors"
click authors.int menu
expect_count 2 "screen main_menu"
click main.int credits
expect_line "screen credits"
click credits.int menu
expect_count 3 "screen main_menu"
click main.int load_game
expect_line "screen load_game"
click load.int save2
expect_line "screen select_level"
click select.int novice
expect_line "screen loading"
expect_line "level 2 started"
expect_line "screen loading: level loaded"
xdotool key space
expect_line "screen hud"
expect_line "screen flow: game entered"
xdotool key Escape
expect_line "screen sure"
click sure.int yes
expect_count 4 "screen main_menu"
click main.int exit
wait_exit

grep -qx "SoundVolume 0.33" "$game/Velox.cfg" || fail "sound volume not kept: $(grep Volume "$game/Velox.cfg")"
grep -qx "MusicVolume 0.67" "$game/Velox.cfg" || fail "music volume not kept: $(grep Volume "$game/Velox.cfg")"
[ -s "$game/Velox/records.dat" ] || fail "no records file"

# --- second run: without AllLevels, level 2 is open now, level 3 is not --------
sed -i '/^AllLevels/d' "$game/Velox.cfg"
start_game 2
xdotool key Escape
expect_line "screen flow: logo skipped"
expect_line "screen flow: menus ready"
click main.int load_game
expect_line "screen load_game"
click load.int save3   # closed: the click does nothing, so the next one counts
click load.int menu
expect_line "screen main_menu"
grep -qx "screen select_level" "$trace" && fail "a closed level could be chosen"
click main.int load_game
expect_count 2 "screen load_game"
click load.int save2
expect_line "screen select_level"
click select.int menu
expect_count 2 "screen main_menu"
click main.int exit
wait_exit
grep -qx "SoundVolume 0.33" "$game/Velox.cfg" || fail "sound volume lost on the second run"
exit 0
