# Sourced by the tests that run the real program.
# guard_taken: the single-instance guard of this user is held by a running copy
# of the game (other tests' copies hold it too): the lock on "QZ2_started" in
# $XDG_RUNTIME_DIR, or without that folder the abstract socket named after the
# user id (src/Velox/sys/VSystem.h).
guard_taken() {
    local lock=${XDG_RUNTIME_DIR:-}/QZ2_started
    if [ -n "${XDG_RUNTIME_DIR:-}" ] && [ -d "$XDG_RUNTIME_DIR" ]; then
        [ -e "$lock" ] && ! flock -n "$lock" true 2>/dev/null
    else
        grep -q "@QZ2_started\.$(id -u)\$" /proc/net/unix 2>/dev/null
    fi
}
