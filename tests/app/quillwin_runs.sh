#!/usr/bin/env bash
# Runs quillwin headless on its built-in defaults and checks what it leaves.
set -u
bin=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

[ "$("$bin" --version)" = "Version 12.6za" ] || fail "--version"
"$bin" --help | grep -q -- '--dump-screen' || fail "--help"
"$bin" --no-such-option 2>/dev/null && fail "an unknown option was accepted"
# Mistyped options end the run at once with a message and status 2, before
# any window or link; an error wins over --help and --version.
for args in "-h" "--headless=yes" "--dump-screen=" "--exit-on=" "--version --bogus" "--headless TELNET://127.0.0.1 -5"; do
    timeout 10 "$bin" $args </dev/null >/dev/null 2>"$dir/err"
    status=$?
    [ "$status" -eq 2 ] || fail "$args: exit status $status"
    grep -q "Try 'quillwin --help'" "$dir/err" || fail "$args: $(cat "$dir/err")"
done
# A link the desktop hands over that is none of ours is refused and the run
# ends instead of waiting for nobody.
timeout 10 "$bin" --headless --url=garbage </dev/null 2>"$dir/err"
[ $? -eq 2 ] || fail "--url=garbage: exit status"
grep -q 'NOT A TELNET, SSH OR RLOGIN LINK: garbage' "$dir/err" || fail "--url=garbage: $(cat "$dir/err")"
"$bin" --help | grep -q 'LOCAL://' || fail "--help does not show LOCAL://"

start=$(date +%s%N)
"$bin" --headless --exit-after=0.5 --dump-screen="$dir/s.txt" NONE || fail "exit status $?"
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$elapsed" -ge 450 ] || fail "ended after ${elapsed} ms, before --exit-after"
[ "$(wc -l < "$dir/s.txt")" -eq 25 ] || fail "dump has $(wc -l < "$dir/s.txt") lines"
[ "$(head -24 "$dir/s.txt" | tr -d '\n')" = "" ] || fail "rows are not blank"
[ "$(tail -1 "$dir/s.txt")" = "cursor 1 1" ] || fail "cursor line: $(tail -1 "$dir/s.txt")"

# A named host that cannot be reached ends the start before the screen
# exists: the dump is still a blank screen.
"$bin" --headless --exit-after=5 --dump-screen="$dir/refused.txt" NONE 127.0.0.1 1 2>"$dir/err"
[ $? -eq 1 ] || fail "refused host: exit status"
grep -q 'Connection refused' "$dir/err" || fail "refused host: no message ($(cat "$dir/err"))"
[ "$(wc -l < "$dir/refused.txt")" -eq 25 ] && [ "$(tail -1 "$dir/refused.txt")" = "cursor 1 1" ] \
    || fail "refused host: dump $(head -3 "$dir/refused.txt")"

# A name that is not found is named in the message: a mistyped scheme or
# port shows there.
for host in TELNT://127.0.0.1 TELNET://127.0.0.1:99999; do
    timeout 10 "$bin" --headless NONE "$host" </dev/null 2>"$dir/err"
    [ $? -eq 1 ] || fail "$host: exit status"
    grep -q "Unknown host: ${host#TELNET://}" "$dir/err" || fail "$host: $(cat "$dir/err")"
done
# A settings file that is missing or is a folder is reported as such, never
# taken for a host to reach.
mkdir -p "$dir/folder.def"
for name in folder.def Missing.DEF; do
    (cd "$dir" && XDG_CONFIG_HOME="$dir/cfg0" "$bin" --headless --exit-after=0.2 "$name") 2>"$dir/err" \
        || fail "$name: exit status $?"
    grep -q "FILE NOT FOUND: $dir/$name" "$dir/err" || fail "$name: $(cat "$dir/err")"
    grep -q 'Unknown host' "$dir/err" && fail "$name was taken for a host"
done
"$bin" --headless --exit-after=0.2 /Z NONE 2>"$dir/err" || fail "an illegal switch stopped the start"
grep -q 'Illegal parameter: /Z' "$dir/err" || fail "no message for /Z"
# NEW, then DEFAULTS from a startup macro: a 7737-byte settings file is
# written to the configuration folder, and E ends the run at once.
mkdir -p "$dir/cfg"
start=$(date +%s%N)
(cd "$dir" && XDG_CONFIG_HOME="$dir/cfg" "$bin" --headless --exit-after=20 NEW '/Dq<F6>DEFAULTS|<F6>E|' q) \
    || fail "NEW with DEFAULTS: exit status $?"
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$elapsed" -lt 15000 ] || fail "E did not end the run"
[ "$(stat -c %s "$dir/cfg/quillwin/QUILLWIN.DEF" 2>/dev/null)" = 7737 ] || fail "DEFAULTS wrote no 7737-byte file"
# A command in a /D definition gets its text as typed: a DLE (which WRITELINE
# turns with two hex digits into a byte) and ${...} for a variable.
dle=$(printf '\020')
"$bin" --headless --exit-after=20 NONE q \
    "/Dq<F6>OPENO $dir/d.txt|<F6>WRITELINE a${dle}41 \${QUL_PROGRAM}|<F6>CLOSEO|<F6>E|" \
    || fail "/D definition: exit status $?"
