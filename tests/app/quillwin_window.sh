#!/usr/bin/env bash
# quillwin's first run in a real window under a window manager (Xvfb and
# openbox, a 1600x1000 screen of 100 dpi): the first-run dialog (its picture
# is kept as artifacts/first_run.png), the type it selects, the font it
# gives, the title a TITLE command sets, the screen size the host sees after
# the window is resized and after 132 columns, and a scripted end that asks
# nothing although the first run's choice is unsaved.
set -u
bin=$1
artifacts=${2:-}
for p in Xvfb openbox xdotool xprop import convert; do
    command -v "$p" >/dev/null || { echo "skipped: $p is not installed (xvfb, openbox, xdotool, x11-utils, imagemagick)"; exit 0; }
done
. "$(dirname "$0")/window_session.sh"

# The host: says what it sees, sets the title through a host command, then
# waits for the resize and goes to 132 columns.
cat >"$dir/host.sh" <<SCRIPT
#!/bin/sh
echo "TERM=\$TERM." >"$dir/term"
stty size >"$dir/size0"
printf '\036TITLE my title\035'
while [ ! -e "$dir/resized" ]; do sleep 0.1; done
stty size >"$dir/size1"
printf '\033[?3h'
sleep 1
stty size >"$dir/size2"
while [ ! -e "$dir/measured" ]; do sleep 0.1; done
echo all-done
sleep 30
SCRIPT
chmod +x "$dir/host.sh"
mkdir -p "$dir/cfg"
XDG_CONFIG_HOME="$dir/cfg" "$bin" --exit-on=all-done --exit-after=60 --dump-screen="$dir/screen.txt" \
    "LOCAL://$dir/host.sh" >"$dir/app.log" 2>&1 &
app=$!

# The first-run dialog: its title, a picture of it, and Return takes the
# selected type.
waitfor 200 sh -c 'xdotool search --name "^Welcome to QuillWin$" >/dev/null' || fail "no first-run dialog"
dialog=$(xdotool search --name "^Welcome to QuillWin$" | head -1)
sleep 0.5
import -window "$dialog" "$dir/first_run.png" || fail "no picture of the first-run dialog"
if [ -n "$artifacts" ]; then mkdir -p "$artifacts" && cp "$dir/first_run.png" "$artifacts/first_run.png"; fi
# Text and list make the dialog tall: more than the list's 15 rows.
height=$(convert "$dir/first_run.png" -format %h info:)
[ "$height" -ge 250 ] || fail "the first-run dialog is $height pixels high"
xdotool windowactivate --sync "$dialog" key Return
waitfor 100 test -s "$dir/term" || fail "the host did not start"
[ "$(cat "$dir/term")" = "TERM=vt220." ] || fail "first run chose $(cat "$dir/term")"
[ "$(cat "$dir/size0")" = "24 80" ] || fail "size at start: $(cat "$dir/size0")"

waitfor 100 sh -c "xdotool search --name '^my title$' >/dev/null" || fail "TITLE: $(xprop -id "$(xdotool search --name QuillWin | tail -1)" _NET_WM_NAME)"
win=$(xdotool search --name "^my title$" | head -1)
[ "$(xprop -id "$win" _NET_WM_NAME)" = '_NET_WM_NAME(UTF8_STRING) = "my title"' ] || fail "title: $(xprop -id "$win" _NET_WM_NAME)"
# The first-run font: cells of about 16x30 on this screen.
width=$(xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
[ "$width" -ge $((80 * 15)) ] || fail "the window is $width pixels wide at 80 columns"

# A resize by hand keeps the screen's rows and columns.
xdotool windowsize "$win" 1000 600
sleep 1
touch "$dir/resized"
waitfor 100 test -s "$dir/size1" || fail "no size after the resize"
[ "$(cat "$dir/size1")" = "24 80" ] || fail "size after a resize: $(cat "$dir/size1")"
# 132 columns: the host hears of them, and the window grows with a readable font.
waitfor 100 test -s "$dir/size2" || fail "no size after 132 columns"
[ "$(cat "$dir/size2")" = "24 132" ] || fail "size at 132 columns: $(cat "$dir/size2")"
sleep 0.5
width=$(xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
[ "$width" -ge $((132 * 7)) ] || fail "the window is $width pixels wide at 132 columns"
touch "$dir/measured"

# The run ends on its own although the first run's choice is unsaved: a
# scripted run never waits for an answer.
waitfor 200 sh -c "! kill -0 $app 2>/dev/null" || fail "the run did not end by itself"
wait "$app"
status=$?
app=
[ "$status" -eq 0 ] || fail "exit status $status ($(tail -3 "$dir/app.log"))"
grep -q 'all-done' "$dir/screen.txt" || fail "the window's screen was not dumped"
grep -q 'QSocketNotifier' "$dir/app.log" && fail "$(grep QSocketNotifier "$dir/app.log")"
[ -e "$dir/cfg/quillwin/QUILLWIN.DEF" ] && fail "a scripted run saved the settings"
echo "quillwin window runs"
