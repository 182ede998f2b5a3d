#!/usr/bin/env bash
# quillwin against a real telnet server on 127.0.0.1: the session runs the
# server's script, answers its login prompts from the command line, and the
# script sees the window size and terminal type.
set -u
bin=$1
for p in tcpserver /usr/sbin/telnetd python3; do
    command -v "$p" >/dev/null || { echo "skipped: $p is not installed (ucspi-tcp, inetutils-telnetd)"; exit 0; }
done
dir=$(mktemp -d)
chmod 755 "$dir"
cleanup() {
    [ -n "${server:-}" ] && kill "$server" 2>/dev/null
    pkill -f "$dir/login.sh" 2>/dev/null  # the session telnetd started
    rm -rf "$dir"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; [ -f "$dir/screen.txt" ] && cat "$dir/screen.txt"; exit 1; }

# A port below the ephemeral range, which neither another test's bind to
# port 0 nor an outgoing connection can take before the server binds it.
port=$(python3 -c '
import random, socket
for p in random.sample(range(20000, 32000), 200):
    s = socket.socket()
    try:
        s.bind(("127.0.0.1", p))
    except OSError:
        continue
    finally:
        s.close()
    print(p)
    break
')
[ -n "$port" ] || fail "no free port"
cat > "$dir/login.sh" <<'SCRIPT'
#!/bin/sh
printf 'Welcome\r\nhost login: '
read user
stty -echo
printf 'Password: '
read pass
stty echo
# telnetd sets the window size once this program runs: wait for it (5 s at most).
i=0; while [ "$(stty size)" = '0 0' ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i+1)); done
printf '\r\nuser=%s pass=%s size=%s term=%s\r\n' "$user" "$pass" "$(stty size)" "$TERM"
sleep 20
SCRIPT
chmod 755 "$dir/login.sh"
tcpserver -q -H -R 127.0.0.1 "$port" /usr/sbin/telnetd -h -E "$dir/login.sh" &
server=$!
for _ in $(seq 100); do
    python3 -c "import socket; socket.create_connection(('127.0.0.1',$port)).close()" 2>/dev/null && break
    sleep 0.1
done

"$bin" --headless --exit-on='term=' --exit-after=30 --dump-screen="$dir/screen.txt" NONE \
    "TELNET://bob:secret@127.0.0.1" "$port" >"$dir/out.log" 2>&1 || fail "exit status $? ($(cat "$dir/out.log"))"
grep -q 'user=bob pass=secret size=24 80 term=vt220' "$dir/screen.txt" || fail "the session did not log in as expected"
echo "telnet session ran"
