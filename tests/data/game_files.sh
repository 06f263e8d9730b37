#!/usr/bin/env bash
# The real game, headless, in a copy of the game directory that holds no loose
# text data: it must start from velox1.dat alone, create a missing Velox.cfg at
# start, and rewrite the file when it leaves through the "exit" mailbox.
set -euo pipefail
build=${VELOX_BUILD_DIR:?VELOX_BUILD_DIR must name the build directory}
game=$build/game
work=$(mktemp -d)
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/trace.txt" ] && tail -n 20 "$work/trace.txt" >&2
    exit 1
}

cp "$game/halcyra" "$game/play.url" "$work/"
mkdir "$work/Velox"
cp "$game/Velox/velox1.dat" "$work/Velox/"
for folder in Sounds Music; do
    [ -d "$game/Velox/$folder" ] && cp -r "$game/Velox/$folder" "$work/Velox/"
done
loose=$(find "$work/Velox" -type f ! -name velox1.dat ! -path '*/Sounds/*' ! -path '*/Music/*')
[ -z "$loose" ] || fail "loose data files in the game directory: $loose"
"$build/bin/velox-pack" list "$work/Velox/velox1.dat" | grep -q ' velox\\velox.str$' ||
    fail "velox1.dat holds no velox\\velox.str"

export VELOX_AUTOSTART=1 VELOX_OPEN_URL=0 ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy
export VELOX_FRAME_TIME=0.02 VELOX_TRACE=$work/trace.txt

# 1. No Velox.cfg: the game writes one at start. The run is then ended by the
#    window system (SIGTERM), which must not write the file again.
VELOX_EXIT_AFTER_FRAMES=100000000 "$work/halcyra" &
pid=$!
for _ in $(seq 1 200); do
    [ -f "$work/Velox.cfg" ] && break
    kill -0 "$pid" 2> /dev/null || fail "the game ended early"
    sleep 0.1
done
[ -f "$work/Velox.cfg" ] || fail "Velox.cfg was not created at start"
sleep 1
kill -0 "$pid" 2> /dev/null || fail "the game did not keep running"
kill -TERM "$pid"
for _ in $(seq 1 100); do
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.1
done
kill -KILL "$pid" 2> /dev/null || true
wait "$pid" || true
pid=
grep -q "Can't load strings" "$work/trace.txt" && fail "strings not loaded from the archive"
grep -q "Cannot read game archive" "$work/trace.txt" && fail "velox1.dat rejected"

keys=$(grep -v '^$' "$work/Velox.cfg" | cut -d' ' -f1 | tr '\n' ' ')
expected="ScreenWidth ScreenHeight FullScreen BitsPerPixel Channels Frequency BitRate MusicVolume SoundVolume MotionBlur Joystick Bloom FSAA DXT5 Mouse Tails LowTex NoVE Invert Sharpen Gibs Rocket Lens Smoke Sparks Radial Quality SimpleControls Anisotropy "
[ "$keys" = "$expected" ] || fail "created Velox.cfg has the keys: $keys"
[ "$(grep -c '^$' "$work/Velox.cfg")" = 3 ] || fail "created Velox.cfg lacks its three blank lines"

# 2. A short file in mixed case: read at start, rewritten whole at exit.
printf 'screenwidth 800\nSCREENHEIGHT 600\nGodMode 1\nMusicVolume 0.25\n' > "$work/Velox.cfg"
: > "$work/trace.txt"
VELOX_EXIT_AFTER_FRAMES=5 timeout 60 "$work/halcyra" || fail "the game failed"
grep -q "exit requested in frame" "$work/trace.txt" || fail "no exit through the mailbox"
grep -q '^ScreenWidth 800$' "$work/Velox.cfg" || fail "ScreenWidth not kept"
grep -q '^ScreenHeight 600$' "$work/Velox.cfg" || fail "ScreenHeight not kept"
grep -q '^MusicVolume 0.25$' "$work/Velox.cfg" || fail "MusicVolume not kept"
[ "$(tail -n 1 "$work/Velox.cfg")" = "GodMode 1" ] || fail "GodMode line missing at the end"
grep -q '^Anisotropy ' "$work/Velox.cfg" || fail "Velox.cfg not rewritten whole"
[ ! -e "$work/Velox.cfg.tmp" ] || fail "temporary file left behind"
echo "ok"
