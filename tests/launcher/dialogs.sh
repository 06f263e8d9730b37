# The launcher's two dialogs on a real X display, used with keyboard and mouse:
# Options opens the options dialog, a quality preset and OK write Velox.cfg
# (without the Sharpen line), Cancel changes nothing, Exit leaves without
# starting the game. Screenshots of both dialogs are kept in
# the build tree (launcher_start.png, launcher_options.png).
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi
source "$(dirname "$0")/../common/launcher_env.sh"

launch
import -window "$wid" "$build/launcher_start.png"
# Keyboard: Right moves from Start to Options, Space presses it.
xdotool key Right
sleep 0.2
xdotool key space
title_is Options
sleep 0.5
import -window "$wid" "$build/launcher_options.png"
# Mouse: "Perfect Quality", then OK.
click_at 344 435
click_at 498 435
title_is Halcyra
[ -f "$cfg" ] || fail "OK wrote no Velox.cfg"
grep -q '^Sharpen' "$cfg" && fail "the launcher wrote the Sharpen line"
grep -qx 'Frequency 44100' "$cfg" || fail "Perfect Quality did not set 44100 Hz"
grep -qx 'BitRate 16' "$cfg" || fail "Perfect Quality did not set 16 bit"
grep -qx 'Rocket 1' "$cfg" || fail "Perfect Quality did not set Rocket Tails"
saved=$(cat "$cfg")

# Options again, "Normal Quality", then Cancel with Escape: nothing changes.
click_at 230 288
title_is Options
click_at 72 435
xdotool key Escape
title_is Halcyra
[ "$(cat "$cfg")" = "$saved" ] || fail "Cancel changed Velox.cfg"

# Exit: no game, but the shortcut is opened.
click_at 373 288
finished || fail "exit status after Exit"
grep -qx 'launcher: exit' "$trace" || fail "Exit was not reported"
grep -qx 'app exit' "$trace" && fail "the game ran after Exit"
grep -qx 'opening https://halcyra.example.org/' "$trace" || fail "play.url was not opened"

exit 0
