#!/usr/bin/env bash
# The mouse in quillwin's window under Xvfb: a drag selects text, which
# other programs read as the primary selection, as UTF-8 and as 8-bit text;
# Ctrl-Shift-C puts it on the clipboard with its picture; text put on the
# clipboard with xclip and pasted with Ctrl-Shift-V reaches the local
# program as typed; a double-clicked word reaches it in the host's character
# set; a paste into the Command prompt runs there; after ESC [ ? 1000 h a
# click reaches the host as its report bytes.
set -u
bin=$1
for p in Xvfb openbox xdotool xprop xclip od; do
    command -v "$p" >/dev/null || { echo "skipped: $p is not installed (xvfb, openbox, xdotool, x11-utils, xclip)"; exit 0; }
done
. "$(dirname "$0")/window_session.sh"

# The host: in UTF-8, every row the same text, so a drag or a click in the
# middle of the window meets the same text whichever row it is. Then a paste
# read as a line, then a double-clicked word and mouse reports read as raw bytes.
word='\320\237\321\200\320\270_1'
cat >"$dir/host.sh" <<SCRIPT
#!/bin/sh
stty -echo
printf '\036CHARSET UTF8\035\033[H\033[2J'
for i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23; do printf 'ls $word abcdefghijklmnopqrstuvwxyz\r\n'; done
printf 'ls $word abcdefghijklmnopqrstuvwxyz'
touch "$dir/ready"
read -r line
echo "\$line" >"$dir/pasted"
stty raw
touch "$dir/raw"
head -c 9 | od -An -tx1 >"$dir/word"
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
XDG_CONFIG_HOME="$dir/cfg" "$bin" --trust-host-commands --exit-on=all-done --exit-after=60 "LOCAL://$dir/host.sh" >"$dir/app.log" 2>&1 &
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
selected=$(printf 's \320\237\321\200')
waitfor 50 sh -c '[ "$(xclip -o -selection primary -t UTF8_STRING 2>/dev/null)" = "$0" ]' "$selected" ||
    fail "primary selection: '$(xclip -o -selection primary -t UTF8_STRING 2>&1)'"
# X11's STRING is ISO-8859-1, which has no Cyrillic letters.
[ "$(xclip -o -selection primary -t STRING)" = "s ??" ] ||
    fail "primary selection as STRING: '$(xclip -o -selection primary -t STRING 2>&1)'"

# Ctrl-Shift-C: the clipboard has the text in each form and, for a run
# within one row, its picture.
xdotool key --window "$win" ctrl+shift+c
waitfor 50 sh -c 'xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -qx image/png' ||
    fail "no picture on the clipboard: $(xclip -o -selection clipboard -t TARGETS 2>&1 | tr '\n' ' ')"
targets=$(xclip -o -selection clipboard -t TARGETS | tr '\n' ' ')
for t in UTF8_STRING STRING 'text/plain;charset=utf-8' 'text/plain;charset=ISO-8859-1' 'text/plain;charset=IBM437'; do
    case " $targets " in *" $t "*) ;; *) fail "the clipboard does not offer $t: $targets" ;; esac
done
[ "$(xclip -o -selection clipboard -t UTF8_STRING)" = "$selected" ] ||
    fail "clipboard: '$(xclip -o -selection clipboard -t UTF8_STRING 2>&1)'"
[ "$(xclip -o -selection clipboard -t 'text/plain;charset=IBM437' | od -An -tx1 | tr -d ' \n')" = 73203f3f ] ||
    fail "clipboard in code page 437: $(xclip -o -selection clipboard -t 'text/plain;charset=IBM437' | od -An -tx1)"

# The clipboard's text, pasted, arrives at the host as one typed line; the
# desktop's LF ends it as Return does.
printf 'pasted text\n' | xclip -i -selection clipboard
xdotool key --window "$win" ctrl+shift+v
waitfor 100 test -s "$dir/pasted" || fail "the paste did not arrive"
[ "$(cat "$dir/pasted")" = "pasted text" ] || fail "pasted: '$(cat "$dir/pasted")'"

# A double-clicked word (the default action: with "_", then CR) leaves in
# the host's character set.
waitfor 100 test -e "$dir/raw" || fail "the host did not read raw bytes"
sleep 0.3
xdotool mousemove --window "$win" $((4 * cell + cell / 2)) $y click --repeat 2 --delay 80 1
waitfor 100 test -s "$dir/word" || fail "no word reached the host"
[ "$(tr -d ' \n' <"$dir/word")" = d09fd180d0b85f310d ] || fail "double-clicked word: $(cat "$dir/word")"

# A paste while the Command prompt (Alt-F) is open is typed into it: its
# line runs there, and the host hears nothing of it.
printf 'TITLE pasted-into-the-prompt\n' | xclip -i -selection clipboard
xdotool key --window "$win" alt+f
# The prompt must be open before the paste, or the paste goes to the host;
# a loaded machine can take a while to run the key.
sleep 1
xdotool key --window "$win" ctrl+shift+v
waitfor 50 sh -c 'xdotool search --name pasted-into-the-prompt >/dev/null' ||
    fail "the pasted command did not run: '$(xdotool getwindowname "$win")'"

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
