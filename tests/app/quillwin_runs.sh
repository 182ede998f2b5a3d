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

start=$(date +%s%N)
"$bin" --headless --exit-after=0.5 --dump-screen="$dir/s.txt" NONE || fail "exit status $?"
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$elapsed" -ge 450 ] || fail "ended after ${elapsed} ms, before --exit-after"
[ "$(wc -l < "$dir/s.txt")" -eq 25 ] || fail "dump has $(wc -l < "$dir/s.txt") lines"
[ "$(head -24 "$dir/s.txt" | tr -d '\n')" = "" ] || fail "rows are not blank"
[ "$(tail -1 "$dir/s.txt")" = "cursor 1 1" ] || fail "cursor line: $(tail -1 "$dir/s.txt")"

"$bin" --headless --exit-after=0.2 /Z NONE 2>"$dir/err" || fail "an illegal switch stopped the start"
grep -q 'Illegal parameter: /Z' "$dir/err" || fail "no message for /Z"
echo "quillwin runs"