[ "$(cat "$dir/d.txt" | tr -d '\r')" = "aA QUILLWIN" ] || fail "/D definition wrote: $(od -c "$dir/d.txt" | head -3)"
# A local program's output through the connection layer and the engine.
printf '#!/bin/sh\nprintf "\\033[2J\\033[HHello \\033[1mworld\\033[0m\\r\\n"; stty size; echo "TERM=$TERM."; sleep 10\n' > "$dir/host.sh"
chmod +x "$dir/host.sh"
"$bin" --headless --exit-on=TERM= --exit-after=20 --dump-screen="$dir/local.txt" "LOCAL://$dir/host.sh" \
    || fail "local program run: exit status $?"
[ "$(sed -n 1p "$dir/local.txt")" = "Hello world" ] || fail "local program screen: $(head -3 "$dir/local.txt")"
[ "$(sed -n 2p "$dir/local.txt")" = "24 80" ] || fail "local program size: $(sed -n 2p "$dir/local.txt")"
[ "$(sed -n 3p "$dir/local.txt")" = "TERM=vt220." ] || fail "local program TERM: $(sed -n 3p "$dir/local.txt")"
# A local program the shell cannot find ends the run with a message and
# status 1 (a window would otherwise close before the shell's complaint is
# read); a shell that ran a while and passes on its last command's 127 ends
# the run as usual.
timeout 20 "$bin" --headless NONE "LOCAL://$dir/no-such-program" </dev/null 2>"$dir/err"
[ $? -eq 1 ] || fail "missing local program: exit status"
grep -q "CANNOT RUN: $dir/no-such-program" "$dir/err" || fail "missing local program: $(cat "$dir/err")"
printf '#!/bin/sh\nsleep 4\nexit 127\n' > "$dir/late.sh"
chmod +x "$dir/late.sh"
timeout 20 "$bin" --headless NONE "LOCAL://$dir/late.sh" </dev/null 2>"$dir/err" || fail "late 127: exit status $?"
grep -q "CANNOT RUN" "$dir/err" && fail "late 127: $(cat "$dir/err")"
# LOCAL:// with no command (what `make run` passes) runs the user's shell.
SHELL="$dir/host.sh" "$bin" --headless --exit-on=TERM= --exit-after=20 --dump-screen="$dir/shell.txt" LOCAL:// \
    || fail "login shell run: exit status $?"
[ "$(sed -n 1p "$dir/shell.txt")" = "Hello world" ] || fail "login shell screen: $(head -3 "$dir/shell.txt")"
# Without a display the same session runs without a window and its screen is
# printed when it ends.
env -u DISPLAY -u WAYLAND_DISPLAY "$bin" --exit-on=TERM= --exit-after=20 "LOCAL://$dir/host.sh" \
    >"$dir/nodisplay.txt" 2>"$dir/nodisplay.err" || fail "run without a display: exit status $?"
grep -q 'no window' "$dir/nodisplay.err" || fail "no message without a display: $(cat "$dir/nodisplay.err")"
[ "$(sed -n 1p "$dir/nodisplay.txt")" = "Hello world" ] || fail "screen without a display: $(head -3 "$dir/nodisplay.txt")"
[ "$(sed -n 3p "$dir/nodisplay.txt")" = "TERM=vt220." ] || fail "screen without a display: $(head -3 "$dir/nodisplay.txt")"
# The same in a real window under Xvfb, when it is installed.
if command -v xvfb-run >/dev/null; then
    xvfb-run -a -s '-screen 0 1280x1024x24' "$bin" --exit-on=TERM= --exit-after=20 \
        --dump-screen="$dir/window.txt" NONE "LOCAL://$dir/host.sh" >"$dir/window.log" 2>&1 \
        || fail "windowed run: exit status $? ($(tail -3 "$dir/window.log"))"
    [ "$(sed -n 1p "$dir/window.txt")" = "Hello world" ] || fail "windowed screen: $(head -3 "$dir/window.txt")"
else
    echo "skipped the windowed run: xvfb-run is not installed (package xvfb)"
fi
# A host's request for the environment is refused unless the run trusts the
# host's commands.
printf '#!/bin/sh\nstty -echo\nprintf "\\036ENV/S QW_PROBE\\035"\nread v\necho "probe:[$v]"\nsleep 10\n' > "$dir/env.sh"
chmod +x "$dir/env.sh"
QW_PROBE=seen "$bin" --headless --trust-host-commands --exit-on='probe:' --exit-after=20 \
    --dump-screen="$dir/env.txt" NONE "LOCAL://$dir/env.sh" || fail "trusted host run: exit status $?"
grep -q 'probe:\[seen\]' "$dir/env.txt" || fail "trusted host command: $(cat "$dir/env.txt" | head -3)"
QW_PROBE=seen "$bin" --headless --exit-on='probe:' --exit-after=2 \
    --dump-screen="$dir/env2.txt" NONE "LOCAL://$dir/env.sh" || fail "untrusted host run: exit status $?"
grep -q 'probe:' "$dir/env2.txt" && fail "the host read the environment without trust"
echo "quillwin runs"
