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

# A real data folder of links, so the records file is written here.
rm "$game/Velox"
mkdir "$game/Velox"
for entry in "$built_game"/Velox/*; do
    case $(basename "$entry") in records.dat*) continue ;; esac
    ln -s "$entry" "$game/Velox/$(basename "$entry")"
done
# 800x600, mouse factor 1 (so relative moves land exactly), every level open
# for the first run.
cat > "$game/Velox.cfg" <<'CFG'
ScreenWidth 800
ScreenHeight 600
MusicVolume 0.50
SoundVolume 0.50
Mouse 0.00
Joystick 0
AllLevels 1
CFG

layouts=$built_game/Velox/Interface/800x600
[ -d "$layouts" ] || layouts=$(dirname "$0")/../../data/Velox/Interface/800x600
export SDL_VIDEODRIVER=x11
pid=
trace=
trap 'kill $pid 2>/dev/null; rm -rf "$work"' EXIT

# The centre of the first element of a name in an interface file: "x y".
centre_of() {
    awk -v want="$2" '
        /^\[[^/]/ { name = ""; x = y = w = h = 0 }
        /^name *=/ { sub(/^name *= */, ""); name = $0 }
        /^x *=/ { sub(/^x *= */, ""); x = $0 }
        /^y *=/ { sub(/^y *= */, ""); y = $0 }
        /^width *=/ { sub(/^width *= */, ""); w = $0 }
        /^height *=/ { sub(/^height *= */, ""); h = $0 }
        /^\[\// { if (name == want) { printf "%d %d\n", x + w / 2, y + h / 2; exit } }
    ' "$layouts/$1"
}

# Waits (up to 30 s) until the trace holds the exact line.
expect_line() {
    local deadline=$(($(now_ms) + 30000))
    while [ "$(now_ms)" -lt $deadline ]; do
        grep -qxF -- "$1" "$trace" && return 0
        kill -0 $pid 2>/dev/null || fail "the game ended while waiting for: $1"
        sleep 0.05
    done
    fail "missing trace line: $1"
}
# Waits for the n-th occurrence of a line.
expect_count() {
    local deadline=$(($(now_ms) + 30000))
    while [ "$(now_ms)" -lt $deadline ]; do
        [ "$(grep -cxF -- "$2" "$trace")" -ge "$1" ] && return 0
        kill -0 $pid 2>/dev/null || fail "the game ended while waiting for: $2 (#$1)"
        sleep 0.05
    done
    fail "missing trace line #$1: $2"
}

cursor_x=0
cursor_y=0
# Moves the game's cursor onto an element (by relative moves, as the game reads
# the mouse) and clicks it once the game has seen the move.
click() {
    local at
    at=$(centre_of "$1" "$2")
    [ -n "$at" ] || fail "no element $2 in $1"
    set -- $at
    local dx=$(($1 - cursor_x)) dy=$(($2 - cursor_y))
    if [ $dx -ne 0 ] || [ $dy -ne 0 ]; then
        xdotool mousemove_relative -- $dx $dy
        expect_line "input: mouse move $1,$2"
        cursor_x=$1
        cursor_y=$2
    fi
    xdotool click 1
    clicks=$((clicks + 1))
    local deadline=$(($(now_ms) + 30000))
    while [ "$(grep -c '^input: mouse up ' "$trace")" -lt $clicks ]; do
        [ "$(now_ms)" -lt $deadline ] || fail "the click on $2 did not arrive"
        sleep 0.05
    done
    grep -q "^input: mouse up 0,$1,$2\$" "$trace" || fail "the click on $2 landed elsewhere"
}

start_game() {
    trace=$work/trace$1.log
    : > "$trace"
    clicks=0
    cursor_x=0
    cursor_y=0
    local wid= deadline=$(($(now_ms) + 60000))
    # Another copy of the game on this machine (another test) holds the
    # single-instance guard: this one starts once it is free.
    while [ -z "$wid" ] && [ "$(now_ms)" -lt $deadline ]; do
        while guard_taken && [ "$(now_ms)" -lt $deadline ]; do sleep 0.2; done
        (cd "$game" && exec env VELOX_TRACE_INPUT=1 VELOX_TRACE="$trace" ./halcyra) \
            2>> "$work/stderr.log" &
        pid=$!
        while [ "$(now_ms)" -lt $deadline ] && [ -z "$wid" ] && kill -0 $pid 2>/dev/null; do
            wid=$(xdotool search --onlyvisible --name '^Halcyra$' 2>/dev/null | head -1)
            sleep 0.1
        done
        if [ -z "$wid" ]; then
            wait $pid 2>/dev/null
            grep -q "launcher: autostart" "$trace" && fail "the game did not start"
        fi
    done
    [ -n "$wid" ] || fail "no game window"
    xdotool windowfocus --sync "$wid"
    expect_line "screen logo"
}

wait_exit() {
    for _ in $(seq 300); do
        kill -0 $pid 2>/dev/null || break
        sleep 0.1
    done
    kill -0 $pid 2>/dev/null && fail "the game did not quit"
    wait $pid
    pid=
}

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
