#!/usr/bin/env bash
# Closing the window while a local program runs asks whether to disconnect:
# Esc and the question's own close button leave the run as it was; Return
# takes Disconnect and the run ends. The Delete key reaches the program as
# the VT220's Remove key, ESC [ 3 ~.
set -u
bin=$1
for p in Xvfb openbox xdotool xprop od; do
    command -v "$p" >/dev/null || { echo "skipped: $p is not installed (xvfb, openbox, xdotool, x11-utils)"; exit 0; }
done
. "$(dirname "$0")/window_session.sh"

cat >"$dir/host.sh" <<SCRIPT
#!/bin/sh
stty raw -echo
echo ready
head -c 4 | od -An -tx1 >"$dir/keys"
exec sleep 600
SCRIPT
chmod +x "$dir/host.sh"
XDG_CONFIG_HOME="$dir/cfg" "$bin" NONE "LOCAL://$dir/host.sh" >"$dir/app.log" 2>&1 &
app=$!
# The terminal window's title names the program after the caption.
waitfor 200 sh -c 'xdotool search --name "^QuillWin  -" >/dev/null' || fail "no window"
win=$(xdotool search --name "^QuillWin  -" | head -1)
sleep 1
xdotool windowactivate --sync "$win" key Delete
waitfor 100 test -s "$dir/keys" || fail "the Delete key did not reach the program"
[ "$(tr -s ' \n' ' ' <"$dir/keys" | sed 's/^ //;s/ $//')" = "1b 5b 33 7e" ] || fail "Delete sent $(cat "$dir/keys")"

question() { xdotool search --name "^QuillWin$" 2>/dev/null | head -1; }
# The splash screen (a run without a settings file shows it) goes first.
waitfor 100 sh -c '[ -z "$(xdotool search --name "^QuillWin$" 2>/dev/null)" ]' || fail "the splash screen stayed"
# Esc, and the window manager's close of the question (Alt-F4 on it).
for dismiss in Escape alt+F4; do
    xdotool windowactivate --sync "$win" key alt+F4
    waitfor 100 sh -c '[ -n "$(xdotool search --name "^QuillWin$" 2>/dev/null)" ]' || fail "no question on closing"
    q=$(question)
    xdotool windowactivate --sync "$q" key "$dismiss"
    waitfor 50 sh -c '[ -z "$(xdotool search --name "^QuillWin$" 2>/dev/null)" ]' || fail "$dismiss left the question open"
    sleep 0.5
    kill -0 "$app" 2>/dev/null || fail "$dismiss ended the run"
done
xdotool windowactivate --sync "$win" key alt+F4
waitfor 100 sh -c '[ -n "$(xdotool search --name "^QuillWin$" 2>/dev/null)" ]' || fail "no question on closing"
xdotool windowactivate --sync "$(question)" key Return
waitfor 100 sh -c "! kill -0 $app 2>/dev/null" || fail "Disconnect did not end the run"
wait "$app"
status=$?
app=
[ "$status" -eq 0 ] || fail "exit status $status"
echo "the close question answers Esc, Alt-F4 and Disconnect"
