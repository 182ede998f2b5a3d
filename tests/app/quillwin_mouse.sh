#!/usr/bin/env bash
# The mouse in quillwin's window under Xvfb: a drag selects text, which
# other programs read as the primary selection; text put on the clipboard
# with xclip and pasted with Ctrl-Shift-V reaches the local program as typed;
# after ESC [ ? 1000 h a click reaches it as its report bytes.
set -u
bin=$1
for p in Xvfb openbox xdotool xprop xclip od; do
    command -v "$p" >/dev/null || { echo "skipped: $p is not installed (xvfb, openbox, xdotool, x11-utils, xclip)"; exit 0; }
done
. "$(dirname "$0")/window_session.sh"

# The host: every row the same letters, so a drag across the middle of the
# window selects the same text whichever row it meets. Then a paste read as
# a line, then mouse reports read as raw bytes.
cat >"$dir/host.sh" <<SCRIPT
#!/bin/sh
stty -echo
printf '\033[H\033[2J'
for i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23; do echo abcdefghijklmnopqrstuvwxyz; done
printf abcdefghijklmnopqrstuvwxyz
touch "$dir/ready"
read -r line
echo "\$line" >"$dir/pasted"
stty raw
printf '\033[?1000h'
touch "$dir/reporting"
head -c 12 | od -An -tx1 >"$dir/report"
printf '\033[?1000l'
stty sane
echo all-done
sleep 30
SCRIPT
chmod +x "$dir/host.sh"
mkdir -p "$dir/cfg"
XDG_CONFIG_HOME="$dir/cfg" "$bin" --exit-on=all-done --exit-after=60 "LOCAL://$dir/host.sh" >"$dir/app.log" 2>&1 &
app=$!

waitfor 200 sh -c 'xdotool search --name "^Welcome to QuillWin$" >/dev/null' || fail "no first-run dialog"
dialog=$(xdotool search --name "^Welcome to QuillWin$" | head -1)
sleep 0.5
xdotool windowactivate --sync "$dialog" key Return
waitfor 100 test -e "$dir/ready" || fail "the host did not start"
sleep 0.5
win=$(xdotool search --pid "$app" --onlyvisible | head -1)
[ -n "$win" ] || fail "no window"
xdotool windowactivate --sync "$win"
geometry=$(xdotool getwindowgeometry "$win")
width=$(echo "$geometry" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
height=$(echo "$geometry" | sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p')
cell=$((width / 80))
y=$((height / 2))

# A drag from the middle of column 2 to the middle of column 5.
xdotool mousemove --window "$win" $((cell + cell / 2)) $y mousedown 1
sleep 0.2
xdotool mousemove --window "$win" $((3 * cell)) $y
sleep 0.2
xdotool mousemove --window "$win" $((4 * cell + cell / 2)) $y
sleep 0.2
xdotool mouseup 1
waitfor 50 sh -c '[ "$(xclip -o -selection primary -t UTF8_STRING 2>/dev/null)" = bcde ]' ||
    fail "primary selection: '$(xclip -o -selection primary -t UTF8_STRING 2>&1)'"

# The clipboard's text, pasted, arrives at the host as one typed line.
printf 'pasted text\r\n' | xclip -i -selection clipboard
xdotool key --window "$win" ctrl+shift+v
waitfor 100 test -s "$dir/pasted" || fail "the paste did not arrive"
[ "$(cat "$dir/pasted")" = "pasted text" ] || fail "pasted: '$(cat "$dir/pasted")'"

# With the host's button-event reports a click is its press and release.
waitfor 100 test -e "$dir/reporting" || fail "the host did not ask for reports"
sleep 0.5
xdotool mousemove --window "$win" $((cell / 2)) $y click 1
sleep 0.3
xdotool click 3
waitfor 100 test -s "$dir/report" || fail "no report reached the host"
set -- $(cat "$dir/report")
[ "$1 $2 $3 $4 $5" = "1b 5b 4d 20 21" ] || fail "left press: $*"
[ "$7 $8 $9 ${10}" = "1b 5b 4d 23" ] || fail "left release: $*"
[ "$6" = "${12}" ] || fail "the release's row differs: $*"

waitfor 200 sh -c "! kill -0 $app 2>/dev/null" || fail "the run did not end by itself"
wait "$app"
status=$?
app=
[ "$status" -eq 0 ] || fail "exit status $status"
echo "quillwin mouse works"
