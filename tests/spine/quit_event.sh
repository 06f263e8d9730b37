# Closing the window (the window manager's close button: WM_DELETE_WINDOW) and
# the SIGTERM a desktop sends at logout leave the game as the Exit button does:
# the settings written, the records file whole, the usual shutdown, status 0.
source "$(dirname "$0")/../common/game_env.sh"

# Sends the window WM_DELETE_WINDOW, as a window manager's close button does.
close_window() {
    python3 - "$1" <<'PY'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                         ctypes.POINTER(Event)]
display = x.XOpenDisplay(None)
window = int(sys.argv[1])
event = Event()
event.xclient.type = 33  # ClientMessage
event.xclient.window = window
event.xclient.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.xclient.format = 32
event.xclient.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
if not display or not x.XSendEvent(display, window, 0, 0, ctypes.byref(event)):
    sys.exit("the close message was not sent")
x.XSync(display, 0)
x.XCloseDisplay(display)
PY
}

# A game whose settings file holds two lines only; it is left with $1.
run_and_leave() {
    local how=$1 trace=$work/trace_$1.log
    rm -f "$game/Velox.cfg" "$game/Velox/records.dat" 2>/dev/null
    printf 'ScreenWidth 800\nScreenHeight 600\n' > "$game/Velox.cfg"
    (cd "$game" && VELOX_TRACE=$trace timeout 100 ./halcyra) &
    local pid=$! deadline=$((SECONDS + 80))
    until grep -qx 'screen flow: menus ready' "$trace" 2>/dev/null; do
        [ $SECONDS -lt $deadline ] || fail "$how: the menus did not come up"
        kill -0 $pid 2>/dev/null || fail "$how: the game ended early"
        sleep 0.2
    done
    if [ "$how" = sigterm ]; then
        kill -TERM $pid
    else
        local wid
        wid=$(xdotool search --name '^Halcyra$' | head -1)
        [ -n "$wid" ] || fail "no game window"
        close_window "$wid" || fail "$how: no close message"
    fi
    wait $pid
    local status=$?
    [ "$status" -eq 0 ] || fail "$how: exited with $status"
    in_order "$trace" 'app exit' 'game closing...' 'CoUninitialize...' \
        'opening https://halcyra.example.org/' 'exiting...' || fail "$how: shutdown steps"
    grep -q '^quit in frame' "$trace" || fail "$how: no quit event"
    grep -qx 'ScreenWidth 800' "$game/Velox.cfg" || fail "$how: the settings were lost"
    grep -qx 'Anisotropy 1' "$game/Velox.cfg" || fail "$how: the settings were not written"
    [ -e "$game/Velox.cfg.tmp" ] && fail "$how: a write was left half done"
    grep -q 'credits: 10 records' "$trace" || fail "$how: no records"
    [ -s "$game/Velox/records.dat" ] || fail "$how: the records file is gone"
    echo "$how: OK"
}

# The records file lives in Velox/: a private folder, not the shared data.
rm "$game/Velox"
mkdir "$game/Velox"
for entry in "$built_game"/Velox/*; do
    [ "$(basename "$entry")" = records.dat ] || ln -s "$entry" "$game/Velox/"
done
run_and_leave sigterm
run_and_leave close
