#!/usr/bin/env bash
# screenshot.sh QUILLWIN OUT.png: the program's window on a private Xvfb
# server, showing a shell session, photographed for the AppStream metainfo.
set -euo pipefail
prog=$1 out=$2
tmp=$(mktemp -d)
trap 'kill "${xvfb:-}" "${qw:-}" 2>/dev/null || true; rm -rf "$tmp"' EXIT
export HOME=$tmp XDG_CONFIG_HOME=$tmp/config QT_QPA_PLATFORM=xcb
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 50); do [[ -s $tmp/display ]] && break; sleep 0.1; done
export DISPLAY=:$(cat "$tmp/display")
cd "$tmp"
"$prog" '(TERM=VT220)' NEW --exit-after=8 \
    "LOCAL://sh -c 'printf \"QuillWin on \$(uname -sr)\\r\\n\\r\\n\"; ls -l /usr/share/quillwin; sleep 8'" &
qw=$!
sleep 4
import -window root "$out"
wait "$qw" || true
echo "screenshot: $out"
