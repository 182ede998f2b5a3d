#!/usr/bin/env bash
# compare-screens.sh QUILLWIN OUTDIR: the program's window and xterm side by
# side on a private Xvfb server, each running the same full-screen host
# programs: vim with a 256-colour scheme, htop, and lines of wide (CJK)
# text, extended colours and renditions with bars after them. One picture a
# scene, OUTDIR/SCENE.png, the program on the left, xterm on the right, to be
# compared by eye.
set -euo pipefail
prog=$(realpath "$1")
out=$(realpath -m "$2")
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
tmp=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    rm -rf "$tmp"
}
trap cleanup EXIT
export HOME=$tmp XDG_CONFIG_HOME=$tmp/config QT_QPA_PLATFORM=xcb LANG=C.UTF-8 LC_ALL=C.UTF-8
Xvfb -displayfd 3 -screen 0 1800x1000x24 -nolisten tcp 3>"$tmp/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 50); do [[ -s $tmp/display ]] && break; sleep 0.1; done
export DISPLAY=:$(cat "$tmp/display")

# The mapped top-level window of a program's class, once it exists.
window_of() {
    local class=$1 win
    for _ in $(seq 200); do
        for win in $(xwininfo -root -children 2>/dev/null | awk -v c="\"$class\")" 'index($0, c) {print $1}'); do
            if xwininfo -id "$win" 2>/dev/null | grep -q 'IsViewable'; then
                echo "$win"
                return
            fi
        done
        sleep 0.1
    done
}

# The host side of each scene: a script both terminals run. It starts with
# ESC % G, UTF-8, which a run from the built-in defaults (NEW) does not
# take from the locale.
scene_script() {
    local scene=$1 f=$tmp/$scene.sh
    case $scene in
    vim256)
        cp "$here/sample.c" "$tmp/sample.c"
        cat >"$f" <<EOS
export TERM=xterm-256color
printf '\033%%G'
exec vim -u NONE -i NONE -N -n -c 'syntax on' -c 'set t_Co=256 number cursorline laststatus=2' -c 'colorscheme habamax' $tmp/sample.c
EOS
        ;;
    htop)
        echo "export TERM=xterm-256color; printf '\\033%%G'; exec htop -d 50" >"$f" ;;
    wide)
        echo "export TERM=xterm-256color; printf '\\033%%G'; sh $here/wide-host.sh; exec sleep 60" >"$f" ;;
    esac
    echo "$f"
}

shoot() {
    local scene=$1 script
    script=$(scene_script "$scene")
    (cd "$tmp" && exec "$prog" '(TERM=VT220)' NEW --exit-after=40 "LOCAL://sh $script" 2>/dev/null) &
    local qw=$!
    pids+=($qw)
    xterm -class XTermPeer -geometry 80x24+900+0 -fa 'DejaVu Sans Mono' -fs 11 -bg black -fg '#c0c0c0' \
        -e sh "$script" 2>/dev/null &
    local xt=$!
    pids+=($xt)
    local qwin xwin
    qwin=$(window_of quillwin)
    xwin=$(window_of XTermPeer)
    [[ -n $qwin && -n $xwin ]] || { echo "compare-screens: a window did not appear ($scene)" >&2; return 1; }
    sleep 6
    import -window "$qwin" "$tmp/$scene-quillwin.png"
    import -window "$xwin" "$tmp/$scene-xterm.png"
    convert "$tmp/$scene-quillwin.png" "$tmp/$scene-xterm.png" -background '#808080' -splice 8x0 +append "$out/$scene.png"
    kill "$qw" "$xt" 2>/dev/null || true
    wait "$qw" "$xt" 2>/dev/null || true
    echo "compare-screens: $out/$scene.png"
}

for scene in ${SCENES:-vim256 htop wide}; do shoot "$scene"; done
