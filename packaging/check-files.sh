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
check "warn-free manual page" env LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$src/quillwin.1" -P cat >/dev/null
check "manual page renders" sh -c "man -l '$src/quillwin.1' -P cat | grep -q 'EXIT STATUS'"
check "warn-free terminfo" tic -c "$src/terminfo/quill.ti"
for t in quill quillwin; do
    check "terminfo $t compiled" env TERMINFO="$build/share/terminfo" infocmp "$t"
done
check "bash completion parses" bash -n "$src/quillwin.bash-completion"
if command -v rsvg-convert >/dev/null; then
    for s in 16 48 256; do
        check "icon ${s}x$s" sh -c "file '$build/packaging/icons/${s}x$s/quillwin.png' | grep -q '$s x $s'"
    done
fi
exit $fail
