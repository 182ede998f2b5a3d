#!/bin/sh
# What the "wide" scene shows: lines of CJK text with a bar after them, which
# must line up with the bars of the ASCII lines, then the extended colours
# and renditions.
e=$(printf '\033')
printf '%s[2J%s[H' "$e" "$e"
printf 'abcdefghijkl|  ASCII, 12 columns\r\n'
printf '中文字符测试|  six wide characters\r\n'
printf 'ab中文cd字符|  mixed\r\n'
printf 'ｆｕｌｌｗｉ|  fullwidth forms\r\n'
printf '%s[44m中文%s[m%s[41m    %s[m|  colours behind them\r\n' "$e" "$e" "$e" "$e"
printf '\r\n'
i=16
while [ $i -lt 232 ]; do
    printf '%s[48;5;%dm ' "$e" $i
    i=$((i + 1))
    [ $(( (i - 16) % 72 )) -eq 0 ] && printf '%s[m\r\n' "$e"
done
printf '%s[m\r\n' "$e"
i=232
while [ $i -lt 256 ]; do printf '%s[48;5;%dm   ' "$e" $i; i=$((i + 1)); done
printf '%s[m\r\n' "$e"
i=0
while [ $i -lt 72 ]; do
    r=$((255 - i * 255 / 71)); g=$((i * 255 / 71)); b=$((128 + i))
    printf '%s[48;2;%d;%d;%dm ' "$e" $r $g $b
    i=$((i + 1))
done
printf '%s[m\r\n' "$e"
printf '%s[38:2::255:128:0mcolon form%s[m %s[38;5;39mindexed 39%s[m %s[38;2;120;200;80mdirect%s[m\r\n' \
    "$e" "$e" "$e" "$e" "$e" "$e"
printf '\r\n%s[2mdim%s[m %s[3mitalic%s[m %s[9mstrike-through%s[m %s[1mbold%s[m %s[4munderline%s[m %s[7mreverse%s[m\r\n' \
    "$e" "$e" "$e" "$e" "$e" "$e" "$e" "$e" "$e" "$e" "$e" "$e"
printf '%s[3;38;5;208mitalic orange%s[m %s[2;38;2;255;255;255mdim white%s[m %s[9;48;5;22mstruck on green%s[m\r\n' \
    "$e" "$e" "$e" "$e" "$e" "$e"
