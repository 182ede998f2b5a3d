# What the host shows in the metainfo's screenshot: a framed menu in
# colour, drawn with the VT line-drawing set, as an application would.
e=$(printf '\033')
printf '%s[2J%s[H' "$e" "$e"
printf '%s[1;44;37m%-80s%s[m\r\n' "$e" "  Order entry                                                    Host: accounts" "$e"
box() {  # box ROW COL WIDTH HEIGHT
    printf '%s[%d;%dH%s(0l' "$e" "$1" "$2" "$e"; i=2; while [ $i -lt "$3" ]; do printf q; i=$((i+1)); done; printf 'k'
    r=1; while [ $r -lt $(($4-1)) ]; do
        printf '%s[%d;%dHx%s[%d;%dHx' "$e" $(($1+r)) "$2" "$e" $(($1+r)) $(($2+$3-1)); r=$((r+1)); done
    printf '%s[%d;%dHm' "$e" $(($1+$4-1)) "$2"; i=2; while [ $i -lt "$3" ]; do printf q; i=$((i+1)); done; printf 'j%s(B' "$e"
}
box 4 10 60 12
printf '%s[5;30H%s[1mMain menu%s[m' "$e" "$e" "$e"
n=1
for item in "Enter orders" "Look up a customer" "Print the day's invoices" "Stock levels" "Leave"; do
    printf '%s[%d;16H%s[33m%d%s[m  %s' "$e" $((6+n*1)) "$e" $n "$e" "$item"; n=$((n+1))
done
printf '%s[13;16HChoose 1-5: %s[7m %s[m' "$e" "$e" "$e"
printf '%s[20;1H%s[32mLast login: from the desk in room 4%s[m' "$e" "$e" "$e"
printf '%s[13;28H' "$e"
sleep 30
