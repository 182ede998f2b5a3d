#!/usr/bin/env bash
# quillwin --console with tmux as the outer terminal: keys go in with
# send-keys, the screen comes out with capture-pane. A Wyse 60 host program's
# screen shows as the windowless run has it; the Command prompt runs a
# command; signals and the close key give the terminal back as it was; an
# SSH login takes its password in the console's box; a larger screen follows
# the cursor and a resized terminal resizes the screen.
set -u
bin=$1
command -v tmux >/dev/null || { echo "skipped: tmux is not installed"; exit 0; }
dir=$(mktemp -d)
chmod 755 "$dir"
export XDG_CONFIG_HOME="$dir/cfg"
T() { tmux -S "$dir/tmux.sock" "$@"; }
cleanup() {
    T kill-server 2>/dev/null
    [ -n "${sshd:-}" ] && kill "$sshd" 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    for s in $(T list-sessions -F '#{session_name}' 2>/dev/null); do
        echo "--- pane $s:"; T capture-pane -p -t "$s"
    done
    cat "$dir"/*.err 2>/dev/null
    exit 1
}

# Runs quillwin --console ARGS in a new session NAME (W x H) from a shell that
# notes the terminal's modes before and after, and the exit status.
start() {
    local name=$1 w=$2 h=$3
    shift 3
    {
        echo '#!/bin/sh'
        echo "stty -g > $dir/$name.before"
        printf '%q ' "$bin" --console "$@"
        echo "2> $dir/$name.err"
        echo "echo \$? > $dir/$name.exit"
        echo "stty -g > $dir/$name.after"
        echo 'exec sleep 600'
    } > "$dir/$name.run"
    chmod +x "$dir/$name.run"
    T new-session -d -s "$name" -x "$w" -y "$h" "$dir/$name.run" || fail "$name: tmux did not start"
}
# Waits until the pane shows TEXT (an extended regular expression).
wait_for() {
    local name=$1 text=$2
    for _ in $(seq 1 150); do
        T capture-pane -p -t "$name" | grep -Eq -- "$text" && return 0
        sleep 0.1
    done
    fail "$name: no \"$text\" on the screen"
}
# Waits for the run to end; checks its status and that the modes are back.
ended() {
    local name=$1 status=$2
    for _ in $(seq 1 150); do
        [ -s "$dir/$name.after" ] && break
        sleep 0.1
    done
    [ -s "$dir/$name.after" ] || fail "$name: the run did not end"
    [ "$status" = any ] || [ "$(cat "$dir/$name.exit")" = "$status" ] || fail "$name: exit status $(cat "$dir/$name.exit"), not $status"
    cmp -s "$dir/$name.before" "$dir/$name.after" || fail "$name: terminal modes not restored"
}
# The close key: Disconnect when the link is still up, then No to the
# question whether to save the changed settings.
close_run() {
    T send-keys -t "$1" C-] x
    for _ in $(seq 1 150); do
        [ -s "$dir/$1.after" ] && return 0
        screen=$(T capture-pane -p -t "$1")
        if grep -q '< Disconnect >' <<< "$screen"; then T send-keys -t "$1" d; sleep 0.3
        elif grep -q '< No >' <<< "$screen"; then T send-keys -t "$1" n; return 0
        fi
        sleep 0.1
    done
    fail "$1: the close key did not end the run"
}
row() { T capture-pane -p -t "$1" | sed -n "$2p"; }

# --- Where the console cannot run, it says why and the run does not start.
"$bin" --console NONE </dev/null >/dev/null 2>"$dir/notty.err"
[ $? = 2 ] && grep -q 'not a terminal' "$dir/notty.err" || fail "no terminal: $(cat "$dir/notty.err")"
"$bin" --console --headless NONE 2>"$dir/both.err" && fail "--console with --headless was taken"
T new-session -d -s noterm -x 100 -y 30 "TERM=no-such-terminal $(printf '%q ' "$bin" --console NONE); echo status=\$?; sleep 600"
wait_for noterm 'no-such-terminal has no terminfo entry'
wait_for noterm 'status=2'
T kill-session -t noterm

# --- The first run (no settings file yet) asks for the terminal type: its
# text above the list, and Enter takes VT220, the type selected.
printf '#!/bin/sh\necho "TERM=$TERM."\nexec sleep 600\n' > "$dir/term.sh"
chmod +x "$dir/term.sh"
start first 100 30 "LOCAL://$dir/term.sh"
wait_for first 'If in doubt, select VT220'
T send-keys -t first Enter
wait_for first 'TERM=vt220\.'
close_run first
ended first 0
echo "first run chose VT220"

# --- A Wyse 60 host program: addressing, clears, attributes, line drawing.
# ESC = row col (binary, + 32), ESC * clears, ESC G 4 reverse, ESC G 8
# underline, ESC H ^B ... ESC H ^C the graphics characters.
cat > "$dir/wyse.sh" <<'SCRIPT'
#!/bin/sh
printf 'junk that the clear removes\r\n\033*'
printf '\033=$)AT 5,10'
printf '\033=*(\033H\0022:::::3\033H\003'
printf '\033=+(\033H\0026\033H\003 box \033H\0026\033H\003'
printf '\033=,(\033H\0021:::::5\033H\003'
printf '\033=/ plain \033G4REV\033G0 \033G8UNDER\033G0 end'
printf '\033=6A'
sleep 600
SCRIPT
chmod +x "$dir/wyse.sh"
"$bin" --headless --exit-after=2 --dump-screen="$dir/wyse.dump" NONE '(TERM=WYSE60)' "LOCAL://$dir/wyse.sh" \
    || fail "the windowless run of the Wyse 60 program failed"
start wyse 100 30 NONE '(TERM=WYSE60)' "LOCAL://$dir/wyse.sh"
wait_for wyse 'plain REV UNDER end'
for r in $(seq 1 24); do
    want=$(sed -n "${r}p" "$dir/wyse.dump")
    got=$(row wyse "$r" | cut -c1-80 | sed 's/ *$//')
    [ "$got" = "$want" ] || fail "wyse row $r: \"$got\", the windowless run has \"$want\""
done
T capture-pane -p -t wyse | grep -q '│ box │' || fail "wyse: no line drawing"
row wyse 1 | grep -q junk && fail "wyse: the clear left text"
# The cursor where the host put it: row 23, column 34 (0-based 22, 33).
[ "$(T display -p -t wyse '#{cursor_y} #{cursor_x}')" = "22 33" ] || fail "wyse: cursor at $(T display -p -t wyse '#{cursor_y} #{cursor_x}')"
# The reverse text has a light background, the underlined a colour of its
# own, both unlike the plain text around them.
attrs=$(T capture-pane -p -e -t wyse | sed -n 16p)
plain=$(printf '%s' "$attrs" | grep -o $'\e\\[[0-9;]*m plain' | head -1)
printf '%s' "$attrs" | grep -q $'\e\\[4[7]m\\(\e\\[[0-9;]*m\\)*REV' || printf '%s' "$attrs" | grep -q $'\e\\[[0-9;]*47[0-9;]*mREV' \
    || fail "wyse: REV is not on a light background: $(printf '%s' "$attrs" | cat -v)"
printf '%s' "$attrs" | grep -q $'\e\\[[0-9;]*mUNDER' || fail "wyse: UNDER has no attribute of its own: $(printf '%s' "$attrs" | cat -v)"
# The close key asks the exit question in a box; No ends the run.
close_run wyse
ended wyse 0
echo "Wyse 60 screen shown"
# A terminal without colours or UTF-8: reverse video for the light
# background, the alternate character set for the lines.
T new-session -d -s mono -x 100 -y 30 "TERM=vt100 LC_ALL=C $(printf '%q ' "$bin" --console NONE '(TERM=WYSE60)' "LOCAL://$dir/wyse.sh"); sleep 600"
wait_for mono 'plain REV UNDER end'
attrs=$(T capture-pane -p -e -t mono | sed -n 16p)
printf '%s' "$attrs" | grep -q $'\e\\[[0-9;]*7mREV' || fail "mono: REV is not in reverse video: $(printf '%s' "$attrs" | cat -v)"
# (tmux's capture gives the alternate set's letters.)
T capture-pane -p -t mono | grep -q 'x box x' || fail "mono: no line drawing"
T kill-session -t mono
# Without a display, a run from a terminal takes the terminal by itself.
T new-session -d -s auto -x 100 -y 30 "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= $(printf '%q ' "$bin" NONE '(TERM=WYSE60)' "LOCAL://$dir/wyse.sh"); sleep 600"
wait_for auto 'plain REV UNDER end'
T kill-session -t auto

# --- The Command prompt (F6) runs a command; Ctrl-C is the host's.
cat > "$dir/echo.sh" <<'SCRIPT'
#!/bin/sh
trap 'printf "INTERRUPTED\r\n"' INT
stty -echo
printf 'ready\r\n'
gs=$(printf '\035')
while :; do
    read l || continue
    if [ "$l" = "$gs" ]; then printf 'GOT-GS\r\n'; else printf 'GOT:%s\r\n' "$l"; fi
done
SCRIPT
chmod +x "$dir/echo.sh"
start prompt 100 30 NONE "(TERM=WYSE60)" "LOCAL://$dir/echo.sh"
wait_for prompt ready
T send-keys -t prompt F6
wait_for prompt 'FUNCTION:'
T send-keys -t prompt 'SEND "abc"' Enter
wait_for prompt 'GOT:ABC'
T send-keys -t prompt C-c
wait_for prompt INTERRUPTED
T send-keys -t prompt 'typed' Enter
wait_for prompt 'GOT:typed'
# Ctrl-] twice is Ctrl-] for the host.
T send-keys -t prompt C-] C-] Enter
wait_for prompt 'GOT-GS'
echo "Command prompt ran"

# --- SIGTERM, SIGHUP and SIGINT end the run and give the terminal back; the
# status is the signal's.
sig_status=$(( 128 + 15 ))
pid=$(pgrep -P "$(T display -p -t prompt '#{pane_pid}')" -x quillwin)
[ -n "$pid" ] || fail "no quillwin process"
kill -TERM "$pid"
ended prompt "$sig_status"
for s in HUP INT; do
    start "sig$s" 100 30 NONE "LOCAL://$dir/echo.sh"
    wait_for "sig$s" ready
    pid=$(pgrep -P "$(T display -p -t "sig$s" '#{pane_pid}')" -x quillwin)
    kill -"$s" "$pid"
    ended "sig$s" $(( 128 + $(kill -l "$s") ))
done
# A fatal signal: the terminal is given back before the process dies (a
# sanitizer build reports it and exits its own way).
start fatal 100 30 NONE "LOCAL://$dir/echo.sh"
wait_for fatal ready
kill -SEGV "$(pgrep -P "$(T display -p -t fatal '#{pane_pid}')" -x quillwin)"
ended fatal any
[ "$(cat "$dir/fatal.exit")" != 0 ] || fail "fatal: exit status 0"
echo "signals restore the terminal"

# --- A screen larger than the terminal follows the cursor; a resized
# terminal resizes the screen and the host hears of it.
cat > "$dir/far.sh" <<'SCRIPT'
#!/bin/sh
trap 'printf "\033[2;1HSIZE %s.\r\n" "$(stty size)"' WINCH
printf '\033[2J\033[1;1HTOP\033[22;70HFAR'
while :; do sleep 1; done
SCRIPT
chmod +x "$dir/far.sh"
start far 60 15 NONE "LOCAL://$dir/far.sh"
wait_for far 'FAR'
T capture-pane -p -t far | grep -q TOP && fail "far: the top row is still in view"
T resize-window -t far -x 120 -y 40
wait_for far 'SIZE 39 120\.'
wait_for far 'TOP'
echo "the view follows the cursor and the size"

# --- SSH: the password typed into the console's box, never shown.
if [ "$(id -u)" = 0 ] && [ -x /usr/sbin/sshd ]; then
    user=qwsshtest password=Quill-test-pw-7
    id "$user" >/dev/null 2>&1 || useradd -m -s /bin/sh "$user"
    echo "$user:$password" | chpasswd
    port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
    ssh-keygen -q -N '' -t ed25519 -f "$dir/hostkey"
    : > "$dir/authorized_keys"
    printf '%s\n' "ListenAddress 127.0.0.1" "Port $port" "HostKey $dir/hostkey" "PidFile $dir/sshd.pid" \
        "AuthorizedKeysFile $dir/authorized_keys" "StrictModes no" "PasswordAuthentication yes" \
        "KbdInteractiveAuthentication no" "UsePAM yes" "PermitRootLogin no" "AllowUsers $user" > "$dir/sshd_config"
    mkdir -p /run/sshd
    /usr/sbin/sshd -D -e -f "$dir/sshd_config" 2> "$dir/sshd.log" &
    sshd=$!
    for _ in $(seq 1 100); do
        python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 0.2)" 2>/dev/null && break
        sleep 0.1
    done
    start ssh 100 30 --accept-new-host-key NONE "SSH://$user@127.0.0.1" "$port"
    wait_for ssh '[Pp]assword'
    T send-keys -t ssh "$password"
    sleep 0.3
    T capture-pane -p -t ssh | grep -q "$password" && fail "ssh: the password is shown"
    T send-keys -t ssh Enter
    wait_for ssh '\$ *$'
    T send-keys -t ssh 'echo SSH-OK-$((6*7))' Enter
    wait_for ssh 'SSH-OK-42'
    # Once logged in, the status line no longer says it is connecting.
    T capture-pane -p -t ssh | tail -1 | grep -q 'Connecting to' && fail "ssh: the status line still says $(T capture-pane -p -t ssh | tail -1)"
    T send-keys -t ssh 'exit' Enter
    close_run ssh
    ended ssh 0
    echo "SSH login through the console"
    # rlogin gives the host the user name itself; the password is typed. The
    # second login's greeting ("Last login: ...") is not answered with the
    # user name as a login prompt would be.
    if command -v tcpserver >/dev/null && [ -x /usr/sbin/in.rlogind ]; then
        rport=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
        tcpserver -q -H -R 127.0.0.1 "$rport" /usr/sbin/in.rlogind 2>"$dir/rlogind.log" &
        rlogind=$!
        for run in 1 2; do
            start "rl$run" 100 30 NONE "RLOGIN://$user@127.0.0.1" "$rport"
            wait_for "rl$run" 'Password:'
            T send-keys -t "rl$run" "$password" Enter
            wait_for "rl$run" '\$ *$'
            T send-keys -t "rl$run" 'echo RL-OK-$((6*7))' Enter
            wait_for "rl$run" 'RL-OK-42'
            T capture-pane -p -t "rl$run" | grep -q 'not found' && fail "rl$run: the user name went to the shell"
            T send-keys -t "rl$run" 'exit' Enter
            close_run "rl$run"
            ended "rl$run" 0
        done
        kill "$rlogind"
        echo "rlogin login through the console"
    fi
else
    echo "SSH part skipped: needs root and sshd"
fi
echo "console front end checked"
