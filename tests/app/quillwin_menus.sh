#!/usr/bin/env bash
# quillwin started with no host under Xvfb: after the first-run choice the
# window offers "Communication Settings"; choosing a local program there
# connects; the accelerator Ctrl+Insert (the menu's Copy) puts the screen
# on the clipboard.
set -u
bin=$1
for p in Xvfb openbox xdotool xprop xclip; do
    command -v "$p" >/dev/null || { echo "skipped: $p is not installed (xvfb, openbox, xdotool, x11-utils, xclip)"; exit 0; }
done
. "$(dirname "$0")/window_session.sh"

cat >"$dir/host.sh" <<SCRIPT
#!/bin/sh
echo menu-chosen-program
touch "$dir/ready"
read -r line
echo all-done
sleep 30
SCRIPT
chmod +x "$dir/host.sh"
mkdir -p "$dir/cfg"
XDG_CONFIG_HOME="$dir/cfg" "$bin" --exit-on=all-done --exit-after=60 >"$dir/app.log" 2>&1 &
app=$!

waitfor 200 sh -c 'xdotool search --name "^Welcome to QuillWin$" >/dev/null' || fail "no first-run dialog"
xdotool windowactivate --sync "$(xdotool search --name "^Welcome to QuillWin$" | head -1)" key Return
waitfor 200 sh -c 'xdotool search --name "^Communication Settings$" >/dev/null' || fail "no Communication Settings"
dialog=$(xdotool search --name "^Communication Settings$" | head -1)
sleep 0.5
# The kind list has the focus: its last entry is the local program; the
# program's field comes next.
xdotool windowactivate --sync "$dialog" key Down Down Down Down Down Down
sleep 0.3
xdotool key Tab
sleep 0.2
xdotool type "$dir/host.sh"
xdotool key Return
waitfor 100 test -e "$dir/ready" || fail "the chosen program did not start"
sleep 0.5
win=$(xdotool search --pid "$app" --onlyvisible | head -1)
[ -n "$win" ] || fail "no window"
xdotool windowactivate --sync "$win" key ctrl+Insert
waitfor 50 sh -c 'xclip -o -selection clipboard -t UTF8_STRING 2>/dev/null | grep -q menu-chosen-program' ||
    fail "clipboard: '$(xclip -o -selection clipboard 2>&1 | head -3)'"
xdotool key --window "$win" Return
waitfor 200 sh -c "! kill -0 $app 2>/dev/null" || fail "the run did not end by itself"
wait "$app"
status=$?
app=
[ "$status" -eq 0 ] || fail "exit status $status"
echo "quillwin menus work"
