# The launcher of an installed game reads and writes the player's settings
# file: OK in its options dialog writes $XDG_CONFIG_HOME/halcyra/Velox.cfg,
# and the game started afterwards runs with those settings (it writes them
# back at its exit).
source "$(dirname "$0")/helpers/installed_game.sh"
source "$(dirname "$0")/../common/launcher_window.sh"
install_game
unset VELOX_AUTOSTART
trace=$work/trace.log

for _ in $(seq 600); do
    guard_taken || break
    sleep 0.1
done
(cd "$elsewhere" && VELOX_TRACE=$trace VELOX_EXIT_AFTER_FRAMES=30 \
    timeout 250 "$prefix/bin/halcyra" 2>> "$work/stderr.log") &
pid=$!
await_dialog $pid

# Options, "Perfect Quality", OK: the player's file has the new settings.
xdotool key Right
sleep 0.2
xdotool key space
title_is Options
click_at 344 435
click_at 498 435
title_is Halcyra
grep -qx 'BitRate 16' "$config/Velox.cfg" || fail "OK did not write $config/Velox.cfg"
grep -q '^Sharpen' "$config/Velox.cfg" && fail "the launcher wrote the Sharpen line"

# Start: the game runs with them and writes them back when it leaves.
click_at 87 288
for _ in $(seq 900); do
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
done
wait $pid || fail "the game failed"
grep -qx 'launcher: start' "$trace" || fail "Start was not reported"
grep -q '^exit in frame' "$trace" || fail "the game did not run after Start"
grep -qx 'BitRate 16' "$config/Velox.cfg" || fail "the game did not use the player's settings"
grep -qx 'Sharpen 0' "$config/Velox.cfg" || fail "the game did not write its settings back"
[ -e "$prefix/share/halcyra/Velox.cfg.tmp" ] && fail "a write went into the prefix"
grep -q 'BitRate 16' "$prefix/share/halcyra/Velox.cfg" && fail "the shipped settings changed"
echo "launcher of the installed game: OK"
