#!/usr/bin/env bash
# Every key of the key-and-value form, with good and bad values, starts the
# program: a value it cannot use gives a message and the default stays. The
# screen shows what a local program printed in the code set that results;
# a first run takes that code set from the locale.
set -u
bin=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

printf '#!/bin/sh\nprintf "caf\\303\\251 \\342\\202\\254 END\\r\\n"; sleep 10\n' > "$dir/host.sh"
chmod +x "$dir/host.sh"
latin1='cafÃ© â‚¬ END'
utf8='café € END'
cp437='caf├⌐ Γé¼ END'
latin2='cafĂŠ â�Ź END'

# locale | arguments (one per "|"-free word list) | row 1 | message on the standard error ('' none)
cases=(
    "C|(HOST=127.0.0.1)|$latin1|"
    "C|(HOST=)|$latin1|"
    "C|(USER=someone)|$latin1|"
    "C|(USER=someone) (PASSWORD=secret)|$latin1|"
    "C|(PASSWORD=)|$latin1|"
    "C|(TERM=VT100)|$latin1|"
    "C|(TERM=vt420)|$latin1|"
    "C|(TERM=LINUX)|$cp437|"
    "C|(TERM=linux)|$cp437|"
    "C|(TERM=NOSUCHTYPE)|$latin1|UNKNOWN TERMINAL TYPE: NOSUCHTYPE"
    "C|(TERM=)|$latin1|"
    "C|(SETTINGS=missing.def)|$latin1|FILE NOT FOUND"
    "C|(COMMTYPE=ssh)|$latin1|"
    "C|(COMMTYPE=TELNET)|$latin1|"
    "C|(COMMTYPE=pigeon)|$latin1|UNKNOWN CONNECTION TYPE: pigeon"
    "C|(KIOSK=ON)|$latin1|"
    "C|(KIOSK=5)|$latin1|"
    "C|(KIOSK=many)|$latin1|"
    "C|(KEYS=whatever.kys)|$latin1|"
    "C|(NOSUCHKEY=1)|$latin1|"
    "C|(CHARSET=UTF8)|$utf8|"
    "C|(CHARSET=UTF-8)|$utf8|"
    "C|(CHARSET=utf8)|$utf8|"
    "C|(CHARSET=ISO)|$latin1|"
    "C|(CHARSET=DEC)|$latin1|"
    "C|(CHARSET=OEM)|$cp437|"
    "C|(CHARSET=IBM437)|$cp437|"
    "C|(CHARSET=latin2)|$latin2|"
    "C|(CHARSET=FRENCH)|$latin1|"
    "C|(CHARSET=NOSUCHSET)|$latin1|UNKNOWN CHARACTER SET: NOSUCHSET"
    "C|(CHARSET=)|$latin1|"
    "C|(CHARSET=UTF8) (TERM=LINUX)|$utf8|"
    # A first run under a UTF-8 locale decodes UTF-8, for the Linux type too;
    # NONE keeps the built-in defaults.
    "C.UTF-8||$utf8|"
    "C.UTF-8|(TERM=LINUX)|$utf8|"
    "C.UTF-8|NONE|$latin1|"
    "C.UTF-8|(CHARSET=ISO)|$latin1|"
)
n=0
for c in "${cases[@]}"; do
    IFS='|' read -r locale args row message <<<"$c"
    n=$((n + 1))
    run="$dir/run$n"
    mkdir -p "$run/cfg"
    # shellcheck disable=SC2086  # the arguments are split on blanks on purpose
    (cd "$run" && LC_ALL=$locale XDG_CONFIG_HOME="$run/cfg" "$bin" --headless --exit-on=END --exit-after=10 \
        --dump-screen="$run/screen.txt" "LOCAL://$dir/host.sh" $args) >"$run/out" 2>"$run/err"
    status=$?
    [ $status -eq 0 ] || { fail "$locale $args: exit status $status ($(tail -2 "$run/err"))"; continue; }
    got=$(sed -n 1p "$run/screen.txt")
    [ "$got" = "$row" ] || fail "$locale $args: row 1 is '$got', not '$row'"
    if [ -n "$message" ]; then
        grep -qF "$message" "$run/err" || fail "$locale $args: no '$message' ($(cat "$run/err"))"
    elif grep -v 'Parameters have changed' "$run/err" | grep -q .; then
        fail "$locale $args: unexpected message: $(cat "$run/err")"
    fi
done
[ $failures -eq 0 ] || exit 1
echo "$n runs"
