# The Debian package as a player uses it: `apt-get install ./halcyra_*.deb`, the
# game started from the desktop entry's Exec line with a player's PATH and a
# fresh home (Start pressed in the launcher, the logo skipped) up to the main
# menu, left by clicking Exit with the desktop pointer. The settings, keys and
# high scores land in the home folders and nothing changes among the installed
# files; `apt-get remove` then leaves no file of the package on the machine.
# Needs root and a machine where halcyra is not installed (skipped otherwise,
# status 77). The package is removed at the end, on failure too.
# Argument: the package (without one, cpack makes it from $VELOX_BUILD_DIR). The main menu is kept as
# $VELOX_BUILD_DIR/package_main_menu.png.
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi
set -uo pipefail
build=$(realpath "${VELOX_BUILD_DIR:?VELOX_BUILD_DIR must name the build tree}")
layouts=$(dirname "$(realpath "$0")")/../../data/Velox/Interface

skip() {
    echo "SKIP: $*"
    exit 77
}
[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
command -v apt-get > /dev/null || skip "no apt-get on this machine"
state=$(dpkg-query -W -f='${db:Status-Status}' halcyra 2>/dev/null)
[ -z "$state" ] || [ "$state" = not-installed ] || skip "halcyra is on this machine already ($state)"

work=$(mktemp -d)
pid=
installed=0
cleanup() {
    [ -n "$pid" ] && kill $pid 2>/dev/null
    if [ $installed -eq 1 ]; then
        DEBIAN_FRONTEND=noninteractive apt-get remove -y -q halcyra >> "$work/remove.log" 2>&1 ||
            dpkg --purge halcyra
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' TERM INT HUP
fail() {
    echo "FAIL: $*" >&2
    for log in "$work"/*.log; do
        [ -f "$log" ] && { echo "--- $log"; tail -n 30 "$log"; } >&2
    done
    exit 1
}

if [ $# -ge 1 ]; then
    deb=$(realpath "$1")
else
    start=$(date +%s)
    (cd "$build" && cpack --config CPackConfig.cmake -B "$work/cpack" > "$work/cpack.log" 2>&1) ||
        fail "cpack failed"
    deb=$(ls "$work"/cpack/halcyra_*_amd64.deb) || fail "cpack made no package"
    echo "package made in $(($(date +%s) - start)) s"
fi

# --- install ----------------------------------------------------------------
start=$(date +%s)
installed=1
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$deb" \
    > "$work/install.log" 2>&1 || fail "apt-get install failed"
echo "installed in $(($(date +%s) - start)) s"
dpkg-query -L halcyra | sort > "$work/files"
for file in /usr/games/halcyra /usr/share/games/halcyra/play.url \
    /usr/share/games/halcyra/Velox.cfg /usr/share/games/halcyra/Velox/velox1.dat \
    /usr/share/applications/halcyra.desktop /usr/share/metainfo/org.example.halcyra.metainfo.xml \
    /usr/share/man/man6/halcyra.6.gz /usr/share/doc/halcyra/copyright \
    /usr/share/icons/hicolor/48x48/apps/halcyra.png; do
    grep -qxF "$file" "$work/files" || fail "not in the package: $file"
    [ -s "$file" ] || fail "not installed: $file"
done
grep -q '^/usr/bin/' "$work/files" && fail "a program outside /usr/games"
touch "$work/installed.stamp"

# --- play: the desktop entry's command, as the desktop runs it ---------------
command_line=$(sed -n 's/^Exec=//p' /usr/share/applications/halcyra.desktop | head -n 1)
command_line=${command_line//%[a-zA-Z]/}
[ -n "$command_line" ] || fail "the desktop entry has no Exec line"
home=$work/home
mkdir -p "$home" "$work/elsewhere"
trace=$work/trace.log
# start_game: runs the desktop entry's command in the background (pid).
start_game() {
    : > "$trace"
    (cd "$work/elsewhere" && exec env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_PICTURES_DIR \
        -u XDG_RUNTIME_DIR -u VELOX_AUTOSTART -u VELOX_LEVEL \
        HOME="$home" PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games \
        VELOX_TRACE="$trace" VELOX_TRACE_INPUT=1 VELOX_OPEN_URL=0 SDL_VIDEODRIVER=x11 \
        ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy timeout 300 sh -c "$command_line" \
        >> "$work/stdout.log" 2>> "$work/stderr.log") &
    pid=$!
}

# Waits (60 s at most) for the exact line in the trace.
await_line() {
    for _ in $(seq 600); do
        grep -qxF -- "$1" "$trace" 2>/dev/null && return 0
        kill -0 $pid 2>/dev/null || fail "the game ended while waiting for: $1"
        sleep 0.1
    done
    fail "missing trace line: $1"
}
game_window() {
    local wid=
    for _ in $(seq 600); do
        wid=$(xdotool search --onlyvisible --name '^Halcyra$' 2>/dev/null | head -n 1)
        [ -n "$wid" ] && break
        kill -0 $pid 2>/dev/null || fail "the game ended before its window appeared"
        sleep 0.1
    done
    [ -n "$wid" ] || fail "no window"
    xdotool windowfocus --sync "$wid"
    echo "$wid"
}

# Another copy of the game of this user (another test) holds the single-instance
# guard (without $XDG_RUNTIME_DIR, the abstract socket named after the user id).
guard_taken() { grep -q "@QZ2_started\.$(id -u)\$" /proc/net/unix 2>/dev/null; }

# The launcher: Enter presses its focused button, Start. A start that met
# another copy (it leaves at once) or could not open the display (the X server
# resets when its last client leaves) is tried again.
for attempt in 1 2 3 4 5; do
    for _ in $(seq 1200); do
        guard_taken || break
        sleep 0.1
    done
    start_game
    for _ in $(seq 600); do
        xdotool search --onlyvisible --name '^Halcyra$' > /dev/null 2>&1 && break 2
        kill -0 $pid 2>/dev/null || break
        sleep 0.1
    done
    wait $pid
    grep -q 'no video' "$trace" || [ "$(head -n 1 "$trace")" = "exiting..." ] ||
        fail "the launcher ended before its window appeared"
    echo "attempt $attempt: no display, or another copy ran" >> "$work/stderr.log"
done
wid=$(game_window) || exit 1
sleep 0.5
xdotool key Return
await_line "launcher: start"
await_line "screen logo"
wid=$(game_window) || exit 1
xdotool key Return
await_line "screen flow: menus ready"
sleep 2 # the menu fades in
import -window "$wid" "$build/package_main_menu.png" || fail "no screenshot"

# Exit, clicked where the shipped 1024x768 layout puts it, with the pointer
# moved there as on a desktop (absolute).
read -r x y < <(awk '/^name = exit$/ { f = 1 } f && /^x = / { x = $3 } f && /^y = / { y = $3 }
    f && /^width = / { w = $3 } f && /^height = / { print x + int(w / 2), y + int($3 / 2); exit }' \
    "$layouts/1024x768/main.int")
xdotool mousemove --window "$wid" "$x" "$y"
await_line "input: mouse move $x,$y"
xdotool click 1
await_line "input: mouse up 0,$x,$y"
for _ in $(seq 300); do
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
done
kill -0 $pid 2>/dev/null && fail "Exit did not end the game"
wait $pid || fail "the game ended with status $?"
pid=
grep -q '^exit in frame' "$trace" || fail "the game did not leave through its exit"

# The player's files are in the home folders; the installed files are as shipped.
config=$home/.config/halcyra
[ -s "$config/Velox.cfg" ] || fail "no settings in $config"
grep -qx 'Frequency 44100' "$config/Velox.cfg" || fail "the shipped settings were not used"
[ -s "$config/Velox.act" ] || fail "no keys in $config"
[ -s "$home/.local/share/halcyra/records.dat" ] || fail "no high scores in ~/.local/share/halcyra"
dpkg --verify halcyra > "$work/verify.log" 2>&1 || fail "dpkg --verify failed"
[ -s "$work/verify.log" ] && fail "installed files changed: $(cat "$work/verify.log")"
written=$(find /usr/share/games/halcyra /usr/games -newer "$work/installed.stamp" | head -n 5)
[ -z "$written" ] || fail "the game wrote into the installed folders: $written"
[ -z "$(ls -A "$work/elsewhere")" ] || fail "the game wrote into the working directory"

# --- remove -----------------------------------------------------------------
DEBIAN_FRONTEND=noninteractive apt-get remove -y -q halcyra > "$work/remove.log" 2>&1 ||
    fail "apt-get remove failed"
installed=0
state=$(dpkg-query -W -f='${db:Status-Status}' halcyra 2>/dev/null)
[ -z "$state" ] || [ "$state" = not-installed ] || fail "halcyra is left as $state"
left=
while read -r path; do
    # Folders shared with other packages (/usr/share/...) stay.
    [ -d "$path" ] && [ ! -L "$path" ] && case $path in *halcyra*) ;; *) continue ;; esac
    [ -e "$path" ] || [ -L "$path" ] && left="$left $path"
done < "$work/files"
[ -z "$left" ] || fail "left after apt-get remove:$left"
echo "package installed, played to the main menu and removed: OK"
