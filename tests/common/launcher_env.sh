# Sourced by the launcher's integration tests: a private game directory (see
# game_env.sh) with the launcher shown, and helpers to drive its window.
source "$(dirname "${BASH_SOURCE[0]}")/game_env.sh"
unset VELOX_AUTOSTART
trace=$work/trace.log
cfg=$game/Velox.cfg

source "$(dirname "${BASH_SOURCE[0]}")/launcher_window.sh"

# Starts the game, waits for the start dialog and gives it the keyboard.
launch() {
    : > "$trace"
    VELOX_TRACE=$trace VELOX_EXIT_AFTER_FRAMES=3 "$game/halcyra" &
    pid=$!
    await_dialog $pid
}
finished() {
    for _ in $(seq 100); do
        kill -0 $pid 2>/dev/null || { wait $pid; return $?; }
        sleep 0.1
    done
    kill $pid
    fail "the program did not end"
}
trap 'kill $pid 2>/dev/null; rm -rf "$work"' EXIT
