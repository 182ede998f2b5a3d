#!/usr/bin/env bash
# The multimedia words in a real window (Xvfb and openbox): PLAYMEDIA plays a
# WAV file the test writes, and the command strings of MCISENDSTRING/S and
# SCREENSIZE/S answer the host. (The clip plays hidden: a picture window
# would load Mesa's software GL driver, whose allocations LeakSanitizer
# reports once the driver is unloaded at exit; the Qt test of the player
# shows one.)
set -u
bin=$1
for p in Xvfb openbox xprop python3; do
    command -v "$p" >/dev/null || { echo "skipped: $p is not installed (xvfb, openbox, x11-utils, python3)"; exit 0; }
done
. "$(dirname "$0")/window_session.sh"

python3 - "$dir/tone.wav" <<'PY'
import math, struct, sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(8000)
    w.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(i / 10))) for i in range(3 * 8000)))
PY
# The host takes the replies, one a line.
cat >"$dir/host.sh" <<SCRIPT
#!/bin/sh
stty -echo
read mode; read length; read width
printf '%s\n%s\n%s\n' "\$mode" "\$length" "\$width" >"$dir/replies"
echo all-done
sleep 30
SCRIPT
chmod +x "$dir/host.sh"
mkdir -p "$dir/cfg"
XDG_CONFIG_HOME="$dir/cfg" "$bin" --exit-on=all-done --exit-after=60 --dump-screen="$dir/screen.txt" NEW q \
    "/Dq<F6>PLAYMEDIA $dir/tone.wav|<F6>MCISENDSTRING/S status playmedia mode|<F6>MCISENDSTRING/S status playmedia length|<F6>SCREENSIZE/S CLIENT.X|" \
    "LOCAL://$dir/host.sh" >"$dir/app.log" 2>&1 &
app=$!
waitfor 300 test -s "$dir/replies" || fail "no replies came to the host"
wait "$app" || fail "exit status $?"
app=
[ "$(sed -n 1p "$dir/replies")" = playing ] || fail "mode: $(cat "$dir/replies")"
length=$(sed -n 2p "$dir/replies")
[ "$length" -ge 2950 ] && [ "$length" -le 3050 ] || fail "length: $length"
[ "$(sed -n 3p "$dir/replies")" -ge 400 ] || fail "client width: $(sed -n 3p "$dir/replies")"
echo ok
