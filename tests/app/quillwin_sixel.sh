#!/usr/bin/env bash
# Pictures made by an independent sixel encoder (img2sixel), sent by a local
# program after it entered the graphics screen, give the same pixels in
# quillwin's dump of the graphics screen as the independent decoder
# (sixel2png) gives: within one step per channel, since quillwin truncates
# the colour percentages where sixel2png rounds them.
set -u
bin=$1
for p in img2sixel sixel2png convert python3; do
    command -v "$p" >/dev/null || { echo "skipped: $p is not installed (libsixel-bin, imagemagick)"; exit 77; }
done
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Bands that do not divide by six, a gradient of many colours and sharp shapes.
convert -size 301x187 gradient:orange-navy -fill lime -draw "circle 120,90 160,130" \
    -fill white -draw "rectangle 200,10 290,40" -fill black -draw "line 0,186 300,0" "$dir/picture.png" \
    || fail "convert"

compare() {  # ours.ppm reference.ppm width height
    python3 - "$@" <<'PY'
import sys
def ppm(path):
    data = open(path, 'rb').read()
    magic, w, h, depth, pixels = data.split(maxsplit=4)
    assert magic == b'P6' and depth == b'255', path
    return int(w), int(h), pixels
ow, oh, ours = ppm(sys.argv[1])
rw, rh, ref = ppm(sys.argv[2])
if (ow, oh) != (640, 480): sys.exit(f"the dump is {ow}x{oh}")
worst, where = 0, None
for y in range(oh):
    for x in range(ow):
        a = ours[(y * ow + x) * 3:(y * ow + x) * 3 + 3]
        b = ref[(y * rw + x) * 3:(y * rw + x) * 3 + 3] if x < rw and y < rh else b'\0\0\0'
        d = max(abs(a[i] - b[i]) for i in range(3))
        if d > worst: worst, where = d, (x, y, list(a), list(b))
if worst > 1: sys.exit(f"pixel {where[0]},{where[1]} is {where[2]}, sixel2png gives {where[3]}")
PY
}

# The encoder's default palette (up to 256 registers) and a 16-colour one.
for colours in 256 16; do
    img2sixel -p "$colours" "$dir/picture.png" > "$dir/p$colours.six" || fail "img2sixel -p $colours"
    sixel2png < "$dir/p$colours.six" > "$dir/ref$colours.png" || fail "sixel2png"
    convert "$dir/ref$colours.png" -depth 8 "ppm:$dir/ref$colours.ppm" || fail "convert the reference"
    printf '#!/bin/sh\nprintf "\\033[?38h"\ncat "%s"\n' "$dir/p$colours.six" > "$dir/host$colours.sh"
    chmod +x "$dir/host$colours.sh"
    "$bin" --headless --exit-after=30 --dump-graphics="$dir/ours$colours.ppm" "LOCAL://$dir/host$colours.sh" \
        >/dev/null || fail "$colours colours: exit status $?"
    compare "$dir/ours$colours.ppm" "$dir/ref$colours.ppm" || fail "$colours colours differ"
done

# Text after the picture returns to the text screen: nothing to dump.
printf '#!/bin/sh\nprintf "\\033[?38h"\ncat "%s"\necho done\n' "$dir/p16.six" > "$dir/text.sh"
chmod +x "$dir/text.sh"
"$bin" --headless --exit-after=30 --dump-graphics="$dir/none.ppm" --dump-screen="$dir/text.txt" \
    "LOCAL://$dir/text.sh" >/dev/null 2>"$dir/err" && fail "a dump without a graphics screen succeeded"
grep -q 'no graphics screen' "$dir/err" || fail "no message: $(cat "$dir/err")"
[ -e "$dir/none.ppm" ] && fail "a dump was written without a graphics screen"
[ "$(head -1 "$dir/text.txt")" = "done" ] || fail "the text after the picture: $(head -2 "$dir/text.txt")"
exit 0
