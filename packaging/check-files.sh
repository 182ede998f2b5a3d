#!/usr/bin/env bash
# check-files.sh SOURCE BUILD: the installed program's own files are valid
# for the tools that read them (desktop entry, metainfo, manual page,
# terminfo, icons, bash completion). Quick; make test runs it.
set -uo pipefail
src=$1 build=$2
fail=0
check() {  # check NAME COMMAND...: run it, show its output when it fails
    local out
    if ! out=$("${@:2}" 2>&1); then
        echo "FAIL $1"; echo "$out"; fail=1
    elif [[ -n $out && $1 == warn-free* ]]; then
        echo "FAIL $1 (warnings)"; echo "$out"; fail=1
    else
        echo "ok   $1"
    fi
}
check "warn-free desktop entry" desktop-file-validate "$src/quillwin.desktop"
check "metainfo" appstreamcli validate --no-net --explain "$src/org.quillwin.QuillWin.metainfo.xml"
check "warn-free manual page" sh -c "LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -P cat -l '$src/quillwin.1' >/dev/null"
check "manual page renders" sh -c "man -P cat -l '$src/quillwin.1' | grep -q 'EXIT STATUS'"
check "warn-free terminfo" tic -c "$src/terminfo/quill.ti"
for t in quill quillwin; do
    check "terminfo $t compiled" env TERMINFO="$build/share/terminfo" infocmp "$t"
done
# complete WORD...: what the completion offers for the last word.
complete_words() {
    bash -c 'source /usr/share/bash-completion/bash_completion; source "$1"; shift
             COMP_WORDS=(quillwin "$@"); COMP_CWORD=$#; COMP_LINE="quillwin $*"; COMP_POINT=${#COMP_LINE}
             _quillwin; printf "%s\n" "${COMPREPLY[@]}"' _ "$src/quillwin.bash-completion" "$@"
}
expect_completion() {  # expect_completion WANTED WORD...
    local got; got=$(complete_words "${@:2}")
    grep -qxF -- "$1" <<<"$got" || { echo "completing '${*:2}' offers: $got"; return 1; }
}
if [[ -r /usr/share/bash-completion/bash_completion ]]; then
    check "completes an option" expect_completion --headless --he
    check "completes a switch" expect_completion /TH /T
    check "completes a terminal type" expect_completion 'VT220)' '(TERM=VT2'
    check "completes a URL scheme" expect_completion SSH:// SS
    check "completes a URL's host" expect_completion //me@localhost SSH://me@localh
else
    check "bash completion parses" bash -n "$src/quillwin.bash-completion"
fi
if command -v rsvg-convert >/dev/null; then
    for s in 16 48 256; do
        check "icon ${s}x$s" sh -c "file '$build/packaging/icons/${s}x$s/quillwin.png' | grep -q '$s x $s'"
    done
fi
exit $fail
