#!/usr/bin/env bash
# screenshot.sh QUILLWIN OUT.png: the program's window on a private Xvfb
# server, showing a host's full-screen output, photographed for the
# AppStream metainfo.
set -euo pipefail
prog=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'kill "${qw:-}" "${xvfb:-}" 2>/dev/null || true; rm -rf "$tmp"' EXIT
export HOME=$tmp XDG_CONFIG_HOME=$tmp/config QT_QPA_PLATFORM=xcb
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 50); do [[ -s $tmp/display ]] && break; sleep 0.1; done
export DISPLAY=:$(cat "$tmp/display")
cd "$tmp"
"$prog" '(TERM=VT220)' NEW --exit-after=15 "LOCAL://sh $here/screenshot-host.sh" 2>/dev/null &
qw=$!
# The program's top-level window (its class is quillwin), once painted.
win=
for _ in $(seq 100); do
    win=$(xwininfo -root -children 2>/dev/null | awk '/\("quillwin" "quillwin"\)/ {print $1; exit}')
    [[ -n $win ]] && break
    sleep 0.1
done
[[ -n $win ]] || { echo "screenshot: the window did not appear" >&2; exit 1; }
sleep 3
import -window "$win" "$out"
echo "screenshot: $out"
