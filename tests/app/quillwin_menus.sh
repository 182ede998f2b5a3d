#!/usr/bin/env bash
# quillwin started with no host under Xvfb: after the first-run choice the
# window offers "Communication Settings"; choosing a local program there
# connects; the accelerator Ctrl+Insert (the menu's Copy) puts the screen
# on the clipboard. The menu bar, the pop-up menu and the dialogs are kept
# as pictures in the artifacts folder when one is given.
set -u
bin=$1
artifacts=${2:-}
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
shot() { [ -n "$artifacts" ] && mkdir -p "$artifacts" && import -window root "$artifacts/$1.png" 2>/dev/null; true; }
shot communication_settings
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
# The screen's picture goes with the text.
xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -q '^image/png$' ||
    fail "no picture on the clipboard: $(xclip -o -selection clipboard -t TARGETS 2>&1 | tr '\n' ' ')"
if [ -n "$artifacts" ]; then
    # The pictures: the File menu, the pop-up menu, Advanced Options.
    xdotool mousemove --window "$win" 20 8 click 1
    sleep 0.7
    shot menu_file
    xdotool key Escape
    sleep 0.3
    xdotool mousemove --window "$win" 300 300 click 3
    sleep 0.7
    shot menu_popup
    xdotool key Escape
    sleep 0.3
    for item in "4 advanced_options" "5 menu_language"; do
        set -- $item
        xdotool mousemove --window "$win" 56 8 click 1
        sleep 0.5
        for ((k = 0; k < $1; k++)); do xdotool key Down; done
        xdotool key Return
        sleep 1
        shot "$2"
        xdotool key Escape
        sleep 0.5
    done
fi
xdotool key --window "$win" Return
waitfor 200 sh -c "! kill -0 $app 2>/dev/null" || fail "the run did not end by itself"
wait "$app"
status=$?
app=
[ "$status" -eq 0 ] || fail "exit status $status"
echo "quillwin menus work"
