# When no message box can be shown, the "files are corrupt" message still
# reaches the player on standard error: with no display at all, and on an X
# server without the core fonts that the box is drawn with. Either way the
# game ends with result 0 without starting.
source "$(dirname "$0")/../common/game_env.sh"
rm "$game/play.url"
message='Halcyra: Some files are corrupt. The game may not run. Please reinstall the game.'

# expect_message WHAT COMMAND...: runs the game through COMMAND.
expect_message() {
    local what=$1
    shift
    : > "$work/trace.log"
    VELOX_TRACE=$work/trace.log timeout 20 "$@" "$game/halcyra" 2> "$work/stderr.log"
    local status=$?
    [ "$status" -eq 0 ] || fail "$what: exited with $status"
    grep -q '^message box: ' "$work/trace.log" || fail "$what: a message box was shown"
    grep -qxF "$message" "$work/stderr.log" || fail "$what: the message is not on standard error"
    ! grep -q 'game closing' "$work/trace.log" || fail "$what: the game started anyway"
}

expect_message "no display" env -u DISPLAY -u WAYLAND_DISPLAY
expect_message "X server without fonts" \
    xvfb-run -a -s "-screen 0 640x480x24 -fp built-ins" env -u WAYLAND_DISPLAY
