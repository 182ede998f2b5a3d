# Sourced by the window tests: a private X server (Xvfb, 1600x1000 at
# 100 dpi) with openbox as its window manager, the test's own directory
# $dir, and cleanup of what was started. Sets DISPLAY; defines fail and
# waitfor. The test starts the program as $app.
dir=$(mktemp -d)
cleanup() {
    [ -n "${app:-}" ] && kill "$app" 2>/dev/null
    [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null
    [ -n "${xserver:-}" ] && kill "$xserver" 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; [ -f "$dir/screen.txt" ] && cat "$dir/screen.txt"; [ -f "$dir/app.log" ] && tail -5 "$dir/app.log"; exit 1; }
# Waits up to $1 tenths of a second for the command after it to succeed.
waitfor() {
    local n=$1; shift
    for ((i = 0; i < n; i++)); do "$@" && return 0; sleep 0.1; done
    return 1
}

exec 3>"$dir/displayfd"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -dpi 100 -nolisten tcp >"$dir/xvfb.log" 2>&1 &
xserver=$!
exec 3>&-
waitfor 100 test -s "$dir/displayfd" || fail "Xvfb did not start"
export DISPLAY=":$(head -1 "$dir/displayfd")"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
openbox >"$dir/openbox.log" 2>&1 &
wm=$!
waitfor 100 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || fail "openbox did not start"
